// The rules that choose the home page's rows: the history windows and the
// series collapse, de-duplication and years, the day's seeded orders, the
// live passes with and without a guide, the palette and the new-episodes
// window.
#include "features/home/home_rows.h"

#include "features/epg/epg_snapshot.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace morvet;
using namespace morvet::home;
using namespace std::chrono_literals;

namespace {

// The tests measure their windows from this fixed moment, not from the wall clock. It counts 2024
// as the current year, so 2021 is still a latest year below and 2020 is not. The system zone is
// used because day keys and midnights are local.
const QDateTime kNow = QDateTime(QDate(2024, 6, 15), QTime(20, 30), QTimeZone::systemTimeZone());

// An aggregate, so that a test names just the fields it cares about. Designated initialisers have
// to follow the declaration order, so moving a field here breaks the calls that use it together
// with its neighbours.
struct Spec {
    QString stream;
    QString name;
    MediaKind kind = MediaKind::Movie;
    std::optional<int> year;
    std::optional<double> rating;
    QString category;
    QDateTime addedAt;
    // Filled by default because the hero takes no title without artwork. A test that wants a bare
    // title passes an empty string.
    QString backdrop = QStringLiteral("http://img/b.jpg");
    QString epg;
};

// The fixed source "src" is what makes the ids in the histories and favourites match: stream "m1"
// is found as "src|m1", a series "s1" as "src|series:s1". An empty name becomes "Title " plus the
// stream, which keeps unnamed items apart when rows are de-duplicated by name.
MediaItem item(const Spec &s) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("src");
    f.streamId = s.stream;
    f.name = s.name.isEmpty() ? QStringLiteral("Title ") + s.stream : s.name;
    f.kind = s.kind;
    f.year = s.year;
    f.rating = s.rating;
    f.categoryName = s.category;
    f.addedAt = s.addedAt;
    f.backdropUrl = s.backdrop;
    f.epgChannelId = s.epg;
    return MediaItem(std::move(f));
}

// Progress is a fraction of a fixed 1000 seconds, so 0.02 gives a position of 20 s and 0.97 one of
// 970 s. The product is a floating-point duration, hence the cast to the entry's own type. An
// episode passes its series' id as parent; a film leaves it out.
HistoryEntry watched(const QString &contentId, double progress, std::optional<QString> parent = std::nullopt) {
    HistoryEntry e;
    e.contentId = contentId;
    e.sourceId = QStringLiteral("src");
    e.parentId = std::move(parent);
    e.duration = 1000s;
    e.position = std::chrono::duration_cast<HistoryEntry::Duration>(1000s * progress);
    return e;
}

// Reduces a list to its stream ids in order, so that one comparison checks membership, order and
// length together.
QStringList streams(const MediaItemList &items) {
    QStringList out;
    for (const MediaItem &i : items)
        out.append(i.streamId());
    return out;
}

// Films "0" to n-1 that differ in nothing but stream and name. With equal years and ratings, any
// order among them has to come from something else, such as the seed.
MediaItemList movies(int n, std::optional<double> rating = 8.0) {
    MediaItemList out;
    for (int i = 0; i < n; ++i)
        out.append(item({.stream = QString::number(i), .year = 2015, .rating = rating}));
    return out;
}

} // namespace

