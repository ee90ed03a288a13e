// The hero banner's derivations from the item, its TMDB detail and the
// window width, and the banner following its own TMDB lookup.
#include "shared/widgets/cards/hero_banner_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/prefs/user_preferences.h"
#include "support/library_fixture.h"

#include "support/fake_tmdb.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace morvet;
using Background = HeroBannerContent::Background;

namespace {

// Builds a film from catalogue data only. A null pointer leaves the field a null string, and a
// missing rating or year stays unset instead of becoming 0.
MediaItem movie(const char *name, const char *logo, const char *backdrop, const char *plot = nullptr,
                std::optional<double> rating = std::nullopt, std::optional<int> year = std::nullopt,
                const char *category = nullptr) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("s1");
    f.streamId = QStringLiteral("42");
    f.name = QString::fromUtf8(name);
    f.logoUrl = logo ? QString::fromUtf8(logo) : QString();
    f.backdropUrl = backdrop ? QString::fromUtf8(backdrop) : QString();
    f.plot = plot ? QString::fromUtf8(plot) : QString();
    f.rating = rating;
    f.year = year;
    f.categoryName = category ? QString::fromUtf8(category) : QString();
    f.kind = MediaKind::Movie;
    return MediaItem(f);
}

TmdbDetail detail(const char *backdrop, const char *poster, const char *overview = "") {
    TmdbDetail d;
    d.backdropUrl = backdrop ? QString::fromUtf8(backdrop) : QString();
    d.posterUrl = poster ? QString::fromUtf8(poster) : QString();
    d.overview = QString::fromUtf8(overview);
    return d;
}

// Backdrop and poster are chosen separately, TMDB before the catalogue, and an empty TMDB address
// counts as none. A catalogue backdrop also stands in as the tilted poster when no poster exists;
// a TMDB backdrop does not, as the second case shows.
TEST(HeroBanner, ArtworkComesFromTmdbFirstThenTheCatalogue) {
    struct Case {
        const char *what;
        MediaItem item;
        std::optional<TmdbDetail> detail;
        Background background;
        const char *backdrop;
        const char *poster;
        const char *posterImage;
    };
    const Case cases[] = {
        {"TMDB backdrop and poster over the catalogue's", movie("F", "http://p/logo.jpg", "http://p/back.jpg"),
         detail("https://t/back.jpg", "https://t/poster.jpg"), Background::Backdrop, "https://t/back.jpg",
         "https://t/poster.jpg", "https://t/poster.jpg"},
        {"TMDB backdrop when the catalogue has none", movie("F", nullptr, nullptr), detail("https://t/back.jpg", nullptr),
         Background::Backdrop, "https://t/back.jpg", "", ""},
        {"catalogue backdrop when TMDB's is empty", movie("F", "http://p/logo.jpg", "http://p/back.jpg"),
         detail("", ""), Background::Backdrop, "http://p/back.jpg", "http://p/logo.jpg", "http://p/logo.jpg"},
        {"no backdrop: the blurred poster", movie("F", "http://p/logo.jpg", nullptr), std::nullopt,
         Background::Poster, "", "http://p/logo.jpg", "http://p/logo.jpg"},
        {"only a backdrop: it is the tilted poster too", movie("F", nullptr, "http://p/back.jpg"), std::nullopt,
         Background::Backdrop, "http://p/back.jpg", "", "http://p/back.jpg"},
        {"nothing: the plain surface and no poster", movie("F", nullptr, nullptr), std::nullopt, Background::Surface,
         "", "", ""},
    };
    for (const Case &c : cases) {
        // At 1400 the window is wide enough for the poster, so whether it is shown depends on the
        // image alone.
        const HeroBannerContent content = heroBannerContent(c.item, c.detail, 1400);
        EXPECT_EQ(content.background, c.background) << c.what;
        EXPECT_EQ(content.backdrop, QString::fromUtf8(c.backdrop)) << c.what;
        EXPECT_EQ(content.poster, QString::fromUtf8(c.poster)) << c.what;
        EXPECT_EQ(content.posterImage, QString::fromUtf8(c.posterImage)) << c.what;
        EXPECT_EQ(content.showPoster, !content.posterImage.isEmpty()) << c.what;
    }
}

