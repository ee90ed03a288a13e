#include "features/sources/media_detail.h"
#include "features/sources/media_item.h"
#include "features/sources/series_detail.h"

#include "support/async.h"

#include <gtest/gtest.h>

#include <thread>

using namespace morvet;

namespace {

MediaItem item(const QString &name) {
    return MediaItem({.sourceId = "src", .streamId = "7", .name = name, .logoUrl = "logo", .streamUrl = "http://x/7",
                      .categoryId = "c", .categoryName = "Old", .kind = MediaKind::Movie, .year = 2020});
}

} // namespace

TEST(MediaItem, DisplayNameDropsALeadingCountryCode) {
    const struct {
        QString name, display;
    } cases[] = {
        {"TR: Kanal D", "Kanal D"},
        {"UK :  News 24", "News 24"},
        {"tr: Kanal D", "tr: Kanal D"},   // lower case
        {"ABCDEF: X", "ABCDEF: X"},       // six letters
        {"TR:   ", "TR:   "},             // nothing but blanks after the colon
        {"TR: A: B", "A: B"},
        {"TR:\u00A0Kanal", "Kanal"},      // Unicode blanks count as blanks
        {"TR:\tFilm \r", "Film"},
        {"TR: Kanal D\n", "Kanal D"},    // a line break may end the name
        {"TR: Kanal\nD", "TR: Kanal\nD"}, // but not stand inside it
        {"TR: \U0001F600 Film", "\U0001F600 Film"},
        {"TRT 1", "TRT 1"},
        {"Kanal D", "Kanal D"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(item(c.name).displayName(), c.display) << c.name.toStdString();
}

TEST(MediaItem, IdJoinsSourceAndStreamWithoutEscaping) {
    EXPECT_EQ(MediaItem::makeId("a|b", "7", MediaKind::Live), "a|b|7");
    EXPECT_EQ(MediaItem::makeId("a|b", "7", MediaKind::Movie), "a|b|7");
    // A series is marked: panels number their series apart from their streams.
    EXPECT_EQ(MediaItem::makeId("a|b", "7", MediaKind::Series), "a|b|series:7");
    EXPECT_EQ(MediaItem({.sourceId = "s", .streamId = "7", .kind = MediaKind::Series}).id(), "s|series:7");
    EXPECT_EQ(item("x").id(), "src|7");
    // An id that is given is kept.
    EXPECT_EQ(MediaItem({.id = "given", .sourceId = "s", .streamId = "1"}).id(), "given");
}

TEST(MediaItem, CopyWithReplacesOnlyWhatIsGiven) {
    const MediaItem original = item("Film");
    const MediaItem renamed = original.copyWith({.categoryName = QString("News")});
    EXPECT_EQ(renamed.categoryName(), "News");
    EXPECT_EQ(renamed.logoUrl(), "logo");
    EXPECT_EQ(renamed.name(), "Film");
    EXPECT_EQ(renamed.categoryId(), "c");
    EXPECT_EQ(renamed.year(), 2020);
    EXPECT_EQ(renamed.kind(), MediaKind::Movie);
    EXPECT_EQ(original.categoryName(), "Old"); // the original is untouched

    // A null value keeps the current one: fields can be set, never cleared.
    const MediaItem kept = original.copyWith({.logoUrl = QString(), .backdropUrl = QString("bd")});
    EXPECT_EQ(kept.logoUrl(), "logo");
    EXPECT_EQ(kept.backdropUrl(), "bd");
}

TEST(MediaItem, EqualityIsIdentity) {
    const MediaItem a = item("Film");
    const MediaItem sameRecord = a;
    EXPECT_EQ(a, sameRecord);
    EXPECT_NE(a, item("Film")); // same values, another record
    EXPECT_NE(a, a.copyWith({}));
}

// The last copy of a record may go on any thread; on the UI thread the record
// is freed a little later on a worker, never kept.
TEST(MediaItem, ARecordIsFreedWhereverItsLastCopyGoes) {
    for (const bool onWorker : {false, true}) {
        SCOPED_TRACE(onWorker ? "last copy on a worker" : "last copy on the UI thread");
        const QString name = QStringLiteral("Shared name %1").arg(onWorker);
        MediaItemList list;
        for (int i = 0; i < 1000; ++i)
            list.append(item(name));
        ASSERT_FALSE(name.isDetached());
        if (onWorker) {
            std::thread([taken = std::move(list)]() mutable { taken.clear(); }).join();
            EXPECT_TRUE(name.isDetached());
        } else {
            list.clear();
            EXPECT_TRUE(test::waitUntil([&] { return name.isDetached(); }));
        }
    }
}

TEST(MediaKind, NamesRoundTrip) {
    for (MediaKind kind : {MediaKind::Live, MediaKind::Movie, MediaKind::Series})
        EXPECT_EQ(mediaKindFromName(mediaKindName(kind)), kind);
    EXPECT_EQ(mediaKindName(MediaKind::Series), "series");
    EXPECT_FALSE(mediaKindFromName(u"Live").has_value());
}

TEST(MediaDetail, SplitCsv) {
    const struct {
        QString text;
        QStringList pieces;
    } cases[] = {
        {"Drama, Action/ Comedy;;", {"Drama", "Action", "Comedy"}},
        {QString(), {}},
        {" , ; / ", {}},
        {"Ali Veli", {"Ali Veli"}},
        {"a/b/c", {"a", "b", "c"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MediaDetail::splitCsv(c.text), c.pieces) << c.text.toStdString();
}

TEST(SeriesDetail, BySeasonKeepsFirstSeenSeasonOrderAndSortsEpisodes) {
    SeriesDetail series{item("S"), {}, {}};
    for (auto [season, number] : {std::pair{2, 3}, {1, 2}, {2, 1}, {1, 1}})
        series.episodes.append(SeriesEpisode{.id = QString::number(season * 10 + number),
                                             .season = season,
                                             .episodeNumber = number,
                                             .title = "Episode"});
    const QList<SeriesDetail::Season> seasons = series.bySeason();
    ASSERT_EQ(seasons.size(), 2);
    EXPECT_EQ(seasons[0].first, 2);
    EXPECT_EQ(seasons[1].first, 1);
    auto numbers = [](const QList<SeriesEpisode> &episodes) {
        QList<int> n;
        for (const SeriesEpisode &e : episodes)
            n.append(e.episodeNumber);
        return n;
    };
    EXPECT_EQ(numbers(seasons[0].second), QList<int>({1, 3}));
    EXPECT_EQ(numbers(seasons[1].second), QList<int>({1, 2}));
    EXPECT_EQ(series.episodes[0].episodeNumber, 3); // the episode list itself is untouched
}
