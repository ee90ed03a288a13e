// The rooms of app/ and the arrows between them. core/ is the ground the
// features stand on: nothing in it includes a feature or a shared view.
// shared/ holds what several features use: of the features it includes only
// the headers listed below, each with its reason. A feature includes core/,
// shared/ and only the features of its row in the table; the player's folder
// is included by the composition root (the files at app/'s top) and itself
// alone, so a screen opens the player through the "/player" route with a
// PlayerLocation.
//
// A new arrow fails here until it is added to a table with its reason; an
// arrow the code no longer takes fails too, so the tables stay the code's.
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// One include of app/: the including file and the included path, both
// relative to app/.
struct Include {
    QString file;
    QString target;
};

QList<Include> includesUnder(const QString &folder) {
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    const QString app = QStringLiteral(MORVET_SOURCE_DIR "/app/");
    QList<Include> found;
    QDirIterator it(app + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << path.toStdString();
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = include.globalMatch(text); match.hasNext();)
            found.append({path.mid(app.size()), match.next().captured(1)});
    }
    return found;
}

// "features/<name>" for a path inside a feature, "shared", "core", or empty
// for the composition root and anything outside app/'s rooms (Qt, the
// generated headers).
QString roomOf(const QString &path) {
    static const QRegularExpression feature(QStringLiteral("^features/([^/]+)/"));
    if (const auto match = feature.match(path); match.hasMatch())
        return QStringLiteral("features/") + match.captured(1);
    if (path.startsWith(QLatin1String("shared/")))
        return QStringLiteral("shared");
    if (path.startsWith(QLatin1String("core/")))
        return QStringLiteral("core");
    return {};
}

// The arrows between features: which feature includes which, and why.
struct FeatureArrow {
    const char *from;
    const char *to;
    const char *why;
};

const FeatureArrow kFeatureArrows[] = {
    {"epg", "sources", "the guide belongs to the sources: their guide addresses, panel clients and channels"},
    {"epg", "library", "the guide timeline leaves adult channels out"},
    {"home", "sources", "the rows are made of the catalogue and its series"},
    {"home", "library", "the rows of favourites, history and continue watching"},
    {"home", "epg", "the live row shows the programme on air"},
    {"home", "recommendations", "the personal recommendations row"},
    {"home", "tmdb", "the backdrop row and the hero look their titles up in TMDB"},
    {"library", "sources", "the library's screens list catalogue items"},
    {"live_tv", "sources", "the channels and their sources"},
    {"live_tv", "library", "favourite and recent channels, no adult channel"},
    {"live_tv", "epg", "the schedule tab is the guide timeline; the cards show what is on air"},
    {"player", "sources", "the item played, its detail and the series' episodes"},
    {"player", "library", "the favourite heart and the watch history"},
    {"player", "epg", "a live channel's programme line and information panel"},
    {"player", "recommendations", "the up-next overlay's related titles"},
    {"player", "tmdb", "the information panel's and the up-next cards' TMDB details"},
    {"profile", "sources", "the panel account of a source"},
    {"recommendations", "sources", "related titles are drawn from the catalogue"},
    {"recommendations", "library", "personal picks read the history, favourites and ratings"},
    {"search", "sources", "the catalogue searched"},
    {"search", "epg", "the guide's hits"},
    {"search", "tmdb", "titles found through their TMDB names"},
    {"series", "sources", "the series' record, detail and episodes"},
    {"series", "library", "the episodes' history and the rating"},
    {"series", "recommendations", "the related titles of the page"},
    {"series", "tmdb", "the page's TMDB detail"},
    {"series", "vod", "the series page is built on the movie page's detail providers"},
    {"settings", "library", "the adult filter with its PIN and the TMDB key"},
    {"settings", "tmdb", "the TMDB key is checked against TMDB"},
    {"sources", "library", "the library's item lists follow the sources and the adult filter"},
    {"sources", "recommendations", "a catalogue change rebuilds the related titles"},
    {"tmdb", "sources", "TMDB's details are merged into the catalogue's"},
    {"tmdb", "library", "the TMDB key and the adult filter"},
    {"tmdb", "recommendations", "a manual match rebuilds the related titles"},
    {"tmdb", "series", "a manual match refreshes the series page's detail"},
    {"tmdb", "vod", "a manual match refreshes the movie page's detail"},
    {"vod", "sources", "the catalogue browsed and its categories"},
    {"vod", "library", "favourites, history, ratings, no adult title"},
    {"vod", "recommendations", "the related titles of the movie page"},
    {"vod", "tmdb", "the heroes' and the movie page's TMDB details"},
};

// The features' headers shared/ includes, and why: the catalogue's and
// TMDB's records that the shared views and rules show.
struct SharedUse {
    const char *header;
    const char *why;
};

