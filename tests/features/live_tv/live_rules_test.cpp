// The rules of the live TV page: genre tokens and tints, the popular
// broadcasters, the programme on air with its stream-id fallback, the
// evening window, the texts of times, the discover rows and spotlight, the
// hero carousel's score and choice, and the channel grid's collections.
#include "features/live_tv/live_rules.h"

#include "core/l10n/locale_notifier.h"
#include "core/state/app_scope.h"

#include "support/async.h"

#include <gtest/gtest.h>

using namespace morvet;
using namespace morvet::live;

namespace {

// A moment in May 2024 in local time. The rules speak of clock times such as 19:00, so the
// expected values hold whatever zone the machine is in.
QDateTime local(int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute, second));
}
// The same moment in milliseconds since the epoch, for the rules that take a number instead of a
// date.
qint64 ms(int day, int hour, int minute, int second = 0) { return local(day, hour, minute, second).toMSecsSinceEpoch(); }

// A channel has two possible keys into the guide: its guide id and its stream id. The tests set
// them apart to show which one a rule uses. Without an added date the channel stays out of the
// newly added row.
MediaItem channel(const QString &stream, const QString &name, const QString &category = {},
                  const QString &guideId = {}, const QDateTime &added = {}) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("s");
    f.streamId = stream;
    f.name = name;
    f.categoryName = category;
    f.epgChannelId = guideId;
    f.addedAt = added;
    return MediaItem(std::move(f));
}

// One line of a test guide. The channel field is the guide's key, so it holds a guide id in some
// tests and a stream id in others.
struct Prog {
    const char *channel;
    const char *title;
    QDateTime start, stop;
    const char *description = nullptr;
};

// Builds a guide for source "s", the source that channel() gives its items; with another one the
// lookups would find nothing. The programmes need not be in order of time: one test lists a
// channel's morning programme after its evening ones.
EpgSnapshot snapshotOf(const QList<Prog> &programs) {
    EpgGuideBuilder builder(QStringLiteral("s"));
    for (const Prog &p : programs)
        builder.add(EpgProgram(p.channel, p.title, p.description ? QString::fromUtf8(p.description) : QString(),
                               p.start, p.stop));
    return EpgSnapshot::fromGuides({builder.finish()});
}

// Fills in the two ids and leaves the rest at its defaults, because the tests here depend on which
// channels were watched and in what order.
HistoryEntry watched(const MediaItem &item) {
    HistoryEntry entry;
    entry.contentId = item.id();
    entry.sourceId = item.sourceId();
    return entry;
}

// Holds item ids, so the order in which favourites are passed says nothing about the order of a
// row.
FavoriteSet favouritesOf(std::initializer_list<MediaItem> items) {
    FavoriteSet set;
    for (const MediaItem &item : items)
        set.add(item.id());
    return set;
}

// Turns a row into its names, so one comparison covers content, order and length.
QStringList names(const MediaItemList &items) {
    QStringList out;
    for (const MediaItem &item : items)
        out << item.name();
    return out;
}

// For rules that produce or may need texts in the user's language. The scope is reset before and
// after, so no state passes from one test to the next. The tests named LiveRulesPure do without
// it.
class LiveRules : public ::testing::Test {
protected:
    void SetUp() override {
        AppScope::resetForTesting();
        // The provider's first value is awaited before the language is changed, so the change
        // starts from a finished load.
        test::await(localeProvider().future());
        test::await(localeProvider().setLocale(QStringLiteral("en")));
    }
    void TearDown() override { AppScope::resetForTesting(); }
};

} // namespace

