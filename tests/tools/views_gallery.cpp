// A development gallery of the shared views (never installed, not reachable
// from the program's navigation): it shows one page of views at a time,
// fed by the generated catalogue of scripts/try and its artwork server on
// 127.0.0.1, so that a person can look at them under Xvfb.
//
//     views_gallery --page browse --width 1920 --height 1080
//
// Pages: browse, browse-empty, cards, hero, strips, viewer, review, trailer;
// the library's sheets over a library of its own: rate-sheet (a rated
// item), rate-sheet-new, watchlist-editor, add-to-watchlist;
// the TMDB screens against a fake TMDB and a fake panel of the generated
// catalogue: picker (the sheet over its hits), person (--person NAME, else
// the first actor of the first movie TMDB knows), tag (--tag-type and
// --tag, a genre by default).

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/l10n/locale_notifier.h"
#include "core/platform/secret_store.h"
#include "core/router/router.h"
#include "core/state/app_scope.h"
#include "core/theme/app_theme.h"
#include "features/library/library_providers.h"
#include "features/sources/media_item.h"
#include "features/sources/source_providers.h"
#include "features/tmdb/tmdb_providers.h"
#include "features/tmdb/tmdb_records.h"
#include "shared/media_list_model.h"
#include "shared/widgets/browse/category_browse_model.h"
#include "shared/widgets/cards/strip_models.h"
#include "shared/widgets/images/image_effects.h"
#include "shared/widgets/images/net_image_provider.h"
#include "support/async.h"
#include "support/fake_tmdb.h"
#include "support/fake_xtream_panel.h"
#include "support/files.h"
#include "support/test_http_server.h"
#include "tools/try_artwork.h"
#include "tools/try_catalogue.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <memory>

using namespace morvet;
using namespace morvet::trytool;

namespace {

// The artwork address of the generated catalogue (see try_catalogue.cpp).
QString artUrl(const QString &base, Art art, const QString &path) {
    // There is no default case, so a compiler that checks enum switches can point here when Art
    // gains a value. The prefix goes between the server's address and the path: Art::Missing with
    // "/poster/m7.jpg" gives base + "/missing/poster/m7.jpg". The row filters in main search the
    // addresses for these same prefixes, so the two must change together.
    switch (art) {
    case Art::Image:
        return base + path;
    case Art::Missing:
        return base + QStringLiteral("/missing") + path;
    case Art::Broken:
        return base + QStringLiteral("/broken") + path;
    case Art::None:
        break;
    }
    return QStringLiteral("");
}

// Turns one generated movie into the item type the views take. The stream id is the movie's number
// as text, and the source id "gallery" is the name the fake panel's source is added under in main.
MediaItem movieItem(const TryMovie &m, const trytool::Catalogue &catalogue, const QString &base) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("gallery");
    f.streamId = QString::number(m.id);
    f.name = m.name;
    f.kind = MediaKind::Movie;
    f.logoUrl = artUrl(base, m.poster, QStringLiteral("/poster/m%1.jpg").arg(m.id));
    f.backdropUrl = artUrl(base, m.backdrop, QStringLiteral("/backdrop/m%1_1.jpg").arg(m.id));
    // m.category is a position in the category list, not a category id. at() needs it to be within
    // range, and the real id and name are read from the entry found there.
    const TryCategory &category = catalogue.vodCategories().at(m.category);
    f.categoryId = category.id;
    f.categoryName = category.name;
    // A year or rating of 0 leaves its field unset instead of storing a zero. The smart categories
    // in main read such a field back with value_or(0), so these items fall below their limits.
    if (m.year > 0)
        f.year = m.year;
    if (m.rating > 0)
        f.rating = m.rating;
    f.plot = QStringLiteral("%1 follows a small crew through one long winter, where every choice they make "
                            "pulls them further from home and closer to the truth about the town.")
                 .arg(m.title);
    f.streamUrl = base + QStringLiteral("/movie/%1.mp4").arg(m.id);
    return MediaItem(std::move(f));
}