TEST(HeroBanner, TitlePlotAndMetaLine) {
    // The stray spaces and the line break check that the overview is tidied just like the
    // catalogue's plot.
    const std::optional<TmdbDetail> withOverview = detail(nullptr, nullptr, "  A   TMDB\noverview ");
    struct Case {
        MediaItem item;
        std::optional<TmdbDetail> detail;
        const char *title;
        const char *plot;
        const char *meta;
    };
    // The catalogue's plot wins over the overview unless it is blank. A rating counts only above 0
    // and below 10, judged before rounding: 9.96 is kept and printed as 10.0, while 10.0 itself
    // and 12.5 are left out. The separator appears only between two parts, so a lone year stands
    // without it.
    const Case cases[] = {
        {movie("TR: Kurtlar   Vadisi\t Pusu", nullptr, nullptr, "Bir  dizi.", 7.4, 2019), withOverview,
         "Kurtlar Vadisi Pusu", "Bir dizi.", "★ 7.4  ·  2019"},
        {movie("Film", nullptr, nullptr, "   ", 0.0, 2001), withOverview, "Film", "A TMDB overview", "2001"},
        {movie("Film", nullptr, nullptr, nullptr, 10.0), std::nullopt, "Film", "", ""},
        {movie("Film", nullptr, nullptr, nullptr, 9.96), std::nullopt, "Film", "", "★ 10.0"},
        {movie("Film", nullptr, nullptr, nullptr, 12.5, 1999), std::nullopt, "Film", "", "1999"},
        {movie("Film", nullptr, nullptr, nullptr, 6.0), std::nullopt, "Film", "", "★ 6.0"},
    };
    for (const Case &c : cases) {
        const HeroBannerContent content = heroBannerContent(c.item, c.detail, 1000);
        EXPECT_EQ(content.title, QString::fromUtf8(c.title));
        EXPECT_EQ(content.plot, QString::fromUtf8(c.plot)) << c.title;
        EXPECT_EQ(content.meta, QString::fromUtf8(c.meta)) << c.title;
    }
    const MediaItem tagged = movie("Film", nullptr, nullptr, nullptr, std::nullopt, std::nullopt, "tr | yerli dizi");
    // The language passed in decides the capitals: "dizi" becomes DİZİ in Turkish and DIZI in
    // English.
    EXPECT_EQ(heroBannerContent(tagged, std::nullopt, 1000, "tr").category, "TR | YERLİ DİZİ");
    EXPECT_EQ(heroBannerContent(tagged, std::nullopt, 1000, "en").category, "TR | YERLI DIZI");
    EXPECT_EQ(heroBannerContent(movie("Film", nullptr, nullptr), std::nullopt, 1000).category, "");
}

TEST(HeroBanner, BreakpointsOfTheWindowWidth) {
    struct Case {
        double width;
        double height, inset, titleSize;
        bool poster;
        double posterWidth;
    };
    // The widths sit on both sides of each limit. The poster appears from 760, the height grows to
    // 420 from 768, and from 1200 height, inset, title and poster all take their large size. The
    // poster's width is filled in even where it is hidden.
    const Case cases[] = {
        {500, 380, 28, 32, false, 160},  {759, 380, 28, 32, false, 160},  {760, 380, 28, 32, true, 160},
        {767, 380, 28, 32, true, 160},   {768, 420, 28, 32, true, 160},   {1199, 420, 28, 32, true, 160},
        {1200, 460, 40, 44, true, 200},  {1920, 460, 40, 44, true, 200},
    };
    // The logo supplies a poster image, so in this table only the width can hide the poster.
    const MediaItem item = movie("F", "http://p/logo.jpg", nullptr);
    for (const Case &c : cases) {
        const HeroBannerContent content = heroBannerContent(item, std::nullopt, c.width);
        EXPECT_EQ(content.height, c.height) << c.width;
        EXPECT_EQ(content.inset, c.inset) << c.width;
        EXPECT_EQ(content.titleSize, c.titleSize) << c.width;
        EXPECT_EQ(content.showPoster, c.poster) << c.width;
        EXPECT_EQ(content.posterWidth, c.posterWidth) << c.width;
        EXPECT_EQ(content.posterHeight, c.posterWidth * 1.5) << c.width;
    }
}