// Tokens are bits and can be combined, while a tint is a single colour, so a category with two
// tokens needs an order of preference.
TEST(LiveRulesPure, GenreTokensAndTheTwoTints) {
    struct Case {
        const char *category;
        Tokens tokens;
        QRgb palette;
        QRgb hero;
    };
    const Case cases[] = {
        {nullptr, 0, 0xFF1F1F27, 0xFF1F1F27},
        {"TR | Ulusal", 0, 0xFF1F1F27, 0xFF1F1F27},
        {"SPOR & HABER", Spor | Haber, 0xFF1F4A3F, 0xFF1F4A3F}, // both tokens, the sport tint
        {"World News", Haber, 0xFF1F344A, 0xFF1F344A},
        {"Cinema Club", Film, 0xFF3D2A4A, 0xFF3D2A4A},
        {"Documentary", Belgesel, 0xFF3D331F, 0xFF3D331F},
        {"\u00c7ocuk", Cocuk, 0xFF4A2A38, 0xFF4A2A38},
        {"Cartoon Network", Cocuk, 0xFF4A2A38, 0xFF4A2A38},
        {"M\u00fczik", Muzik, 0xFF3F1F4A, 0xFF3F1F4A},
        {"Drama Series", Dizi, 0xFF2A2A4A, 0xFF1F1F27}, // no series tint on the hero cards
        {"Sports Drama", Spor | Dizi, 0xFF1F4A3F, 0xFF1F4A3F},
    };
    for (const Case &c : cases) {
        const QString category = c.category ? QString::fromUtf8(c.category) : QString();
        // Names the failing row of the table in the output; without it a failure would show just
        // the values.
        SCOPED_TRACE(c.category ? c.category : "(none)");
        EXPECT_EQ(categoryTokens(category), c.tokens);
        EXPECT_EQ(paletteForCategory(category).rgba(), c.palette);
        EXPECT_EQ(heroTintForCategory(category).rgba(), c.hero);
    }
}

TEST(LiveRulesPure, PopularBroadcasters) {
    struct Case {
        const char *name;
        const char *category;
        bool trPopular;
        bool hero;
    };
    // "Kanal 7" comes with three spellings of its category, differing in case, separator and word
    // order, and must pass with each. "Astro" has the letters "tr" inside a word, which must not
    // be taken for the country mark.
    const Case cases[] = {
        {"TRT 1 HD", nullptr, true, true},      {"Show TV", "Entertainment", true, true},
        {"CNN T\u00fcrk", nullptr, true, false}, {"Kanal 7", "TR Ulusal", true, false},
        {"Kanal 7", "tr-ulusal", true, false},  {"Kanal 7", "Ulusal T\u00fcrk", true, false},
        {"BBC One", "UK | General", false, false}, {"Sky", "Astro", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MediaItem item = channel("1", QString::fromUtf8(c.name), c.category ? QString::fromUtf8(c.category) : QString());
        EXPECT_EQ(isLikelyTrPopular(item), c.trPopular);
        EXPECT_EQ(isPopularBroadcaster(item), c.hero);
    }
}

// The evening window by the time of day. Before 05:00 it is the evening of
// the same calendar day, still to come.
TEST(LiveRulesPure, EveningWindowByTheClock) {
    // The first three lines cover both sides of 05:00, one second apart, and the answer does not
    // change there.
    EXPECT_EQ(eveningStart(local(14, 2, 30)), local(14, 19, 0));
    EXPECT_EQ(eveningStart(local(14, 4, 59, 59)), local(14, 19, 0));
    EXPECT_EQ(eveningStart(local(14, 5, 0)), local(14, 19, 0));
    EXPECT_EQ(eveningStart(local(14, 10, 0)), local(14, 19, 0));
    EXPECT_EQ(eveningStart(local(14, 19, 0)), local(14, 19, 0));
    // Once the evening has begun, the window starts at the current minute with the seconds
    // dropped: 21:10:45 gives 21:10.
    EXPECT_EQ(eveningStart(local(14, 21, 10, 45)), local(14, 21, 10));
}

TEST(LiveRulesPure, ProgrammeOnAirFallsBackToTheStreamId) {
    // "guide.tv" has a programme, but not until 12:00. At 10:30 nothing is on under that key, so
    // the search has to go on with stream id "101" instead of stopping at a guide id that exists.
    const EpgSnapshot guide = snapshotOf({
        {"guide.tv", "Later by guide", local(14, 12, 0), local(14, 13, 0)},
        {"101", "By stream id", local(14, 10, 0), local(14, 11, 0)},
        {"102", "Plain", local(14, 10, 0), local(14, 11, 0)},
    });
    const qint64 at = ms(14, 10, 30);
    // Both keys are known to the guide here, and the title tells which one answered.
    const auto fallback = nowPlayingFor(guide, channel("101", "A", {}, QStringLiteral("guide.tv")), at);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->title(), "By stream id");
    const auto plain = nowPlayingFor(guide, channel("102", "B"), at);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->title(), "Plain");
    // Neither "none" nor "103" is in the guide, so the result is empty; callers have to test it
    // before use.
    EXPECT_FALSE(nowPlayingFor(guide, channel("103", "C", {}, QStringLiteral("none")), at));
    EXPECT_FALSE(nowPlayingFor(EpgSnapshot(), channel("102", "B"), at));
}

