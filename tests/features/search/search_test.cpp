// The search page: the ranking of catalogue items by their titles and the
// filters, the time text of guide hits, the debounce and the taps through
// its view model.
#include "features/search/search_ranking.h"
#include "features/search/search_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/router/nav_throttle.h"
#include "core/state/app_scope.h"
#include "features/epg/epg_snapshot.h"
#include "shared/player_location.h"
#include "support/app_scope_fixture.h"
#include "support/async.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace morvet;

namespace {

// Fixes the source to "s", which is why stream 4 is keyed "s|4" in the alternate titles below.
// Without an epg argument the item gets no guide id, and a guide channel can then be matched to it
// only by its stream id.
MediaItem item(const char *stream, const char *name, MediaKind kind = MediaKind::Movie, std::optional<int> year = {},
               std::optional<double> rating = {}, const char *epg = nullptr) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("s");
    f.streamId = QString::fromUtf8(stream);
    f.name = QString::fromUtf8(name);
    f.kind = kind;
    f.year = year;
    f.rating = rating;
    if (epg)
        f.epgChannelId = QString::fromUtf8(epg);
    return MediaItem(std::move(f));
}

// The ranking returns row numbers of the list it was given, so items must be that same list. The
// order of the rows is kept, which lets one comparison check both what was found and how it was
// ranked.
QStringList namesOf(const MediaItemList &items, const QList<qint32> &rows) {
    QStringList out;
    for (const qint32 row : rows)
        out.append(items.at(row).name());
    return out;
}

} // namespace

TEST(SearchRanking, TokensAliasesAndOrder) {
    const MediaItemList items{
        item("1", "The Interstellar Story"),
        item("2", "Intersteller Live"),
        item("3", "Interstellar (2014)"),
        item("4", "Le Voyage"),
        item("5", "Dark Waters"),
        item("6", "Papel"),
        item("7", "Sta Wars"),
        item("8", "Tab Show"),
    };
    // Each entry holds two titles, the localised one first and the original one second; either may
    // be empty.
    AlternateTitlesById alternates;
    alternates.insert(QStringLiteral("s|4"), {QStringLiteral("Die Reise"), QStringLiteral("The Journey")});
    // With "Dark Waters" as the name and "Knight Falls" as the other title, each holds one word of
    // "dark knight" and neither holds both.
    alternates.insert(QStringLiteral("s|5"), {QString(), QStringLiteral("Knight Falls")});
    TmdbSearchHit hit;
    hit.title = QStringLiteral("Money Heist");
    hit.originalTitle = QStringLiteral("La casa de papel");
    const QList<TmdbSearchHit> hits{hit};

    struct Case {
        const char *query;
        QStringList found;
    };
    // For "interstellar" the rows 0, 1, 2 come back as 2, 0, 1: "Interstellar (2014)" has the word
    // at position 0, "The Interstellar Story" has it at position 4, and "Intersteller Live"
    // differs from it by one letter.
    const Case cases[] = {
        // Starts with the query, then by position, then approximate only.
        {"interstellar", {"Interstellar (2014)", "The Interstellar Story", "Intersteller Live"}},
        {"journey", {"Le Voyage"}},                    // a stored original title
        {"reise", {"Le Voyage"}},                      // a stored localised title
        {"dark knight", {}},                           // the tokens hit different aliases
        {"casa de papel", {"Papel"}},                  // under a TMDB title that holds its name
        {"star", {}},                                  // "sta" is too short a word to match approximately
        {"ab", {"Tab Show"}},                          // two characters: a substring
        {"abx", {}},                                   // three: only a substring
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(namesOf(items, SearchRanking::rank(items, alternates, hits, {}, QString::fromUtf8(c.query))), c.found);
    }
    // "dark knight" is found when one alias holds both.
    alternates.insert(QStringLiteral("s|5"), {QString(), QStringLiteral("The Dark Knight")});
    EXPECT_EQ(namesOf(items, SearchRanking::rank(items, alternates, {}, {}, QStringLiteral("dark knight"))),
              QStringList({"Dark Waters"}));
}