const SharedUse kSharedUses[] = {
    {"features/sources/media_item.h", "the catalogue item every shared list, card and rule shows"},
    {"features/sources/media_kind.h", "movies, series and channels are shown and opened differently"},
    {"features/sources/media_detail.h", "the detail rules read the catalogue's detail"},
    {"features/sources/series_episode.h", "the player's location carries the series' episodes"},
    {"features/sources/category_decomposer.h", "the browse layout groups the categories as the sources read them"},
    {"features/sources/category_grouping.h", "the browse layout's buckets of categories"},
    {"features/sources/country_names.h", "the browse layout names a country category"},
    {"features/library/favorite_set.h", "MediaListModel marks the favourites"},
    {"features/library/adult_content.h", "MediaListModel leaves adult titles out"},
    {"features/library/history_entry.h", "the detail rules start where the history left off"},
    {"features/tmdb/tmdb_records.h", "the hero banner and the strips show TMDB's records"},
    {"features/tmdb/tmdb_providers.h", "the hero banner and the detail rules look titles up in TMDB"},
    {"features/tmdb/tmdb_lookup_args.h", "the hero banner's TMDB lookup"},
    {"features/tmdb/tmdb_endpoints.h", "the detail rules know TMDB's image host"},
    {"features/tmdb/title_cleaning.h", "a title as its heading shows it"},
};

using Arrow = std::pair<QString, QString>;

std::set<Arrow> allowedFeatureArrows() {
    std::set<Arrow> allowed;
    for (const FeatureArrow &arrow : kFeatureArrows)
        allowed.insert({QStringLiteral("features/") + QLatin1String(arrow.from),
                        QStringLiteral("features/") + QLatin1String(arrow.to)});
    return allowed;
}

} // namespace

TEST(CoreLayering, CoreIncludesNoFeatureAndNoSharedView) {
    static const QRegularExpression include(QStringLiteral(R"re(#\s*include\s*"((?:features|shared)/[^"]+)")re"));
    QDirIterator it(QStringLiteral(MORVET_SOURCE_DIR "/app/core"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = include.globalMatch(text); match.hasNext();)
            ADD_FAILURE() << path.toStdString() << " includes " << match.next().captured(1).toStdString();
        ++files;
    }
    EXPECT_GT(files, 20);
}

TEST(CoreLayering, SharedIncludesOnlyTheListedFeatureHeaders) {
    QSet<QString> listed;
    for (const SharedUse &use : kSharedUses)
        listed.insert(QLatin1String(use.header));
    QSet<QString> taken;
    for (const Include &include : includesUnder(QStringLiteral("shared"))) {
        if (!include.target.startsWith(QLatin1String("features/")))
            continue;
        taken.insert(include.target);
        EXPECT_TRUE(listed.contains(include.target))
            << include.file.toStdString() << " includes " << include.target.toStdString()
            << ": shared/ takes only the feature headers listed with their reason";
    }
    for (const QString &header : listed)
        EXPECT_TRUE(taken.contains(header)) << header.toStdString() << " is listed but no longer included by shared/";
}

TEST(CoreLayering, FeaturesIncludeOnlyTheFeaturesOfTheirRow) {
    const std::set<Arrow> allowed = allowedFeatureArrows();
    std::set<Arrow> taken;
    for (const Include &include : includesUnder(QStringLiteral("features"))) {
        const QString from = roomOf(include.file);
        const QString to = roomOf(include.target);
        if (!to.startsWith(QLatin1String("features/")) || to == from)
            continue;
        taken.insert({from, to});
        EXPECT_TRUE(allowed.count({from, to}))
            << include.file.toStdString() << " includes " << include.target.toStdString() << ": " << from.toStdString()
            << " -> " << to.toStdString() << " is no arrow of the table";
    }
    for (const Arrow &arrow : allowed)
        EXPECT_TRUE(taken.count(arrow)) << arrow.first.toStdString() << " -> " << arrow.second.toStdString()
                                        << " is in the table but no longer taken";
}

TEST(CoreLayering, OnlyTheCompositionRootAndThePlayerIncludeThePlayer) {
    for (const FeatureArrow &arrow : kFeatureArrows)
        EXPECT_STRNE(arrow.to, "player") << arrow.from << " -> player";
    int rootIncludes = 0;
    for (const Include &include : includesUnder(QString())) {
        if (!include.target.startsWith(QLatin1String("features/player/")))
            continue;
        const QString from = roomOf(include.file);
        if (from.isEmpty())
            ++rootIncludes;
        else
            EXPECT_EQ(from, QStringLiteral("features/player"))
                << include.file.toStdString() << " includes " << include.target.toStdString();
    }
    EXPECT_GT(rootIncludes, 0); // the root wires the player in (libmpv's start-up check, the downloads at exit)
}