// A few items picked for the hero page: one with every artwork, one with a
// long non-Latin title and no backdrop, one with no artwork at all.
QVariantList heroItems(const MediaItemList &items) {
    // Each take() call walks the list from its start and adds the first match, or nothing if there
    // is none, so the result holds up to three items. The three tests exclude one another: the
    // first needs a backdrop, the second a logo without a backdrop, the third neither. No item can
    // therefore be picked twice.
    QVariantList picked;
    const auto take = [&](auto &&wanted) {
        for (const MediaItem &item : items) {
            if (wanted(item)) {
                picked.append(QVariant::fromValue(item));
                return;
            }
        }
    };
    take([](const MediaItem &i) { return !i.backdropUrl().contains(u"/missing") && !i.backdropUrl().isEmpty(); });
    // The length counts UTF-16 units, so a name of 25 or more passes. The test does not look at
    // the script of the name.
    take([](const MediaItem &i) {
        return i.backdropUrl().isEmpty() && !i.logoUrl().isEmpty() && i.name().size() > 24;
    });
    take([](const MediaItem &i) { return i.backdropUrl().isEmpty() && i.logoUrl().isEmpty(); });
    return picked;
}

QList<TmdbReview> sampleReviews(const QString &base) {
    // The initialisers are positional: author, text, rating, date, avatar address. The entries
    // vary what may be absent or oddly shaped: a rating of std::nullopt, a null author, date or
    // avatar, and dates given as a full timestamp, a plain day or just a year.
    QList<TmdbReview> reviews;
    reviews.append({QStringLiteral("MovieBuff_1987"),
                    QStringLiteral("A quiet, patient film that trusts its audience. The first hour takes its time, "
                                   "but the last act pays off every small detail it planted. The score is "
                                   "restrained and the photography of the coast in winter is worth the ticket "
                                   "alone. Not for everyone, but I have thought about it for days."),
                    8.0, QStringLiteral("2023-04-17T09:12:44.513Z"), base + QStringLiteral("/t/p/w185/av1.jpg")});
    reviews.append({QStringLiteral("Ayşe Yılmaz"),
                    QStringLiteral("Oyunculuklar çok iyi, özellikle ikinci yarıda hikâye gerçekten açılıyor. "
                                   "Müzikler biraz fazla yüksek ama genel olarak keyifli bir film."),
                    std::nullopt, QStringLiteral("2022-11-02"), QString()});
    reviews.append({QStringLiteral("Дмитрий Соколов"),
                    QStringLiteral("Сильная режиссура и прекрасная операторская работа."), 6.5, QString(),
                    base + QStringLiteral("/missing/t/p/w185/av2.jpg")});
    reviews.append({QString(), QStringLiteral("Short and to the point."), 10.0, QStringLiteral("2021"), QString()});
    reviews.append({QStringLiteral("a_very_long_user_name_that_never_seems_to_end_at_all"),
                    QStringLiteral("Fine."), 4.2, QStringLiteral("2020-01-01T00:00:00Z"), QString()});
    return reviews;
}

QList<TmdbVideo> sampleVideos(const QString &thumbnails, const QString &missing) {
    // The last value of each entry is the base address of a thumbnail server, not the address of a
    // picture. The middle entry gets the other base, so a tile with a failing thumbnail stands
    // between two with pictures.
    QList<TmdbVideo> videos;
    videos.append({QStringLiteral("a1b2c3d4e5f"), QStringLiteral("Official Trailer"), QStringLiteral("Trailer"), true,
                   thumbnails});
    videos.append({QStringLiteral("b1b2c3d4e5f"), QStringLiteral("Fragman — resmi Türkçe altyazılı uzun bir ad ile"),
                   QStringLiteral("Teaser"), true, missing});
    videos.append({QStringLiteral("c1b2c3d4e5f"), QStringLiteral("Behind the Scenes"),
                   QStringLiteral("Featurette"), false, thumbnails});
    return videos;
}