TEST(SearchRanking, FiltersAndAQueryOfPunctuationOnly) {
    MediaItemList items{
        item("1", "beta", MediaKind::Movie, 1999, 8.0),
        item("2", "Alpha", MediaKind::Movie, std::nullopt, std::nullopt),
        item("3", "Gamma", MediaKind::Series, 2010, 6.5),
        item("4", "alpha live", MediaKind::Live),
    };
    // SearchFilters is filled by position in the calls below: kind, lowest year, highest year,
    // lowest rating. An empty pair of braces leaves that filter unset.
    const auto ranked = [&](const SearchFilters &filters, const char *query) {
        return namesOf(items, SearchRanking::rank(items, {}, {}, filters, QString::fromUtf8(query)));
    };
    // By the lower-cased names, compared by character code.
    EXPECT_EQ(ranked({}, ".."), QStringList({"Alpha", "alpha live", "beta", "Gamma"}));
    // A query of nothing but punctuation and spaces has no word to search for, so the filters
    // alone decide and the rows come in name order.
    EXPECT_EQ(ranked({}, ". - _"), QStringList({"Alpha", "alpha live", "beta", "Gamma"}));
    EXPECT_EQ(ranked({MediaKind::Series, {}, {}, {}}, ".."), QStringList({"Gamma"}));
    // Without a year an item is 0 for the lowest bound and 9999 for the highest.
    EXPECT_EQ(ranked({{}, 2000, {}, {}}, ".."), QStringList({"Gamma"}));
    EXPECT_EQ(ranked({{}, {}, 2005, {}}, ".."), QStringList({"beta"}));
    // A lowest year of 0 still lets the items without a year through, since 0 is not below 0.
    EXPECT_EQ(ranked({{}, 0, {}, {}}, ".."), QStringList({"Alpha", "alpha live", "beta", "Gamma"}));
    EXPECT_EQ(ranked({{}, {}, {}, 7.0}, ".."), QStringList({"beta"}));

    for (int i = 0; i < 200; ++i)
        items.append(item(QByteArray::number(100 + i).constData(), "Filler"));
    EXPECT_EQ(SearchRanking::rank(items, {}, {}, {}, QStringLiteral("..")).size(), SearchRanking::kMaxResults);
    // The limit holds for both ways of ranking: 204 items compete with a query of dots and 200
    // with "filler", so this needs a kMaxResults of at most 200.
    EXPECT_EQ(SearchRanking::rank(items, {}, {}, {}, QStringLiteral("filler")).size(), SearchRanking::kMaxResults);
}

TEST(SearchRanking, RatingStepsAndYearTexts) {
    std::optional<double> rating;
    QList<std::optional<double>> steps;
    // Each step starts from the result of the last one: unset gives 7.0, then 8.0, then 9.0, and
    // the fourth returns to unset, so stepping goes round.
    for (int i = 0; i < 4; ++i)
        steps.append(rating = nextMinimumRating(rating));
    EXPECT_EQ(steps, (QList<std::optional<double>>{7.0, 8.0, 9.0, std::nullopt}));
    EXPECT_EQ(yearBoundFromText(QStringLiteral("1995")), 1995);
    // Text that is not a number as a whole gives no bound; it is not cut to the 19 it starts with.
    EXPECT_EQ(yearBoundFromText(QStringLiteral("19x5")), std::nullopt);
    EXPECT_EQ(yearBoundFromText(QString()), std::nullopt);
}

