/*
 * Checks the functions that give a detail page its year, resume choice, history entry, pictures
 * and links. The tests feed them hand-built history entries, items and merged details and compare
 * what comes back; they share no state. Where a link carries an id made from an address, the
 * location is also passed back through Router::match, so the escaping is held to what the router
 * decodes and not just to a fixed string.
 */
#include "shared/detail_format.h"

#include "core/router/router.h"
#include "features/vod/movie_detail_view_model.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace morvet;
using namespace std::chrono_literals;

namespace {

// Only the fields the functions under test need are set. No watch time is given, so entries for
// the same title differ only in position, duration and place in the list.
HistoryEntry entry(const QString &contentId, const QString &sourceId, HistoryEntry::Duration position,
                   HistoryEntry::Duration duration) {
    HistoryEntry e;
    e.contentId = contentId;
    e.sourceId = sourceId;
    e.position = position;
    e.duration = duration;
    return e;
}

// Source and stream id are the same for each movie, so results differ only through the name, the
// pictures and the category.
MediaItem movie(const QString &name, const QString &backdrop, const QString &logo,
                const QString &category = QStringLiteral("Films")) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("s");
    f.streamId = QStringLiteral("1");
    f.name = name;
    f.backdropUrl = backdrop;
    f.logoUrl = logo;
    f.categoryName = category;
    f.kind = MediaKind::Movie;
    return MediaItem(std::move(f));
}

// The year is the first four characters, which must all be digits, and both ends of 1800 to 2100
// count: "1800" and "2100-01-01" pass, "1799-12-31" and "2101" do not. "199" is too short, and
// "+199" has four characters but one is a sign.
TEST(DetailFormat, YearFromDate) {
    struct Case {
        QString text;
        std::optional<int> year;
    } cases[] = {
        {QString(), std::nullopt},          {"199", std::nullopt},      {"1799-12-31", std::nullopt},
        {"1800", 1800},                     {"2100-01-01", 2100},       {"2101", std::nullopt},
        {"20x4-01-01", std::nullopt},       {"+199", std::nullopt},     {"2019-05-01", 2019},
    };
    for (const Case &c : cases)
        EXPECT_EQ(yearFromDate(c.text), c.year) << c.text.toStdString();
}