TEST_F(LiveRules, TimeTexts) {
    EXPECT_EQ(clockTime(ms(14, 9, 5)), "09:05");
    EXPECT_EQ(spanText(EpgProgram("c", "t", {}, local(14, 20, 0), local(14, 21, 30))), "20:00 \u2013 21:30");
    // Runs of spaces, tabs and line breaks shrink to one space, and the ends are trimmed.
    EXPECT_EQ(collapsed(QStringLiteral("  Late \n\t show  ")), "Late show");
    EXPECT_EQ(collapsed(QString()), "");
    const qint64 now = ms(14, 10, 0);
    // Minutes are rounded down. 59 seconds make 0 minutes and give no text, 59 minutes 59 seconds
    // still read as 59, and 61 minutes are split into 1 h 1 min.
    EXPECT_EQ(remainingText(now + 59'000, now), "");
    EXPECT_EQ(remainingText(now + 60'000, now), "1 min left");
    EXPECT_EQ(remainingText(now + 59 * 60'000 + 59'000, now), "59 min left");
    EXPECT_EQ(remainingText(now + 61 * 60'000, now), "1 h 1 min left");
}

// Rows at 10:00: what is on, what starts within the hour (strictly after now
// and strictly before now + 1 h), the evening from 19:00, the genre rows.
TEST_F(LiveRules, DiscoverRows) {
    const QDateTime now = local(14, 10, 0);
    // The category carries the sport and the news token, so this channel belongs in both rows.
    const MediaItem sportNews = channel("1", "Arena", "Spor Haber");
    // What is on now is filed under its stream id "2" and what comes next under its guide id "g2".
    const MediaItem byStream = channel("2", "Stream", "News", QStringLiteral("g2"));
    const MediaItem adult = channel("3", "XXX Night", "Movies");
    const MediaItem atNow = channel("4", "At now");
    const MediaItem inHour = channel("5", "In an hour");
    const MediaItem almost = channel("6", "In 59 min");
    // This channel and the next are the two with an added date, two days apart.
    const MediaItem evening = channel("7", "Evening", {}, {}, local(10, 0, 0));
    const MediaItem newer = channel("8", "Newer", "Music", {}, local(12, 0, 0));
    // The times sit on the edges of the rules at 10:00. Channel 4 starts exactly now, channel 5
    // exactly in an hour, and channel 6 one minute before that.
    const EpgSnapshot guide = snapshotOf({
        {"1", "Match", local(14, 9, 0), local(14, 11, 0)},
        {"2", "Bulletin", local(14, 9, 30), local(14, 10, 30)},         // only under the stream id
        {"g2", "Next by guide", local(14, 10, 30), local(14, 10, 45)},  // next: by the guide id only
        {"3", "Adult", local(14, 9, 0), local(14, 11, 0)},
        {"4", "Starts now", local(14, 10, 0), local(14, 11, 0)},
        {"5", "Early", local(14, 8, 0), local(14, 9, 0)},
        {"5", "Hour", local(14, 11, 0), local(14, 12, 0)},
        {"6", "Almost", local(14, 10, 59), local(14, 12, 0)},
        {"7", "Long afternoon", local(14, 18, 0), local(14, 20, 0)}, // began before 19:00: not tonight
        {"7", "Late film", local(14, 20, 0), local(14, 22, 0)},
        {"7", "Morning", local(14, 9, 0), local(14, 10, 30)},
        {"8", "Hits", local(14, 9, 0), local(14, 12, 0)},
    });
    const MediaItemList items{sportNews, byStream, adult, atNow, inHour, almost, evening, newer};
    // Without favourites and history nothing is moved forward, so the rows can be compared in the
    // order of the list.
    const DiscoverData data = computeDiscover(items, guide, {}, {}, now);

    // A programme that starts at this very moment counts as on air, hence "At now". The channels 5
    // and 6 have nothing on at 10:00.
    EXPECT_EQ(names(data.now), QStringList({"Arena", "Stream", "At now", "Evening", "Newer"}));
    // The same channel answers through different keys: the programme on air falls back to the
    // stream id, the next one does not.
    EXPECT_EQ(data.onAir.value(byStream.id()).title(), "Bulletin");
    EXPECT_EQ(data.next.value(byStream.id()).title(), "Next by guide");
    // The starts at 10:30 and 10:59 lie inside the open interval from 10:00 to 11:00.
    EXPECT_EQ(names(data.soon), QStringList({"Stream", "In 59 min"}));
    EXPECT_FALSE(data.next.contains(atNow.id())) << "starting exactly now is not soon";
    EXPECT_FALSE(data.next.contains(inHour.id())) << "starting exactly in an hour is not soon";
    EXPECT_EQ(names(data.eveningRow), QStringList({"Evening"}));
    EXPECT_EQ(data.eveningPrograms.value(evening.id()).title(), "Late film");
    EXPECT_EQ(names(data.sport), QStringList({"Arena"}));
    EXPECT_EQ(names(data.news), QStringList({"Arena", "Stream"}));
    EXPECT_EQ(names(data.music), QStringList({"Newer"}));
    // Latest date first: 12 May comes before 10 May.
    EXPECT_EQ(names(data.newlyAdded), QStringList({"Newer", "Evening"}));
    // Without history: the popular broadcasters on air (none here).
    EXPECT_TRUE(data.forYou.isEmpty());
    // The adult channel has a programme from 9:00 to 11:00, so without the filter it would appear
    // at least in the row of what is on now.
    for (const MediaItemList *row : {&data.now, &data.soon, &data.eveningRow, &data.newlyAdded})
        EXPECT_FALSE(names(*row).contains("XXX Night"));
}

TEST_F(LiveRules, DiscoverRowsFromFavouritesAndHistory) {
    // The evening window now starts at 21:10, so the programmes that began at 21:00 are outside
    // it.
    const QDateTime now = local(14, 21, 10, 45);
    const MediaItem trt = channel("1", "TRT 1");
    const MediaItem fav = channel("2", "Fav", "Spor");
    const MediaItem watchedSport = channel("3", "Sport Two", "Sport");
    const MediaItem otherSport = channel("4", "Sport Three", "Sport");
    const MediaItem plain = channel("5", "Plain");
    // Left out of the items below but present in the history, so the recent row must drop an entry
    // it cannot match.
    const MediaItem gone = channel("9", "Gone");
    // Both a favourite and watched, and in a sport category: three ways into a row, none of which
    // may let it through.
    const MediaItem adult = channel("6", "Adult Zone", "Spor");
    EpgSnapshot guide = snapshotOf({
        {"1", "News", local(14, 21, 0), local(14, 22, 0)},
        {"2", "Derby", local(14, 21, 0), local(14, 23, 0)},
        {"3", "Tennis", local(14, 21, 0), local(14, 23, 0)},
        {"4", "Golf", local(14, 21, 0), local(14, 23, 0)},
        {"5", "Quiz", local(14, 21, 0), local(14, 22, 0)},
        {"5", "Night quiz", local(15, 2, 0), local(15, 3, 0)}, // 21:10 to 02:10: tonight
        {"6", "Adult", local(14, 21, 0), local(14, 22, 0)},
    });
    const MediaItemList items{trt, fav, watchedSport, otherSport, plain, adult};
    // Most recently watched first, which is the order the recent row has to keep.
    const QList<HistoryEntry> history{watched(watchedSport), watched(gone), watched(adult), watched(plain)};
    const DiscoverData data = computeDiscover(items, guide, favouritesOf({fav, adult}), history, now);

    // Order K: favourites first, then the watched ones.
    EXPECT_EQ(names(data.now), QStringList({"Fav", "Sport Two", "Plain", "TRT 1", "Sport Three"}));
    EXPECT_EQ(names(data.favourites), QStringList({"Fav"}));
    EXPECT_EQ(names(data.recent), QStringList({"Sport Two", "Plain"}));
    // Just the size is checked: both channels were watched once, so their order is a tie.
    EXPECT_EQ(names(data.mostWatched).size(), 2);
    // The top token is sport: its channels that are not favourites.
    EXPECT_EQ(names(data.forYou), QStringList({"Sport Two", "Sport Three"}));
    // "Night quiz" starts at 02:00 on the next day, so the window has to reach across midnight.
    EXPECT_EQ(names(data.eveningRow), QStringList({"Plain"}));
    EXPECT_EQ(data.eveningPrograms.value(plain.id()).title(), "Night quiz");

    // Without history, for you holds the popular broadcasters that are not favourites.
    const DiscoverData fresh = computeDiscover(items, guide, favouritesOf({fav}), {}, now);
    EXPECT_EQ(names(fresh.forYou), QStringList({"TRT 1"}));
}

// The spotlight stays on its channel until its programme ends, even when a
// favourite comes on air; then a favourite wins.
TEST_F(LiveRules, SpotlightSticksUntilItsProgrammeEnds) {
    const MediaItem trt = channel("1", "TRT 1");
    const MediaItem fav = channel("2", "Fav");
    const MediaItem other = channel("3", "Other");
    // On channel 1 "Talk" follows "News" without a gap. The channel is still on air at 10:30, so a
    // change of spotlight there comes from the end of the programme and not from silence.
    const EpgSnapshot guide = snapshotOf({
        {"1", "News", local(14, 10, 0), local(14, 10, 30)},
        {"1", "Talk", local(14, 10, 30), local(14, 12, 0)},
        {"2", "Match", local(14, 10, 20), local(14, 12, 0), "Live from the stadium"},
        {"3", "Show", local(14, 9, 0), local(14, 12, 0)},
    });
    const MediaItemList items{trt, fav, other};

    // At 10:05 the favourite-to-be has nothing on yet, and "Other" is on but is no popular
    // broadcaster.
    DiscoverData data = computeDiscover(items, guide, {}, {}, local(14, 10, 5));
    Spotlight spot = ensureSpotlight({}, data, {}, {}, ms(14, 10, 5));
    ASSERT_TRUE(spot.valid);
    EXPECT_EQ(spot.item.name(), "TRT 1") << "a popular broadcaster without favourites or history";

    const FavoriteSet favs = favouritesOf({fav});
    data = computeDiscover(items, guide, favs, {}, local(14, 10, 25));
    // The previous spotlight is handed back in, and that is how the choice is kept. "Match" has
    // been on for five minutes, yet "News" runs until 10:30.
    spot = ensureSpotlight(spot, data, favs, {}, ms(14, 10, 25));
    EXPECT_EQ(spot.item.name(), "TRT 1");
    EXPECT_EQ(spot.program.title(), "News");

    // Exactly the end of "News": the end belongs to what follows, so the spotlight is free to
    // move.
    data = computeDiscover(items, guide, favs, {}, local(14, 10, 30));
    spot = ensureSpotlight(spot, data, favs, {}, ms(14, 10, 30));
    EXPECT_EQ(spot.item.name(), "Fav");
    EXPECT_EQ(spot.program.title(), "Match");

    // With history and no favourite: the most watched on air; else the first.
    data = computeDiscover(items, guide, {}, {watched(other)}, local(14, 11, 0));
    // An empty spotlight is passed, so nothing holds the choice. At 11:00 all three channels are
    // on air and the history decides.
    EXPECT_EQ(ensureSpotlight({}, data, {}, {watched(other)}, ms(14, 11, 0)).item.name(), "Other");
    data = computeDiscover({other}, guide, {}, {}, local(14, 11, 0));
    EXPECT_EQ(ensureSpotlight({}, data, {}, {}, ms(14, 11, 0)).item.name(), "Other");
    // With no channel at all the result is not valid, and its item must not be read.
    EXPECT_FALSE(ensureSpotlight({}, computeDiscover({}, guide, {}, {}, local(14, 11, 0)), {}, {}, ms(14, 11, 0)).valid);
}

TEST_F(LiveRules, HeroScoresAndCandidates) {
    const QDateTime now = local(14, 10, 0);
    const MediaItem fav = channel("1", "Local Fav");
    const MediaItem popular = channel("2", "Star TV");
    // Its title is three spaces, which count as no title, although a description is there.
    const MediaItem blank = channel("3", "Blank Title");
    const MediaItem adult = channel("4", "Hot adult");
    const EpgSnapshot guide = snapshotOf({
        {"1", "Match", local(14, 9, 0), local(14, 11, 0), "With a description"},
        {"2", "Series", local(14, 9, 0), local(14, 11, 0)},
        {"3", "   ", local(14, 9, 0), local(14, 11, 0), "Well described"},
        {"4", "Night", local(14, 9, 0), local(14, 11, 0)},
    });
    // The blank and the adult channel are favourites and watched as well. A low score cannot be
    // what keeps them out below.
    const FavoriteSet favs = favouritesOf({fav, blank, adult});
    const QList<HistoryEntry> history{watched(fav), watched(blank), watched(adult)};
    // Counted once ahead of scoring and passed in, so a score needs no walk through the history.
    const QHash<QString, int> counts = watchCounts(history);
    // The favourite with one watch and a description reaches 108, the popular broadcaster without
    // any of these 10. The programme is dereferenced unchecked, which relies on both being on air
    // at 10:00 in the guide above.
    EXPECT_EQ(heroScore(fav, *guide.nowPlaying("s", "1", now), favs, counts), 108);
    EXPECT_EQ(heroScore(popular, *guide.nowPlaying("s", "2", now), {}, {}), 10);

    // The popular channel is passed first and must come out second: the score sets the order, not
    // the list.
    const QList<HeroCandidate> picked =
        selectHeroCandidates({popular, fav, blank, adult}, guide, favs, history, now.toMSecsSinceEpoch());
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked.at(0).item.name(), "Local Fav");
    EXPECT_EQ(picked.at(1).item.name(), "Star TV");

    // Never more than eight.
    MediaItemList many;
    // Twelve channels, all on air and with nothing to tell them apart, so the limit alone cuts the
    // choice. The stream ids 100 to 111 serve as guide keys too; if they differed, no channel
    // would have a programme.
    EpgGuideBuilder builder(QStringLiteral("s"));
    for (int i = 0; i < 12; ++i) {
        many.append(channel(QString::number(100 + i), QStringLiteral("Channel %1").arg(i)));
        builder.add(EpgProgram(QString::number(100 + i), QStringLiteral("Show"), {}, local(14, 9, 0), local(14, 11, 0)));
    }
    const EpgSnapshot big = EpgSnapshot::fromGuides({builder.finish()});
    EXPECT_EQ(selectHeroCandidates(many, big, {}, {}, now.toMSecsSinceEpoch()).size(), kHeroCards);
}

// "favs" in list order, adult favourites included when the list has them;
// "recent" most recently watched first, never an adult title, never one
// without a history entry.
TEST(LiveRulesPure, ChannelCollections) {
    const MediaItem a = channel("1", "A");
    const MediaItem b = channel("2", "B");
    const MediaItem adult = channel("3", "Adult One", "XXX");
    const MediaItem favOnly = channel("4", "Fav only");
    const MediaItemList items{a, b, adult, favOnly};
    // The result holds positions in the item list, not items or ids. The favourites are passed as
    // 4, 3 and 1 and come back as rows 0, 2 and 3, in list order.
    EXPECT_EQ(favouriteRows(items, favouritesOf({favOnly, adult, a})), QList<qint32>({0, 2, 3}));
    // B was watched twice and appears once, at the place of its latest viewing: row 1, then A in
    // row 0. The adult entry between them is skipped.
    EXPECT_EQ(recentRows(items, {watched(b), watched(adult), watched(a), watched(b)}), QList<qint32>({1, 0}));
    EXPECT_TRUE(recentRows(items, {}).isEmpty());
}