// A video thumbnail in the video site's shape ("/vi/<key>/hqdefault.jpg"):
// a gradient with the key written on it.
test::TestResponse thumbnail(const test::TestRequest &request) {
    // Splitting at the slashes leaves an empty piece 0 before the leading slash, so
    // "/vi/a1b2c3d4e5f/hqdefault.jpg" has "vi" as piece 1 and the key as piece 2. A shorter path
    // gives an empty key and still yields a picture.
    const QString key = request.path.section(QLatin1Char('/'), 2, 2);
    QImage image(480, 360, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 480, 360);
    // The remainder is taken before the cast to int, so a large hash cannot become a negative hue.
    // The same key gets the same colour throughout a run, which makes the tiles easy to tell
    // apart.
    const int hue = int(qHash(key) % 360);
    gradient.setColorAt(0, QColor::fromHsv(hue, 150, 170));
    // The second hue wraps round the colour circle, since fromHsv accepts hues from 0 to 359: 340
    // becomes 20, not 380.
    gradient.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 200, 60));
    // A new QImage holds uninitialised pixels. Filling the whole rectangle gives every one of them
    // a value before the text is drawn.
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(28);
    painter.setFont(font);
    painter.drawText(image.rect().adjusted(24, 24, -24, -24), Qt::AlignLeft | Qt::AlignBottom, key);
    // Painting is ended before the image is encoded, so that the painter has finished with its
    // pixels when save() reads them.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return test::TestResponse::withType("image/jpeg", bytes);
}