TEST(SearchWhenLabel, CalendarDaysAcrossADaylightSavingChange) {
    // Has to be in place before the first Qt::LocalTime date is built, since those are read in the
    // process's time zone.
    const test::InZone berlin("Europe/Berlin");
    // 29 March 2026 has 23 hours in Berlin: from 23:30 on the 28th to 23:30
    // on the 29th is 22 hours, yet the next calendar day.
    const QDateTime now(QDate(2026, 3, 28), QTime(23, 30), Qt::LocalTime);
    const LocaleFormat english(Translations(QStringLiteral("en"), Translations::readFlatTable(QStringLiteral("en"), QString())));
    const LocaleFormat turkish(Translations(QStringLiteral("tr"), Translations::readFlatTable(QStringLiteral("tr"), QString())));
    // The start is handed over in UTC, so the label has to turn it back into local time before it
    // compares days. 00:05 on 30 March in Berlin is 22:05 UTC on the 29th, which would read as
    // tomorrow if the UTC day were used.
    const auto label = [&](const QDateTime &start, const LocaleFormat &format) {
        return searchWhenLabel(start.toUTC(), now, format);
    };
    EXPECT_EQ(label(QDateTime(QDate(2026, 3, 28), QTime(23, 50), Qt::LocalTime), english), "Today 23:50");
    EXPECT_EQ(label(QDateTime(QDate(2026, 3, 29), QTime(23, 30), Qt::LocalTime), english), "Tomorrow 23:30");
    // Other days by the day and the month's name in the user's language.
    EXPECT_EQ(label(QDateTime(QDate(2026, 3, 30), QTime(0, 5), Qt::LocalTime), english), "30 Mar 00:05");
    EXPECT_EQ(label(QDateTime(QDate(2026, 4, 2), QTime(0, 5), Qt::LocalTime), turkish), "2 Nis 00:05");
    EXPECT_EQ(label(QDateTime(QDate(2026, 3, 29), QTime(9, 0), Qt::LocalTime), turkish), "Yarın 09:00");
}