TEST(HeroBanner, PosterTurnsItsRightEdgeAway) {
    const QMatrix4x4 m = heroPosterTransform(200, 300);
    const QPointF centre = m.map(QPointF(100, 150));
    // The turn is made around the middle of the poster, so that point stays in place. The
    // tolerance allows for the matrix holding floats.
    EXPECT_NEAR(centre.x(), 100, 1e-4);
    EXPECT_NEAR(centre.y(), 150, 1e-4);
    // Compares the two upright edges after the perspective: the left one comes nearer and grows
    // beyond 300, the right one recedes and shrinks.
    const double left = m.map(QPointF(0, 300)).y() - m.map(QPointF(0, 0)).y();
    const double right = m.map(QPointF(200, 300)).y() - m.map(QPointF(200, 0)).y();
    EXPECT_GT(left, 300);
    EXPECT_LT(right, 300);
    // Each edge is 100 from the axis, and its length is 300 divided by 1 minus or plus 100 * 0.001
    // * sin(0.14), about 0.014. That gives roughly 304.2 on the left and 295.9 on the right, a
    // ratio of about 1.028.
    EXPECT_NEAR(left / right, (1 + 100 * 0.001 * std::sin(0.14)) / (1 - 100 * 0.001 * std::sin(0.14)), 1e-4);
    // Narrower on screen by the cosine of the turn (about 1 %).
    EXPECT_LT(m.map(QPointF(200, 150)).x() - m.map(QPointF(0, 150)).x(), 199);
}

class HeroBannerLookup : public test::LibraryTest {};

TEST_F(HeroBannerLookup, ShowsTheCatalogueThenRebuildsWithTheDetail) {
    test::FakeTmdb tmdb(QStringLiteral("k3y"));
    // Both the API and the image addresses lead to the local fake server, so the lookup does not
    // reach the real service. They are written before the model is created and asks for anything.
    writeFile(AppPaths::userSettingsFile(),
              QJsonDocument(QJsonObject{{"locale", "en"},
                                        {"tmdb_api_base", tmdb.baseUrl()},
                                        {"tmdb_image_base", tmdb.baseUrl()}})
                  .toJson());
    // Has to be the same key the fake server was given, and is awaited so that it is stored before
    // the item starts a lookup.
    test::await(secrets().write(QStringLiteral("tmdb_api_key"), QStringLiteral("k3y")));
    // The lookup takes two steps: the search by title yields an id, and the detail is then fetched
    // under that id, so 603 must agree in both replies.
    tmdb.setReply("/3/search/movie", R"({"results":[{"id":603,"title":"The Matrix","release_date":"1999-03-31"}]})");
    tmdb.setReply("/3/movie/603", R"({"id":603,"title":"The Matrix","overview":"A hacker learns the truth.",)"
                                  R"("backdrop_path":"/back.jpg","poster_path":"/poster.jpg"})");

    HeroBannerModel model;
    QSignalSpy changes(&model, &HeroBannerModel::contentChanged);
    model.setWindowWidth(1300);
    model.setMediaItem(movie("The Matrix", nullptr, "http://panel/matrix.jpg", nullptr, 8.7, 1999));
    // No events have run since the item was set, so the reply cannot have arrived yet and the
    // catalogue's state can be checked without a race.
    EXPECT_EQ(model.backdrop(), "http://panel/matrix.jpg") << "the catalogue alone while the lookup runs";
    EXPECT_EQ(model.plot(), "");
    // Overview, backdrop and poster come in the same detail, so once the plot has changed the
    // images can be read without another wait.
    ASSERT_TRUE(test::waitUntil([&] { return model.plot() == "A hacker learns the truth."; }));
    EXPECT_TRUE(model.backdrop().endsWith("/back.jpg"));
    EXPECT_TRUE(model.posterImage().endsWith("/poster.jpg"));
    EXPECT_EQ(model.meta(), "★ 8.7  ·  1999") << "rating and year stay the catalogue's";
}

TEST_F(HeroBannerLookup, LiveItemsAndNoKeyShowTheCatalogueAlone) {
    HeroBannerModel model;
    model.setWindowWidth(1300);
    // The fields are copied out of a film and only the kind is changed, so the live item differs
    // from it in nothing else.
    MediaItem::Fields f = movie("Kanal D", "http://panel/kanald.png", nullptr).fields();
    f.kind = MediaKind::Live;
    model.setMediaItem(MediaItem(f));
    // No change is expected, so there is no condition to wait for; the queued events are run, and
    // the catalogue's values must still stand afterwards.
    test::drainEvents();
    EXPECT_EQ(model.poster(), "http://panel/kanald.png");
    EXPECT_EQ(model.background(), "poster");
    EXPECT_EQ(model.title(), "Kanal D");
}

} // namespace