// Multi-search hits for the picker: both kinds, a long and a non-Latin
// title, an untitled hit, missing and broken posters, one without an id.
QByteArray pickerHits(const QString &images) {
    const auto hit = [&](qint64 id, const char *type, const QString &title, const QString &original, const char *date,
                         double vote, const QString &poster) {
        QJsonObject o{{"media_type", type}, {"vote_average", vote}};
        // A hit with id 0 gets no "id" key at all, which is how the entry without an id is made. A
        // zero in the reply would be a different case.
        if (id > 0)
            o.insert("id", id);
        // TMDB names these fields differently for each kind. A movie has title, original_title and
        // release_date, while a series has name, original_name and first_air_date. Any type other
        // than "movie" takes the series names here.
        const bool movie = QLatin1String(type) == QLatin1String("movie");
        o.insert(movie ? "title" : "name", title);
        o.insert(movie ? "original_title" : "original_name", original);
        o.insert(movie ? "release_date" : "first_air_date", QString::fromLatin1(date));
        // Without a poster the key is left out. The paths are relative, as in TMDB's own replies,
        // and are resolved against the image base that main writes to the settings.
        if (!poster.isEmpty())
            o.insert("poster_path", poster);
        return o;
    };
    Q_UNUSED(images);
    // The first two hits share the title "Heat" and differ in kind, year and vote, so the picker
    // has to show more than the title to tell them apart. Two entries have a blank date and a vote
    // of 0.
    const QJsonArray results{
        hit(900001, "tv", QStringLiteral("Heat"), QStringLiteral("Heat"), "2004-03-01", 6.1, QStringLiteral("/mp700001.jpg")),
        hit(900002, "movie", QStringLiteral("Heat"), QStringLiteral("Heat"), "1995-12-15", 7.9, QStringLiteral("/mp700002.jpg")),
        hit(900003, "movie", QStringLiteral("Heat Wave"), QStringLiteral("Vague de chaleur"), "2009-07-01", 5.4, QString()),
        hit(900004, "tv", QStringLiteral(""), QStringLiteral("Sıcak Gecelerin Ardından Gelen Uzun ve Yorucu Bir Yaz Mevsimi"),
            "2021-06-11", 8.3, QStringLiteral("/missing.jpg")),
        hit(900005, "movie", QStringLiteral("熱浪"), QStringLiteral("Re lang"), "", 0, QStringLiteral("/mp700003.jpg")),
        hit(0, "movie", QStringLiteral("Heat (unreleased cut)"), QString(), "", 0, QString()),
        hit(900006, "movie", QStringLiteral("The Heat"), QStringLiteral("The Heat"), "2013-06-28", 6.6, QStringLiteral("/mp700004.jpg")),
    };
    return QJsonDocument(QJsonObject{{"results", results}}).toJson(QJsonDocument::Compact);
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption pageOption(QStringLiteral("page"), QStringLiteral("The page to show."),
                                        QStringLiteral("name"), QStringLiteral("browse"));
    const QCommandLineOption widthOption(QStringLiteral("width"), QStringLiteral("Window width."),
                                         QStringLiteral("pixels"), QStringLiteral("1920"));
    const QCommandLineOption heightOption(QStringLiteral("height"), QStringLiteral("Window height."),
                                          QStringLiteral("pixels"), QStringLiteral("1080"));
    const QCommandLineOption languageOption(QStringLiteral("language"), QStringLiteral("Language code."),
                                            QStringLiteral("code"), QStringLiteral("en"));
    const QCommandLineOption personOption(QStringLiteral("person"), QStringLiteral("The person page's name."),
                                          QStringLiteral("name"));
    const QCommandLineOption tagOption(QStringLiteral("tag"), QStringLiteral("The tag page's tag."),
                                       QStringLiteral("tag"), QStringLiteral("Drama"));
    const QCommandLineOption tagTypeOption(QStringLiteral("tag-type"), QStringLiteral("genre, cast, dir or cat."),
                                           QStringLiteral("type"), QStringLiteral("genre"));
    parser.addOptions({pageOption, widthOption, heightOption, languageOption, personOption, tagOption, tagTypeOption});
    // process() ends the program itself for --help or an unknown option, so this comes before any
    // folder or server is created. The page name is not checked here; it goes on to the QML as it
    // was typed.
    parser.process(app);

    // Nothing of the user's: settings, caches and photos in a folder of its own.
    QTemporaryDir home;
    // The configuration, the folders and the secret store are replaced before the first provider
    // is used below. A provider started earlier could already have read from the usual places. The
    // temporary folder is deleted when main returns.
    AppConfig::setInstance(AppConfig::fromName(AppConfig::kDefaultName));
    AppPaths::setRootsForTesting(home.filePath(QStringLiteral("support")), home.filePath(QStringLiteral("docs")));
    AppScope::current().override<SecretStore>(std::make_unique<MemorySecretStore>());
    // The catalogue is declared before the server built from it, so it is destroyed after it. The
    // same order matters for the objects further down that hand out addresses or pointers.
    const trytool::Catalogue catalogue(CatalogueSize{200, 20000, 60}, QDateTime::currentSecsSinceEpoch());
    ArtworkServer artwork(catalogue);
    const QString base = artwork.baseUrl();
    const QString page = parser.value(pageOption);
    // This flag guards both TMDB blocks below, the settings and the panel with its replies. The
    // two belong together: a new TMDB page has to be added here to get either.
    const bool tmdbScreen = page == u"picker" || page == u"person" || page == u"tag";
    const QString tmdbKey = QStringLiteral("gallery-tmdb-key");
    test::FakeTmdb tmdb(tmdbKey);
    // The fake TMDB and the secret store get the same key, from one constant. The API base points
    // at the fake TMDB but the image base at the artwork server, so a poster path such as
    // "/mp700001.jpg" is asked of the latter.
    if (tmdbScreen) {
        // The data folder lies in a fresh temporary folder and may not exist yet, so it is made
        // before the settings file is written into it.
        QDir().mkpath(AppPaths::dataDir());
        const QJsonObject settings{{"tmdb_api_base", tmdb.baseUrl()}, {"tmdb_image_base", base}};
        test::writeFile(AppPaths::userSettingsFile(), QJsonDocument(settings).toJson());
        test::await(secretStore().write(QStringLiteral("tmdb_api_key"), tmdbKey));
    }
    // The first wait lets the provider finish loading before the language is changed. Both waits
    // come before the tr() calls below, which take their text once, in the language set at that
    // moment.
    test::await(localeProvider().future());
    test::await(localeProvider().setLocale(parser.value(languageOption)));


    // The items keep the catalogue's order, one for each movie, so items.at(k) and
    // catalogue.movies().at(k) are the same film.
    MediaItemList items;
    items.reserve(catalogue.movies().size());
    for (const TryMovie &m : catalogue.movies())
        items.append(movieItem(m, catalogue, base));

    // The TMDB screens: the catalogue's panel as the one source, its TMDB
    // replies and the picker's hits.
    std::unique_ptr<test::FakeXtreamPanel> panel;
    // The router is declared before the QML engine and so outlives the window that gets a pointer
    // to it. The two maps after it stay empty on pages that are not TMDB screens.
    Router router;
    QVariantMap screenPage;
    QVariantMap pickerItem;
    if (tmdbScreen) {
        catalogue.recordTmdbReplies(tmdb);
        tmdb.setReply(QStringLiteral("/3/search/multi"), pickerHits(base));
        // The panel is created only for the TMDB screens, but its pointer lives in main's scope so
        // that it can answer for as long as the window is open.
        panel = std::make_unique<test::FakeXtreamPanel>();
        panel->setBody(QStringLiteral("get_live_categories"), catalogue.categoriesJson(catalogue.liveCategories()));
        panel->setBody(QStringLiteral("get_vod_categories"), catalogue.categoriesJson(catalogue.vodCategories()));
        panel->setBody(QStringLiteral("get_series_categories"), catalogue.categoriesJson(catalogue.seriesCategories()));
        panel->setBody(QStringLiteral("get_live_streams"), catalogue.liveStreamsJson(base));
        panel->setBody(QStringLiteral("get_vod_streams"), catalogue.vodStreamsJson(base));
        panel->setBody(QStringLiteral("get_series"), catalogue.seriesJson(base));
        // The source is added only after all the panel's replies are set, since adding it may
        // start requests. Its name is the source id the items carry.
        test::await(sourcesProvider().addSource(std::make_shared<XtreamSource>(panel->source(QStringLiteral("gallery")))));
        QString person = parser.value(personOption);
        // Only the person page without --person needs a lookup. If no movie yields an actor, the
        // name stays empty.
        if (person.isEmpty() && page == u"person") {
            const TmdbServicePtr service = test::await(tmdbServiceProvider().future());
            // Movies without a TMDB id are skipped, and so are those whose detail is absent or
            // lists no cast. The search stops at the first name found, so it makes no more
            // requests than it needs.
            for (const TryMovie &m : catalogue.movies()) {
                if (m.tmdbId == 0)
                    continue;
                const std::optional<TmdbDetail> detail =
                    test::await(service->fetchMovie(m.tmdbId, QStringLiteral("en-US"), QStringLiteral("US")));
                if (detail && !detail->cast.isEmpty()) {
                    person = detail->cast.first();
                    break;
                }
            }
        }
        // The map has the shape of a routed page, with params and query. The picker takes the
        // second branch too and gets the tag parameters.
        screenPage = page == u"person"
                         ? QVariantMap{{QStringLiteral("params"), QVariantMap{{QStringLiteral("name"), person}}},
                                       {QStringLiteral("query"), QVariantMap()}}
                         : QVariantMap{{QStringLiteral("params"), QVariantMap{{QStringLiteral("tag"), parser.value(tagOption)},
                                                                             {QStringLiteral("tagType"), parser.value(tagTypeOption)}}},
                                       {QStringLiteral("query"), QVariantMap()}};
        // The content id joins the source id and the movie's number with a bar, as in "gallery|12"
        // for movie 12. The title is not the movie's own: "Heat (1995) [4K]" carries a year and a
        // quality mark, and it fits the hit dated 1995-12-15.
        const TryMovie &first = catalogue.movies().first();
        pickerItem = {{QStringLiteral("sourceId"), QStringLiteral("gallery")},
                      {QStringLiteral("contentId"), QStringLiteral("gallery|%1").arg(first.id)},
                      {QStringLiteral("title"), QStringLiteral("Heat (1995) [4K]")},
                      {QStringLiteral("isMovie"), true}};
    }

    CategoryBrowseModel browse;
    browse.setTitle(tr(QStringLiteral("nav.movies")));
    // The empty page differs only in its items. The smart categories are still set, and their
    // functions give no rows for an empty list.
    browse.setItems(page == u"browse-empty" ? MediaItemList() : items);
    browse.setSmartCategories({
        {QStringLiteral("top"), tr(QStringLiteral("nav.movies")), QStringLiteral("\ue838"),
         [](const MediaItemList &list) {
             // The rows are positions in the list passed in, not items. With ratings 9.1, none and
             // 8.5 the result is 0 and 2: an unset rating counts as 0, and the limit itself is
             // included.
             BrowseRows rows;
             for (qint32 i = 0; i < list.size(); ++i) {
                 if (list.at(i).rating().value_or(0) >= 8.5)
                     rows.append(i);
             }
             return rows;
         }},
        {QStringLiteral("newest"), QStringLiteral("Newest"), QStringLiteral("\ue031"),
         [](const MediaItemList &list) {
             BrowseRows rows;
             // The loop stops at 60 rows or at the end of the list. It takes the first matches in
             // list order and does not sort them by year.
             for (qint32 i = 0; i < list.size() && rows.size() < 60; ++i) {
                 if (list.at(i).year().value_or(0) >= 2023)
                     rows.append(i);
             }
             return rows;
         }},
    });

    // Rows of the cards page: the first titles, and a mix of missing artwork
    // and long or non-Latin names.
    MediaListModel firstRow;
    // mid() shortens the range by itself if there are fewer than 30 items.
    firstRow.setItems(items.mid(0, 30));
    MediaItemList mixed;
    // Adds up to count matches, searching from the start of the list on every call, and fewer if
    // the list runs out. An item that passes two tests is added twice, for example a long name in
    // a non-Latin script. The order of the calls is the order of the row.
    const auto pick = [&](auto &&wanted, int count) {
        for (const MediaItem &item : items) {
            if (count == 0)
                break;
            if (wanted(item)) {
                mixed.append(item);
                --count;
            }
        }
    };
    pick([](const MediaItem &i) { return i.logoUrl().isEmpty() && i.backdropUrl().isEmpty(); }, 3);
    // These two tests find the prefixes that artUrl puts into an address, so they pick items whose
    // poster is set but cannot be shown.
    pick([](const MediaItem &i) { return i.logoUrl().contains(u"/missing"); }, 2);
    pick([](const MediaItem &i) { return i.logoUrl().contains(u"/broken"); }, 2);
    pick([](const MediaItem &i) { return i.logoUrl().isEmpty() && !i.backdropUrl().isEmpty(); }, 2);
    pick([](const MediaItem &i) { return i.name().size() > 40; }, 3);
    // Tells the script from the first UTF-16 unit alone: "Д" is 0x414 and passes, while "Ş" is
    // 0x15E and does not. front() needs a name that is not empty.
    pick([](const MediaItem &i) { return i.name().front().unicode() > 0x370; }, 4);
    MediaListModel mixedRow;
    mixedRow.setItems(mixed);
    MediaListModel emptyRow;

    ReviewListModel reviews;
    reviews.setReviews(sampleReviews(base));
    test::TestHttpServer thumbnails;
    // Only paths under /vi/ get a drawn picture; anything else is answered with a 404. The sample
    // videos are given this server's base address, except for the one meant to fail.
    thumbnails.setFallback([](const test::TestRequest &request) {
        return request.path.startsWith(QLatin1String("/vi/")) ? thumbnail(request)
                                                              : test::TestResponse::text("not found\n", 404);
    });
    VideoListModel videos;
    videos.setVideos(sampleVideos(thumbnails.baseUrl(), base + QStringLiteral("/missing")));
    // The sheets' library: a rating with a comment, and watchlists of which
    // two hold the item.
    const MediaItem sheetItem = items.at(2);
    // The prefix matches both rate-sheet and rate-sheet-new, so both get the same library. The
    // watchlist-editor page is not among these and starts with nothing stored. Each write is
    // awaited, so the data is in place before the window is created.
    if (page.startsWith(u"rate-sheet") || page == u"add-to-watchlist") {
        QDir().mkpath(AppPaths::dataDir());
        test::await(userRatingsProvider().rate({.comment = QStringLiteral("A slow start, then it never lets go."),
                                                .contentId = sheetItem.id(),
                                                .sourceId = sheetItem.sourceId(),
                                                .score = 7.5}));
        const QStringList names{QStringLiteral("Weekend movies"), QStringLiteral("Türk dizileri"),
                                QStringLiteral("A list with a name long enough to run out of room in the sheet"),
                                QStringLiteral("Later")};
        // create() returns the new list's id, which addItem() needs, so each list is awaited
        // before it is filled. Lists 0 and 2 hold the item and 1 and 3 do not, which gives the
        // sheet both states to show. Only the first has a description.
        for (int k = 0; k < names.size(); ++k) {
            const QString description = k == 0 ? QStringLiteral("Long films for a slow Sunday") : QString();
            const QString id = test::await(watchlistsProvider().create({.description = description, .name = names.at(k)}));
            if (k == 0 || k == 2)
                test::await(watchlistsProvider().addItem(
                    {.contentId = sheetItem.id(), .sourceId = sheetItem.sourceId(), .watchlistId = id}));
        }
    }

    QStringList galleryUrls;
    // The counter serves both as the movie's position and as the picture's number, so the
    // catalogue must hold at least nine movies. For k = 3 and a movie with id 12 the path is
    // "/backdrop/m12_3.jpg".
    for (int k = 1; k <= 8; ++k)
        galleryUrls.append(base + QStringLiteral("/backdrop/m%1_%2.jpg").arg(catalogue.movies().at(k).id).arg(k));
    // Inserting at 3 makes the failing picture the fourth of nine, so stepping through the viewer
    // passes it with good pictures on both sides.
    galleryUrls.insert(3, base + QStringLiteral("/missing/backdrop/m1_1.jpg"));

    AppTheme::loadFonts();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine takes ownership of the providers, so they are not deleted here. They are
    // registered before the component is created, because its images may ask for them at once.
    engine.addImageProvider(NetImageProvider::kProviderId, new NetImageProvider());
    engine.addImageProvider(ShadowImageProvider::kProviderId, new ShadowImageProvider());
    // Qt.quit() in QML only emits this signal. Without the connection it would not end the event
    // loop.
    QObject::connect(&engine, &QQmlEngine::quit, &app, &QGuiApplication::quit);

    // The QML is read from the source tree through a path fixed at build time, so it can be edited
    // and shown again without a rebuild, but the source folder must still be there.
    QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(MORVET_SOURCE_DIR "/tests/tools/ViewsGallery.qml")));
    // Initial properties are set before the bindings are first evaluated, so the page never sees
    // its models unset. The window is declared after the engine and the models it points to, and
    // is therefore destroyed before them. A width or height that is not a number becomes 0.
    std::unique_ptr<QObject> window(component.createWithInitialProperties({
        {QStringLiteral("page"), page},
        {QStringLiteral("width"), parser.value(widthOption).toInt()},
        {QStringLiteral("height"), parser.value(heightOption).toInt()},
        {QStringLiteral("browse"), QVariant::fromValue(&browse)},
        {QStringLiteral("firstRow"), QVariant::fromValue(&firstRow)},
        {QStringLiteral("mixedRow"), QVariant::fromValue(&mixedRow)},
        {QStringLiteral("emptyRow"), QVariant::fromValue(&emptyRow)},
        {QStringLiteral("heroItems"), heroItems(items)},
        {QStringLiteral("reviews"), QVariant::fromValue(&reviews)},
        {QStringLiteral("videos"), QVariant::fromValue(&videos)},
        {QStringLiteral("galleryUrls"), galleryUrls},
        {QStringLiteral("galleryTitle"), items.at(1).name()},
        {QStringLiteral("sheetContentId"), sheetItem.id()},
        {QStringLiteral("sheetName"), sheetItem.name()},
        {QStringLiteral("screenPage"), screenPage},
        {QStringLiteral("router"), QVariant::fromValue(&router)},
        {QStringLiteral("pickerItem"), pickerItem},
    }));
    // The pointer is null if the QML failed to load or to build its root object. The component
    // then holds the reasons, which are printed before leaving with status 1.
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    return QGuiApplication::exec();
}