// A channel has many programmes; every hit among them names the channel and
// plays it, found by its guide id or by its own id.
TEST(SearchGuideHits, EveryProgrammeOfAChannelCarriesIt) {
    const qint64 now = 1'700'000'000'000;
    const MediaItem byGuideId = item("10", "UK: News One", MediaKind::Live, {}, {}, "news.tv");
    const MediaItem byOwnId = item("7", "Sport 7", MediaKind::Live);
    EpgGuideBuilder builder(QStringLiteral("s"));
    // Gives each channel one programme that is on now and one that starts in an hour, both with
    // the same title. Two channels with two programmes make the four hits expected below, so an
    // equal title alone must not merge programmes at different times.
    for (const char *channel : {"news.tv", "7"}) {
        builder.add(EpgProgram(QString::fromLatin1(channel), QStringLiteral("Evening news"), QString(), now - 60'000,
                               now + 60'000));
        builder.add(EpgProgram(QString::fromLatin1(channel), QStringLiteral("Evening news"), QString(), now + 3'600'000,
                               now + 3'660'000));
    }
    const EpgSnapshot guide = EpgSnapshot::fromGuides({builder.finish()});
    const MediaItemList items{item("1", "Evening Movie"), byGuideId, byOwnId};

    const SearchViewModel::Outcome outcome = SearchViewModel::compute(items, {}, {}, guide, true, SearchFilters{},
                                                                      QStringLiteral("evening news"), now, nullptr);
    ASSERT_EQ(outcome.hits.size(), 4);
    QMap<QString, QStringList> channelsOf; // guide channel -> the channel of each of its hits
    for (const SearchGuideHit &hit : outcome.hits)
        channelsOf[hit.hit.channelId].append(hit.channel.isNull() ? QStringLiteral("(none)") : hit.channel.name());
    EXPECT_EQ(channelsOf.value("news.tv"), QStringList({"UK: News One", "UK: News One"}));
    EXPECT_EQ(channelsOf.value("7"), QStringList({"Sport 7", "Sport 7"}));
}

// A programme the guide files under a second channel that no catalogue
// channel has shows once, under the catalogue's channel; one that only such a
// channel carries shows once, without a channel to play.
TEST(SearchGuideHits, AProgrammeOfAChannelOutsideTheCatalogueShowsOnce) {
    const qint64 now = 1'700'000'000'000;
    const MediaItem news = item("10", "UK: News One", MediaKind::Live, {}, {}, "news.tv");
    EpgGuideBuilder builder(QStringLiteral("s"));
    // Three guide channels carry the same programme at the same time and only "news.tv" belongs to
    // a catalogue item; the two radio channels belong to none. Five programmes go in and two hits
    // come out.
    for (const char *channel : {"news.tv", "news.hd.tv", "news.hd2.tv"})
        builder.add(EpgProgram(QString::fromLatin1(channel), QStringLiteral("Evening news"), QString(), now - 60'000,
                               now + 60'000));
    for (const char *channel : {"radio.one", "radio.one.backup"})
        builder.add(EpgProgram(QString::fromLatin1(channel), QStringLiteral("Evening news on radio"), QString(),
                               now - 60'000, now + 60'000));
    const EpgSnapshot guide = EpgSnapshot::fromGuides({builder.finish()});

    const SearchViewModel::Outcome outcome = SearchViewModel::compute({news}, {}, {}, guide, true, SearchFilters{},
                                                                      QStringLiteral("evening news"), now, nullptr);
    QStringList shown; // title: channel
    for (const SearchGuideHit &hit : outcome.hits)
        shown.append(hit.hit.program.title() + QStringLiteral(": ") +
                     (hit.channel.isNull() ? QStringLiteral("(none)") : hit.channel.name()));
    // Sorted because the order of the hits is not under test. The radio title comes first, as the
    // space after "news" sorts before the colon.
    shown.sort();
    EXPECT_EQ(shown, QStringList({"Evening news on radio: (none)", "Evening news: UK: News One"}));

    // In the list the lone one names its guide channel and has nothing to play.
    SearchHitsModel model;
    model.setHits(outcome.hits, QDateTime::fromMSecsSinceEpoch(now));
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const bool lone = model.data(index, SearchHitsModel::TitleRole).toString().endsWith(QStringLiteral("radio"));
        EXPECT_EQ(model.data(index, SearchHitsModel::PlayableRole).toBool(), !lone);
        if (lone) {
            // Only the start is compared: either of the two radio channels may be the one that was
            // kept.
            EXPECT_TRUE(model.data(index, SearchHitsModel::ChannelRole).toString().startsWith(QStringLiteral("radio.one")));
        }
    }
}

// Swaps the scope's scheduler for a manual one, so the debounce runs out only when a test advances
// the time and no test has to wait for it.
class SearchPageTest : public morvet::test::AppScopeTest {
protected:
    void SetUp() override {
        AppScopeTest::SetUp();
        auto scheduler = std::make_unique<ManualScheduler>(1'000'000);
        m_scheduler = scheduler.get();
        AppScope::current().override<Scheduler>(std::move(scheduler));
    }
    // Not owned: the scope has the scheduler, and the pointer is good only while that scope keeps
    // it.
    ManualScheduler *m_scheduler = nullptr;
};

TEST_F(SearchPageTest, DebounceStartViewTapsAndGuideHits) {
    int builds = 0;
    const MediaItem news = item("10", "UK: News One", MediaKind::Live, {}, {}, "news.tv");
    const MediaItemList list{item("1", "Night Movie"), item("2", "Night Series", MediaKind::Series), news};
    auto catalogue = std::make_shared<AsyncProvider<MediaItemList>>([&]() -> QCoro::Task<MediaItemList> {
        ++builds;
        co_return list;
    });
    const qint64 now = m_scheduler->clock().nowMs();
    EpgGuideBuilder builder(QStringLiteral("s"));
    builder.add(EpgProgram(QStringLiteral("news.tv"), QStringLiteral("Night  news"), QString(), now - 60'000, now + 60'000));
    builder.add(EpgProgram(QStringLiteral("gone.tv"), QStringLiteral("Night talk"), QString(), now + 120'000, now + 180'000));
    AsyncProvider<EpgSnapshot> guide(AsyncProvider<EpgSnapshot>::Held{EpgSnapshot::fromGuides({builder.finish()})});
    SearchViewModel::Sources sources{catalogue, nullptr, &guide, {}};
    ManualClock navClock(1'000'000);
    NavThrottle throttle(navClock);
    Router router(throttle);
    // Declared after the guide and the router, to which it is given plain pointers, so it is
    // destroyed before them.
    SearchViewModel vm(sources);
    vm.setRouter(&router);

    vm.setText(QStringLiteral("n"));
    m_scheduler->advance(SearchViewModel::kDebounceMs);
    EXPECT_FALSE(vm.started());
    EXPECT_EQ(builds, 0); // one character reads nothing

    vm.setText(QStringLiteral("ni"));
    m_scheduler->advance(200);
    // The new text restarts the wait. Had "ni" kept its own, it would have run out during the next
    // advance, as 200 + kDebounceMs - 1 is past kDebounceMs, and the query would no longer be "n".
    vm.setText(QStringLiteral("night"));
    m_scheduler->advance(SearchViewModel::kDebounceMs - 1);
    EXPECT_EQ(vm.query(), "n");
    m_scheduler->advance(1);
    EXPECT_EQ(vm.query(), "night");
    ASSERT_TRUE(morvet::test::waitUntil([&] { return vm.results()->count() == 2; }));
    EXPECT_EQ(builds, 1);

    // The guide hits: the channel found by its guide id, or only its id.
    SearchHitsModel &hits = *vm.hits();
    ASSERT_EQ(hits.rowCount(), 2);
    // The two spaces in the guide's title are shown as one.
    EXPECT_EQ(hits.data(hits.index(0), SearchHitsModel::TitleRole).toString(), "Night news");
    EXPECT_EQ(hits.data(hits.index(0), SearchHitsModel::ChannelRole).toString(), "News One");
    EXPECT_TRUE(hits.data(hits.index(0), SearchHitsModel::LiveRole).toBool());
    EXPECT_EQ(hits.data(hits.index(1), SearchHitsModel::ChannelRole).toString(), "gone.tv");
    vm.openHit(1); // no channel: nothing
    EXPECT_EQ(router.stack().size(), 1);
    vm.openHit(0);
    ASSERT_EQ(router.stack().size(), 2);
    EXPECT_EQ(router.stack().last().location, "/player");
    EXPECT_EQ(router.stack().last().extra.value<PlayerLocation>().item, news);
    EXPECT_TRUE(router.stack().last().extra.value<PlayerLocation>().isLive);

    // The throttle reads this clock, and without the step the tap would come at the same instant
    // as the one before, where it may be dropped.
    navClock.advanceMs(400);
    vm.activate(0);
    EXPECT_EQ(router.stack().last().location, "/movie/s/1");
    navClock.advanceMs(400);
    vm.activate(1);
    EXPECT_EQ(router.stack().last().location, "/series/s/2");

    // The filter takes effect without any advance of the scheduler, unlike typed text. The news
    // channel is live, but its name does not match "night".
    vm.setKindFilter(QStringLiteral("live"));
    EXPECT_EQ(vm.results()->count(), 0);
    EXPECT_FALSE(vm.noMatch()); // the guide hits are still there
    vm.stepRating();
    EXPECT_EQ(vm.ratingLabel(), QString::fromUtf8("⭐ 7.0+"));
    // "19x5" is no year, so the lower end stays open and is shown as "...", while the upper one is
    // still applied.
    vm.applyYears(QStringLiteral("19x5"), QStringLiteral("2001"));
    EXPECT_EQ(vm.yearLabel(), morvet::tr(QStringLiteral("search.year")) + ": ... - 2001");
    vm.clearYears();
    EXPECT_FALSE(vm.yearSelected());

    // Clearing empties the query at once, with no debounce to wait for.
    vm.clear();
    EXPECT_EQ(vm.query(), "");
    EXPECT_FALSE(vm.started());
}