// The position is cut to whole seconds before the lower limit is tested, so 10,900 ms counts as 10
// and is too little. The upper limit is excluded: 94,999 ms of 100 s is still below 95 %, while
// exactly 95 s is not.
TEST(DetailFormat, ResumeNeedsElevenWholeSecondsAndLessThanNinetyFivePercent) {
    struct Case {
        HistoryEntry::Duration position;
        HistoryEntry::Duration duration;
        bool resumes;
    } cases[] = {
        {10'900ms, 100s, false}, // 10 whole seconds
        {11s, 22s, true},        // 50 %
        {96s, 100s, false},      // 96 %
        {94'999ms, 100s, true},
        {95s, 100s, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(canResumeMovie(entry("s|1", "s", c.position, c.duration)), c.resumes)
            << c.position.count() << " of " << c.duration.count();
    }
    // A title that was never watched has no entry, and so nothing to resume.
    EXPECT_FALSE(canResumeMovie(std::nullopt));
}

TEST(DetailFormat, TheHistoryEntryIsTheNewestOfThisSourceOnly) {
    // The first entry has the right title but another source, the second the right source but
    // another title. The last two both match, and the 30 s one must win because it stands first:
    // the list is taken as newest first.
    const QList<HistoryEntry> history{entry("s|1", "other", 50s, 100s), entry("s|2", "s", 20s, 100s),
                                      entry("s|1", "s", 30s, 100s), entry("s|1", "s", 40s, 100s)};
    const std::optional<HistoryEntry> found = historyEntryFor(history, "s|1", "s");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->position, 30s);
    EXPECT_FALSE(historyEntryFor(history, "s|1", "third"));
}

TEST(DetailFormat, AdultTitlesNeverShowTmdbArtwork) {
    // A host may be given bare or as a base address with a port; both forms must be recognised in
    // a picture's address, whatever the case of its letters.
    const QStringList hosts{"image.tmdb.org", "http://127.0.0.1:9000"};
    MediaDetail merged;
    merged.backdropUrl = "https://IMAGE.tmdb.org/t/p/w1280/back.jpg";
    merged.coverUrl = "http://127.0.0.1:9000/t/p/w500/cover.jpg";
    merged.backdrops = {"https://image.tmdb.org/t/p/w1280/1.jpg", "http://panel.example/2.jpg"};

    const MediaItem plain = movie("Film", "http://panel.example/back.jpg", "");
    const MediaItem adultOnlyTmdb = movie("Film", "", "", "XXX Adult");
    const MediaItem adultWithOwn = movie("Film", "", "http://panel.example/logo.jpg", "XXX Adult");

    // With the adult flag off, the merged backdrop wins even though it lies on a listed host.
    EXPECT_EQ(detailPicture(merged, plain, false, hosts), merged.backdropUrl);
    EXPECT_EQ(detailPicture(std::nullopt, plain, false, hosts), "http://panel.example/back.jpg");
    // With the flag on, the merged backdrop and cover are both on listed hosts and the item has no
    // picture of its own, so the result is empty rather than a fallback to the artwork.
    EXPECT_EQ(detailPicture(merged, adultOnlyTmdb, true, hosts), "");
    EXPECT_EQ(detailPicture(merged, adultWithOwn, true, hosts), "http://panel.example/logo.jpg");
    MediaDetail blank;
    // A backdrop of spaces counts as missing, so the choice moves on to the item's logo.
    blank.backdropUrl = "  ";
    EXPECT_EQ(detailPicture(blank, movie("F", "", "http://panel.example/logo.jpg"), false, hosts),
              "http://panel.example/logo.jpg");

    EXPECT_EQ(detailGallery(merged, false, hosts), merged.backdrops);
    // The gallery drops only the pictures on listed hosts: of the two backdrops the panel's own
    // one stays.
    EXPECT_EQ(detailGallery(merged, true, hosts), QStringList({"http://panel.example/2.jpg"}));
    EXPECT_TRUE(detailGallery(std::nullopt, false, hosts).isEmpty());
}

// Names are escaped as UTF-8, so "ë" becomes %C3%AB, and a slash becomes %2F so that
// "Filmler/2024" stays one path segment. The item's id goes into "exclude" for genres and
// categories, but a person's page gets none.
TEST(DetailFormat, WhereTagsAndSimilarTitlesLead) {
    EXPECT_EQ(tagLocation("cast", "Zoë Saldaña", "s|1"), "/person/Zo%C3%AB%20Salda%C3%B1a");
    EXPECT_EQ(tagLocation("genre", "Sci-Fi & Fantasy", "s|1"), "/tag/genre/Sci-Fi%20%26%20Fantasy?exclude=s%7C1");
    EXPECT_EQ(tagLocation("cat", "TR: Filmler/2024", "s|1"), "/tag/cat/TR%3A%20Filmler%2F2024?exclude=s%7C1");
    // The player's chips leave out an item whose id holds an address.
    const QString address = QStringLiteral("s|http://127.0.0.1:8802/get.php?a=1&b=2");
    // The id holds "?", "&" and "=", which would split the query if they were not escaped: "b=2"
    // would become a parameter of its own.
    EXPECT_EQ(Router::match(tagLocation("genre", "Drama", address))->queryParam("exclude"),
              std::optional<QString>(address));

    MediaItem::Fields f;
    f.sourceId = "s";
    f.streamId = "9";
    f.kind = MediaKind::Series;
    EXPECT_EQ(detailLocation(MediaItem(f)), "/series/s/9");
    f.kind = MediaKind::Movie;
    EXPECT_EQ(detailLocation(MediaItem(f)), "/movie/s/9");
    f.kind = MediaKind::Live;
    // A live channel has no detail page, which an empty location tells the caller.
    EXPECT_EQ(detailLocation(MediaItem(f)), "");
    // An id made from a playlist address stays one path segment.
    f.kind = MediaKind::Movie;
    f.streamId = "http://cdn.example/a b.mp4";
    const QString location = detailLocation(MediaItem(f));
    EXPECT_EQ(location, "/movie/s/http%3A%2F%2Fcdn.example%2Fa%20b.mp4");
    ASSERT_TRUE(Router::match(location));
    // The router undoes the escaping, so the page receives the id exactly as the item holds it.
    EXPECT_EQ(Router::match(location)->param("id"), f.streamId);
    // The player's chips push the tag page without leaving anything out.
    EXPECT_EQ(tagLocation("genre", "Science Fiction", ""), "/tag/genre/Science%20Fiction");

    // An M3U entry's stream id is its address: still one parameter of the page.
    f.sourceId = "568aea58-df4b";
    // The "?" and the slash inside the token are the hard part: unescaped, the first would start a
    // query and the second would add a path segment, and the route would no longer match.
    f.streamId = "http://127.0.0.1:43449/movie.mp4?token=a/b";
    f.kind = MediaKind::Movie;
    const std::optional<RouteMatch> found = Router::match(detailLocation(MediaItem(f)));
    ASSERT_TRUE(found) << detailLocation(MediaItem(f)).toStdString();
    EXPECT_EQ(found->name, "movie-detail");
    EXPECT_EQ(found->params.value("sourceId"), f.sourceId);
    EXPECT_EQ(found->params.value("id"), f.streamId);
}

} // namespace