TEST(HomeRows, ItemYearAndDedupByNameAndYear) {
    struct Case {
        QString name;
        std::optional<int> year;
        std::optional<int> expected;
    };
    // A year given by the item wins over the one in its name (2001, not 1999). The name is read
    // when the field is empty, and 1899 in brackets is not accepted as a year.
    const Case cases[] = {
        {"Heat (1999)", std::nullopt, 1999},
        {"Old (1899)", std::nullopt, std::nullopt},
        {"Heat (1999)", 2001, 2001},
        {"No year", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(extractYear(item({.stream = "x", .name = c.name, .year = c.year})), c.expected) << c.name.toStdString();

    // A leading tag that displayName drops, letter case and spaces: one title.
    const MediaItemList same{item({.stream = "1", .name = "TR: Dune"}), item({.stream = "2", .name = " dune "}),
                             item({.stream = "3", .name = "EN: DUNE"})};
    EXPECT_EQ(streams(dedupByName(same)), QStringList{"1"});
    // With years the same title stays once per year.
    const MediaItemList years{item({.stream = "1", .name = "Dune", .year = 2019}),
                              item({.stream = "2", .name = "Dune", .year = 2020}),
                              item({.stream = "3", .name = "DUNE ", .year = 2020})};
    // Stream 3 equals stream 2 once case and the trailing space are ignored, so the earlier of the
    // two stays. The 2019 title has another key and is kept.
    EXPECT_EQ(streams(dedupByName(years)), (QStringList{"1", "2"}));
}

TEST(HomeRows, ContinueAndHalfFinishedWindowsAndSeriesCollapse) {
    const MediaItemList films{item({.stream = "m1"}), item({.stream = "m2"}), item({.stream = "m3"}),
                              item({.stream = "m4"}), item({.stream = "adult", .name = "XXX night"})};
    // The id of this item, "src|series:s1", is what the episodes' parent ids below have to equal.
    // The episodes' own ids are found in neither list.
    const MediaItemList shows{item({.stream = "s1", .kind = MediaKind::Series})};

    // Episodes of one series collapse to its most recent entry; the window
    // edges: 0.02 and 0.97 are in, 0.01 and 0.98 out. An entry outside the
    // window takes no key (m3 comes back at 50 %); adult titles and items
    // gone from the catalogue are left out.
    const QList<HistoryEntry> history{
        watched("src|ep-1", 0.50, QStringLiteral("src|series:s1")),
        watched("src|ep-2", 0.40, QStringLiteral("src|series:s1")),
        watched("src|m1", 0.02),
        watched("src|m2", 0.97),
        watched("src|m3", 0.98),
        watched("src|m3", 0.50),
        watched("src|m4", 0.01),
        watched("src|adult", 0.50),
        watched("src|gone", 0.50),
    };
    // The row follows the history's order. Nine entries leave four items: s1 through ep-1, then m1
    // and m2 on the window's edges, then m3 through its second entry.
    EXPECT_EQ(streams(continueRow(history, films, shows)), (QStringList{"s1", "m1", "m2", "m3"}));
    // Fewer than 3 items: hidden.
    EXPECT_TRUE(continueRow(history.mid(0, 3), films, shows).isEmpty());
    // A zero duration never counts.
    QList<HistoryEntry> live = history;
    // The newest entry of s1 becomes one without a length, for which no progress can be worked
    // out. It must not take the series' key either, or ep-2 could not bring s1 into the row.
    live[0].duration = 0s;
    live[0].position = 0s;
    EXPECT_EQ(streams(continueRow(live, films, shows)), (QStringList{"s1", "m1", "m2", "m3"})); // ep-2 stands in

    // Half finished: 0.15 to 0.70, at least 4 entries and 4 items.
    const QList<HistoryEntry> half{watched("src|m1", 0.15), watched("src|m2", 0.70), watched("src|m3", 0.71),
                                   watched("src|m4", 0.30), watched("src|ep-9", 0.5, QStringLiteral("src|series:s1"))};
    // Both edges are in, and m3 at 0.71 is just out. The episode again stands for its series, so
    // five entries give four items.
    EXPECT_EQ(streams(halfFinishedRow(half, films, shows)), (QStringList{"m1", "m2", "m4", "s1"}));
    EXPECT_TRUE(halfFinishedRow(half.mid(0, 3), films, shows).isEmpty());
    QList<HistoryEntry> three = half;
    // Moves m4 past the upper edge while the history keeps its five entries. What is left is m1,
    // m2 and s1, so the row is hidden by the count of items and not by the count of entries.
    three[3] = watched("src|m4", 0.9);
    EXPECT_TRUE(halfFinishedRow(three, films, shows).isEmpty()); // 3 items
}

TEST(HomeRows, ForYouNeedsFiveEntriesAndSixCandidatesOfTheTopThemes) {
    MediaItemList films;
    films.append(item({.stream = "w1", .category = "Action Movies"}));
    films.append(item({.stream = "w2", .category = "Comedy"}));
    // Ratings rise with the index, from 7.0 for a0 to 7.6 for a6, so the expected order is the
    // reverse of the list's order. a0 sits right on the lowest rating that is let in; the item
    // "low" at 6.9 is just below it.
    for (int i = 0; i < 7; ++i)
        films.append(item({.stream = QStringLiteral("a%1").arg(i), .rating = 7.0 + i * 0.1, .category = "Action"}));
    films.append(item({.stream = "low", .rating = 6.9, .category = "Action"}));
    films.append(item({.stream = "horror", .rating = 9.0, .category = "Horror"}));
    QList<HistoryEntry> history;
    // The same film five times is enough: the minimum counts entries, not different titles. Its
    // category "Action Movies" yields both themes.
    for (int i = 0; i < 5; ++i)
        history.append(watched("src|w1", 0.5));
    const QStringList shown = streams(forYouRow(history, films, {}));
    // Highest rating first, the watched title, the low rating and other
    // themes left out ("film" and "aksiyon" are the two themes).
    EXPECT_EQ(shown, (QStringList{"a6", "a5", "a4", "a3", "a2", "a1", "a0"}));
    EXPECT_TRUE(forYouRow(history.mid(0, 4), films, {}).isEmpty());
    films.removeLast();
    // The removal before this one took the horror title off the end. This one takes a0 and a1,
    // which stand after w1 and w2, and leaves a2 to a6, one short of the six needed.
    films.remove(2, 2); // five candidates left
    EXPECT_TRUE(forYouRow(history, films, {}).isEmpty());

    // Words are mapped to themes: "Aşk" comes out as "romantik", and "Türk" yields no theme. The
    // next case shows that capitals and Turkish letters are folded, as "ÇOCUK" becomes "cocuk".
    EXPECT_EQ(categoryTokens(QStringLiteral("Türk Dizi & Aşk")), (QStringList{"dizi", "romantik"}));
    EXPECT_EQ(categoryTokens(QStringLiteral("ÇOCUK")), QStringList{"cocuk"});
    EXPECT_TRUE(categoryTokens(QString()).isEmpty());
}

TEST(HomeRows, RecentAndLatestYearsWindows) {
    const MediaItemList list{
        item({.stream = "89d", .year = 2024, .addedAt = kNow.addDays(-89)}),
        item({.stream = "91d", .year = 2024, .addedAt = kNow.addDays(-91)}),
        item({.stream = "future", .year = 2024, .addedAt = kNow.addSecs(60)}),
        item({.stream = "nextYear", .year = 2025, .addedAt = kNow.addDays(-1)}),
        item({.stream = "old", .year = 2020, .addedAt = kNow.addDays(-2)}),
        item({.stream = "noYear", .addedAt = kNow.addDays(-3)}),
    };
    // Newest first: 2, 3 and 89 days ago. Left out are the title past the 90-day side of the
    // window, the one dated a minute ahead, and the one of 2025, although that was added
    // yesterday. An unknown year does no harm here.
    EXPECT_EQ(streams(sortByAddedAt(list, kNow)), (QStringList{"old", "noYear", "89d"}));
    // With the flag set the year has to be recent as well, so the 2020 title and the one without a
    // year go too.
    EXPECT_EQ(streams(sortByAddedAt(list, kNow, true)), QStringList{"89d"});

    const MediaItemList years{
        item({.stream = "a", .year = 2021}),
        item({.stream = "b", .year = 2024}),
        item({.stream = "c", .year = 2022, .addedAt = kNow.addDays(-5)}),
        item({.stream = "d", .year = 2023, .addedAt = kNow.addDays(-1)}),
        item({.stream = "e", .year = 2020, .addedAt = kNow.addDays(-1)}),
        item({.stream = "f", .year = 2023, .addedAt = kNow.addDays(1)}),
    };
    // Titles with a date added come first, newest first (d, c). Those without follow by year, so b
    // of 2024 stands behind c of 2022. The year 2020 is out in spite of its recent date, and f is
    // out because its date lies ahead.
    EXPECT_EQ(streams(latestYears(years, kNow)), (QStringList{"d", "c", "b", "a"}));
}

TEST(HomeRows, SeededOrdersHoldForADayAndChangeAtMidnight) {
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // The key is the year times 1000 plus the day of the year: 2024 * 1000 + 1 = 2024001. The leap
    // year therefore ends on 2024366 and 2023 on 2023365, and no two dates share a key.
    EXPECT_EQ(dayKey(QDateTime(QDate(2024, 1, 1), QTime(0, 0), zone)), 2024001);
    EXPECT_EQ(dayKey(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59), zone)), 2024366);
    EXPECT_EQ(dayKey(QDateTime(QDate(2023, 12, 31), QTime(12, 0), zone)), 2023365);

    // Classics: 20 candidates keep their rating order; 21 are shuffled by
    // the day's seed, the same all day.
    MediaItemList old;
    // Ratings fall from 9.5 to 8.5 in steps of 0.05, so the list is already in rating order and
    // can serve as the expected value for the unshuffled case.
    for (int i = 0; i < 21; ++i)
        old.append(item({.stream = QString::number(i), .year = 1990, .rating = 9.5 - i * 0.05}));
    EXPECT_EQ(streams(classics(old.mid(0, 20), 2024100)), streams(old.mid(0, 20)));
    const QStringList day = streams(classics(old, 2024100));
    EXPECT_EQ(day.size(), 21);
    EXPECT_NE(day, streams(old));
    EXPECT_EQ(streams(classics(old, 2024100)), day);

    // The rotating block: the same order all day, a new one after midnight
    // on some day of the year, every kind once.
    const QDateTime morning(QDate(2024, 3, 10), QTime(0, 0, 1), zone);
    EXPECT_EQ(rotatedOrder(dayKey(morning)), rotatedOrder(dayKey(morning.addSecs(86'000))));
    bool changed = false;
    // Two different days may by chance draw the same order, so a single midnight proves nothing.
    // Up to twenty are tried, and the loop stops at the first change.
    for (int d = 0; d < 20 && !changed; ++d) {
        const QDateTime lastSecond(QDate(2024, 3, 10).addDays(d), QTime(23, 59, 59), zone);
        changed = rotatedOrder(dayKey(lastSecond)) != rotatedOrder(dayKey(lastSecond.addSecs(1)));
    }
    EXPECT_TRUE(changed);
    QList<RotatedRow> kinds = rotatedOrder(dayKey(morning));
    // Sorting takes the day's order away, so the comparison checks that no kind is missing or
    // doubled. The expected list must stay in ascending order of the enumerator values.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (QList<RotatedRow>{RotatedRow::NewMovies, RotatedRow::NewSeries, RotatedRow::TopMovies,
                                        RotatedRow::TopSeries, RotatedRow::Classics}));

    // Top rated: the list's own number changes the order, the day keeps it.
    const MediaItemList many = movies(30);
    EXPECT_EQ(streams(topRated(many, 2024100, 7)), streams(topRated(many, 2024100, 7)));
    EXPECT_NE(streams(topRated(many, 2024100, 7)), streams(topRated(many, 2024100, 8)));
    // A rating of exactly 10.0 is not taken as a real top rating: thirty such films give an empty
    // list. The hero below leaves the title "ten" out in the same way.
    EXPECT_EQ(topRated(movies(30, 10.0), 1, 1).size(), 0);
}

TEST(HomeRows, HeroTakesRatedRecentTitlesWithArtwork) {
    // Each title but "ok" misses one condition: too old, rated just under 7.0, without artwork, or
    // rated a full 10.0. "ok" itself stands on the lowest rating allowed.
    const MediaItemList films{
        item({.stream = "ok", .year = 2012, .rating = 7.0}),
        item({.stream = "old", .year = 2009, .rating = 9.0}),
        item({.stream = "low", .year = 2020, .rating = 6.9}),
        item({.stream = "bare", .year = 2020, .rating = 8.0, .backdrop = ""}),
        item({.stream = "ten", .year = 2020, .rating = 10.0}),
    };
    EXPECT_EQ(streams(buildHero(films, {}, 1)), QStringList{"ok"});
    EXPECT_EQ(buildHero(movies(9), {}, 1).size(), 5);
    EXPECT_TRUE(buildHero({}, {}, 1).isEmpty());
}

TEST(HomeRows, LivePassesWithAndWithoutAGuide) {
    MediaItemList live;
    // Stream "3" has the guide channel "ch3", and so on. The two channels added after the loop
    // have no guide id, so they can be on air only if something else of theirs matches the guide.
    for (int i = 0; i < 20; ++i)
        live.append(item({.stream = QString::number(i), .name = QStringLiteral("Channel %1").arg(i),
                          .kind = MediaKind::Live, .epg = QStringLiteral("ch%1").arg(i)}));
    live.append(item({.stream = "atv", .name = "ATV HD", .kind = MediaKind::Live}));
    live.append(item({.stream = "trend", .name = "Trend", .kind = MediaKind::Live, .category = "Trending"}));

    FavoriteSet favourites;
    favourites.add(QStringLiteral("src|5"));
    // Progress 0 still counts as watched here, unlike in the continue row. Channel 7 appears
    // twice, which gives it a higher watch count than channel 3.
    const QList<HistoryEntry> history{watched("src|3", 0), watched("src|7", 0), watched("src|7", 0)};

    // Without a guide: favourites, watched and popular ones first, in
    // catalogue order, then the rest; 15 at most.
    const QStringList noGuide = streams(smartLiveChannels(live, favourites, history, nullptr, kNow));
    EXPECT_EQ(noGuide.mid(0, 5), (QStringList{"3", "5", "7", "atv", "trend"}));
    EXPECT_EQ(noGuide.size(), 15);
    // The five preferred channels take the first places and the rest fill up from the start of the
    // catalogue: 0, 1, 2, 4, 6 and so on until there are 15.
    EXPECT_EQ(noGuide.at(5), "0");

    // With a guide: on air channels only, favourites first, then by watch
    // count, popular, the rest. Channels 0..9 are on air; the ATV channel
    // by its stream id.
    EpgGuideBuilder builder(QStringLiteral("src"));
    const qint64 now = kNow.toMSecsSinceEpoch();
    for (int i = 0; i < 10; ++i)
        builder.add(EpgProgram(QStringLiteral("ch%1").arg(i), QStringLiteral("Show"), {}, now - 60'000, now + 60'000));
    builder.add(EpgProgram(QStringLiteral("atv"), QStringLiteral("News"), {}, now - 60'000, now + 60'000));
    // A programme that starts in a minute. It puts channel 15 in the guide without being on air,
    // so the channel must be missing from the result.
    builder.add(EpgProgram(QStringLiteral("ch15"), QStringLiteral("Later"), {}, now + 60'000, now + 120'000));
    const EpgSnapshot guide = EpgSnapshot::fromGuides({builder.finish()});
    // Favourite 5 goes ahead of 7 with two watches and 3 with one, then the popular ATV, then the
    // rest in catalogue order. "trend" is popular too but has no programme, so it is dropped.
    // Eleven are left, and the row is not filled up with channels that are off air.
    EXPECT_EQ(streams(smartLiveChannels(live, favourites, history, &guide, kNow)),
              (QStringList{"5", "7", "3", "atv", "0", "1", "2", "4", "6", "8", "9"}));

    // Twenty favourites on air: the first 15 in catalogue order.
    FavoriteSet all;
    // Added from 19 down to 0, so that the order of adding cannot pass for the catalogue order
    // expected below.
    for (int i = 19; i >= 0; --i)
        all.add(QStringLiteral("src|%1").arg(i));
    EpgGuideBuilder full(QStringLiteral("src"));
    for (int i = 0; i < 20; ++i)
        full.add(EpgProgram(QStringLiteral("ch%1").arg(i), QStringLiteral("Show"), {}, now - 1, now + 1));
    const EpgSnapshot fullGuide = EpgSnapshot::fromGuides({full.finish()});
    EXPECT_EQ(streams(smartLiveChannels(live, all, {}, &fullGuide, kNow)), streams(live.mid(0, 15)));

    // The name alone is enough, or the category alone in the next two cases, whatever its letter
    // case. The last channel matches in neither.
    EXPECT_TRUE(isPopularTr(item({.stream = "x", .name = "Show TV", .kind = MediaKind::Live})));
    EXPECT_TRUE(isPopularTr(item({.stream = "x", .name = "X", .category = "TRending"})));
    EXPECT_TRUE(isPopularTr(item({.stream = "x", .name = "X", .category = "Ulusal Türk"})));
    EXPECT_FALSE(isPopularTr(item({.stream = "x", .name = "Channel", .category = "Sports"})));
}

TEST(HomeRows, PaletteTakesTheFirstMatch) {
    struct Case {
        QString category;
        QRgb colour;
    };
    // An empty category and one that matches nothing share the same fallback colour. "HABER" and
    // "Çocuk" check that case and Turkish letters do not hinder a match.
    const Case cases[] = {
        {QString(), 0xFF1F1F27},           {"Sport News", 0xFF1F4A3F}, {"HABER", 0xFF1F344A},
        {"Cinema", 0xFF3D2A4A},            {"Documentary", 0xFF3D331F}, {"Çocuk", 0xFF4A2A38},
        {"Müzik", 0xFF3F1F4A},             {"General", 0xFF1F1F27},
    };
    for (const Case &c : cases)
        EXPECT_EQ(livePalette(c.category), c.colour) << c.category.toStdString();
}

TEST(HomeRows, NewestEpisodeWindow) {
    const auto episode = [](int number, const QDateTime &added) {
        SeriesEpisode e;
        e.season = 1;
        e.episodeNumber = number;
        e.addedAt = added;
        return e;
    };
    EXPECT_EQ(newestEpisode({episode(1, kNow.addDays(-89))}, kNow)->episodeNumber, 1);
    EXPECT_FALSE(newestEpisode({episode(1, kNow.addDays(-91))}, kNow));
    // One in the future is left out and the older one inside the window
    // taken; of equal times the first stays.
    const QList<SeriesEpisode> list{episode(1, kNow.addDays(-10)), episode(2, kNow.addDays(3)),
                                    episode(3, kNow.addDays(-2)), episode(4, kNow.addDays(-2)),
                                    episode(5, QDateTime())};
    // Episode 2 lies ahead and episode 5 has no date, so 1, 3 and 4 remain. 3 and 4 were both
    // added two days ago, later than 1, and 3 is listed first.
    EXPECT_EQ(newestEpisode(list, kNow)->episodeNumber, 3);
}

TEST(HomeRows, RowStackOrderAndDemoBackdrops) {
    Inputs in;
    in.now = kNow;
    // Eight films added 1 to 8 days ago, of last year and rated 8.0: they meet the date, year and
    // rating rules at once, so one list can fill the latest-years, new and top rows.
    for (int i = 0; i < 8; ++i)
        in.safeMovies.append(item({.stream = QString::number(i), .year = 2023, .rating = 8.0,
                                   .addedAt = kNow.addDays(-i - 1)}));
    in.movies = in.safeMovies;
    in.safeLive = {item({.stream = "c", .kind = MediaKind::Live})};
    const QList<Row> rows = buildRows(in);
    QStringList ids;
    for (const Row &row : rows)
        ids.append(row.id);
    // Just the first two places are compared. The new and top rows belong to the block whose order
    // changes with the day, so below they are looked up by id and not by position.
    EXPECT_EQ(ids.mid(0, 2), (QStringList{"latestYears", "liveNow"}));
    EXPECT_EQ(rows.first().view, RowView::Backdrop);
    EXPECT_TRUE(ids.contains("newMovies") && ids.contains("topMovies"));
    EXPECT_FALSE(ids.contains("continue") || ids.contains("favorites") || ids.contains("newEpisodes"));

    // Items of the demo source: a poster row in place of a backdrop row.
    Inputs demo = in;
    // The live channel and the other inputs stay as copied. The new films carry a year but no
    // rating, date added or artwork.
    demo.safeMovies.clear();
    for (int i = 0; i < 8; ++i) {
        MediaItem::Fields f;
        f.sourceId = QStringLiteral("demo");
        f.streamId = QString::number(i);
        f.name = QStringLiteral("Demo %1").arg(i);
        f.kind = MediaKind::Movie;
        f.year = 2023;
        demo.safeMovies.append(MediaItem(std::move(f)));
    }
    EXPECT_EQ(buildRows(demo).first().view, RowView::Poster);
}
