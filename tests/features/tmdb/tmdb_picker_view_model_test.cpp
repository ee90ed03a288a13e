/*
 * Drives the sheet in which a user picks the TMDB title for a library item, from the first search
 * to the stored match. A view model searches a local fake TMDB, orders the hits and, on a choice,
 * saves the match, fetches the detail and merges it into the cached one. Time is under the test's
 * control through a manual scheduler, so the typing pause is exact. Searches and fetches still
 * finish asynchronously, which is why tests call settle() or drainEvents() before they look at the
 * results.
 */
#include "features/tmdb/tmdb_picker_view_model.h"

#include "core/config/app_paths.h"
#include "core/l10n/locale_notifier.h"
#include "core/platform/secret_store.h"
#include "core/state/scheduler.h"
#include "features/sources/source_providers.h"
#include "features/tmdb/tmdb_providers.h"

#include "support/fake_tmdb.h"
#include "support/fake_xtream_panel.h"
#include "support/library_fixture.h"
#include "tmdb_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::drainEvents;
using morvet::test::FakeTmdb;
using morvet::test::waitUntil;

namespace {

// Used both for the fake server and for the secret store; the two must agree for requests to be
// accepted.
const QString kKey = QStringLiteral("tmdb-k3y-picker");

TmdbSearchHit hit(qint64 id, const QString &title, bool isMovie) {
    TmdbSearchHit h;
    h.id = id;
    h.title = title;
    h.isMovie = isMovie;
    return h;
}

// Lets a test compare the order of a whole hit list in one expectation.
QStringList titles(const QList<TmdbSearchHit> &hits) {
    QStringList out;
    for (const TmdbSearchHit &h : hits)
        out.append(h.title);
    return out;
}

// A search that answers once its gate opens.
QCoro::Task<QList<TmdbSearchHit>> gatedSearch(QFuture<void> gate, QList<TmdbSearchHit> answer) {
    // Both parameters are taken by value because the coroutine is suspended here after its caller
    // has returned; references could dangle by the time the gate opens.
    co_await gate;
    co_return answer;
}

// Each test gets the library fixture's database and secrets, a fake TMDB with four hits and a
// scheduler that moves only when told. addHeat() adds a real library item for tests that store a
// choice; the others need only the search.
class TmdbPickerTest : public morvet::test::LibraryTest {
protected:
    TmdbPickerTest() : tmdb(kKey) {}

    void SetUp() override {
        LibraryTest::SetUp();
        // A failed ASSERT in the base SetUp() returns from that function alone, so this one has to
        // stop by itself.
        if (HasFatalFailure())
            return;
        auto scheduler = std::make_unique<ManualScheduler>();
        // The scope takes ownership below. The raw pointer is kept for advance() and is valid
        // until TearDown() resets the scope.
        m_scheduler = scheduler.get();
        AppScope::current().override<Scheduler>(std::move(scheduler));
        // Settings and key are in place before a test creates a view model, so its first request
        // already goes to the fake with the right language.
        QJsonObject settings{{"locale", "en"}, {"tmdb_api_base", tmdb.baseUrl()}, {"tmdb_image_base", tmdb.baseUrl()}};
        writeFile(AppPaths::userSettingsFile(), QJsonDocument(settings).toJson());
        await(secrets().write(QStringLiteral("tmdb_api_key"), kKey));
        // Series and movies alternate here. For a movie the expected order is therefore 949, 950,
        // 77, 78, and for a series 77, 78, 949, 950.
        tmdb.setReply("/3/search/multi", R"({"results":[
            {"id":77,"media_type":"tv","name":"Heat","first_air_date":"2004-01-01"},
            {"id":949,"media_type":"movie","title":"Heat","release_date":"1995-12-15","vote_average":7.9},
            {"id":78,"media_type":"tv","name":"Heatwave"},
            {"id":950,"media_type":"movie","title":"Heat Wave"}]})");
    }
    void TearDown() override {
        // The scope goes first: its providers may still refer to the panel and to the base
        // fixture, which are taken down after it.
        AppScope::resetForTesting();
        m_panel.reset();
        LibraryTest::TearDown();
    }

    // One panel movie "p|1000" named Heat, with a cached detail from the
    // panel.
    void addHeat() {
        m_panel = std::make_unique<test::FakeXtreamPanel>();
        // The live and series lists are set to empty, so the library holds the one movie and
        // first() in the tests is unambiguous.
        m_panel->setList("get_live_streams", {});
        m_panel->setList("get_series", {});
        m_panel->setList("get_vod_streams", QJsonArray{QJsonObject{{"num", 1},
                                                                   {"name", "Heat (1995)"},
                                                                   {"stream_id", 1000},
                                                                   {"category_id", "10"},
                                                                   {"container_extension", "mp4"}}});
        await(sourcesProvider().addSource(std::make_shared<XtreamSource>(m_panel->source("p"))));
        const std::optional<MediaItem> item = await(mediaItemByIdProvider("p|1000")->future());
        // ASSERT_TRUE leaves only addHeat(); a test that calls it goes on with the failure
        // recorded.
        ASSERT_TRUE(item);
        MediaDetail panel;
        // TMDB gives no running time, so this value shows later whether a merge kept the panel's
        // part.
        panel.runtimeSeconds = 6'120;
        panel.plot = QStringLiteral("The panel's plot.");
        panel.genres = {QStringLiteral("Crime")};
        await(sourceRepository().putDetail(*item, panel));
    }

    // A sheet for the movie "p|1000", opened.
    std::unique_ptr<TmdbPickerViewModel> open(const QString &title = QStringLiteral("Heat (1995)"), bool isMovie = true) {
        auto vm = std::make_unique<TmdbPickerViewModel>();
        vm->setSourceId("p");
        vm->setContentId("p|1000");
        vm->setTitle(title);
        vm->setIsMovie(isMovie);
        // The search language is derived from the locale, so the locale is loaded before start()
        // sends the first search.
        await(localeProvider().future());
        vm->start();
        return vm;
    }

    // Waits for the search and for a running choice or removal alike. On a timeout the failure is
    // recorded, but the calling test continues.
    void settle(TmdbPickerViewModel &vm) {
        ASSERT_TRUE(waitUntil([&] { return !vm.loading() && !vm.busy(); }));
    }

    FakeTmdb tmdb;
    ManualScheduler *m_scheduler = nullptr;
    std::unique_ptr<test::FakeXtreamPanel> m_panel;
};

TEST(TmdbPickerRules, LanguageTagTable) {
    // A bare code is doubled, as in "de" to "de-DE", even where no such region exists ("en-EN"). A
    // code with a region stays as it is, except that Turkish ends up as "tr-TR" whatever its
    // region.
    const std::pair<const char *, const char *> cases[] = {
        {"en", "en-EN"}, {"de", "de-DE"}, {"ar", "ar-AR"}, {"tr", "tr-TR"}, {"tr-CY", "tr-TR"}, {"pt-BR", "pt-BR"},
    };
    for (const auto &[code, tag] : cases)
        EXPECT_EQ(tmdbPickerLanguage(QString::fromLatin1(code)), QString::fromLatin1(tag)) << code;
}

TEST(TmdbPickerRules, OwnKindFirstInTmdbOrder) {
    // The ids alternate between kinds, so the expected lists also show that each group keeps its
    // incoming order: S1, M1, S2, M2 becomes M1, M2, S1, S2 for a movie.
    const QList<TmdbSearchHit> hits{hit(1, "S1", false), hit(2, "M1", true), hit(3, "S2", false), hit(4, "M2", true)};
    EXPECT_EQ(titles(ownKindFirst(hits, true)), QStringList({"M1", "M2", "S1", "S2"}));
    EXPECT_EQ(titles(ownKindFirst(hits, false)), QStringList({"S1", "S2", "M1", "M2"}));
}

TEST_F(TmdbPickerTest, HitRows) {
    // Turkish: the badges read as they did ("FİLM" with the dotted capital).
    await(localeProvider().setLocale(QStringLiteral("tr")));
    // With an empty title the original one takes its place as the row's title. No vote is set,
    // which leaves that column empty.
    TmdbSearchHit untitled = hit(1, "", false);
    untitled.originalTitle = QStringLiteral("Kara Sevda");
    untitled.year = 2015;
    const TmdbRowModel::Row a = hitRow(untitled);
    EXPECT_EQ(a.title, "Kara Sevda");
    EXPECT_EQ(a.detail, "Kara Sevda"); // the original title again in italics
    EXPECT_EQ(a.badge, "DİZİ");
    EXPECT_EQ(a.year, "2015");
    EXPECT_EQ(a.vote, "");
    EXPECT_TRUE(a.pickable);

    TmdbSearchHit sameName = hit(2, "Heat", true);
    sameName.originalTitle = QStringLiteral("HEAT");
    // Rounded to one decimal and written with the Turkish decimal comma: 7.86 becomes "7,9".
    sameName.voteAverage = 7.86;
    const TmdbRowModel::Row b = hitRow(sameName);
    EXPECT_EQ(b.detail, ""); // differs only in case
    EXPECT_EQ(b.badge, "FİLM");
    EXPECT_EQ(b.vote, "7,9");

    TmdbSearchHit noId = hit(0, "Lost", true);
    // Without an id there is nothing to store as a match, so the row is shown but cannot be
    // picked. A vote of 0 is left blank like a missing one.
    noId.id.reset();
    noId.voteAverage = 0;
    EXPECT_FALSE(hitRow(noId).pickable);
    EXPECT_EQ(hitRow(noId).vote, "");
}

TEST_F(TmdbPickerTest, OpensWithTheCleanedTitleAndListsOwnKindFirst) {
    auto vm = open();
    EXPECT_EQ(vm->query(), "Heat");
    // Checked before any event is processed: start() must set the loading state at once, or
    // settle() could return before the search had begun.
    EXPECT_TRUE(vm->loading());
    settle(*vm);
    EXPECT_EQ(tmdb.trail(), QStringList({"/3/search/multi?query=Heat&language=en-EN"}));
    EXPECT_EQ(titles(vm->hitList()), QStringList({"Heat", "Heat Wave", "Heat", "Heatwave"}));
    EXPECT_TRUE(vm->hitList().at(0).isMovie);
    EXPECT_EQ(vm->hits()->count(), 4);

    // A title that cleaning reduces to nothing is searched as it stands.
    tmdb.clearRequests();
    // Cleaning removes a year, and here the year is the whole title. Opened as a series, the sheet
    // also lists a series first.
    auto bare = open(QStringLiteral("2019"), false);
    settle(*bare);
    EXPECT_EQ(bare->query(), "2019");
    EXPECT_EQ(tmdb.trail(), QStringList({"/3/search/multi?query=2019&language=en-EN"}));
    EXPECT_FALSE(bare->hitList().at(0).isMovie);
}

TEST_F(TmdbPickerTest, KeystrokesAreDebouncedAndEnterSendsOneSearch) {
    auto vm = open();
    settle(*vm);
    tmdb.clearRequests();

    vm->edit("D");
    vm->edit("Da");
    // One millisecond short of the pause. The next keystroke restarts it, so after two such steps
    // nearly twice the pause has passed without a search.
    m_scheduler->advance(TmdbPickerViewModel::kDebounceMs - 1);
    vm->edit("Dar");
    m_scheduler->advance(TmdbPickerViewModel::kDebounceMs - 1);
    // Gives a request sent too early the chance to arrive, without which a count of 0 would prove
    // little.
    drainEvents();
    EXPECT_EQ(tmdb.requestCount(), 0);
    // Completes the pause since "Dar"; "D" and "Da" are never searched.
    m_scheduler->advance(1);
    settle(*vm);
    EXPECT_EQ(tmdb.trail(), QStringList({"/3/search/multi?query=Dar&language=en-EN"}));

    // Enter while the timer runs: one search, not a second one later.
    tmdb.clearRequests();
    vm->edit("Dark ");
    vm->submit();
    settle(*vm);
    // Runs past the moment the keystroke's timer would have fired. A timer left alive by submit()
    // would add a second request here.
    m_scheduler->advance(TmdbPickerViewModel::kDebounceMs);
    settle(*vm);
    EXPECT_EQ(tmdb.trail(), QStringList({"/3/search/multi?query=Dark&language=en-EN"}));

    // An emptied field empties the list after the pause, without a request.
    tmdb.clearRequests();
    vm->edit("  ");
    // The old hits stay visible until the pause is over, so clearing the field to type something
    // new does not make the list flicker.
    EXPECT_EQ(vm->hits()->count(), 4);
    m_scheduler->advance(TmdbPickerViewModel::kDebounceMs);
    settle(*vm);
    EXPECT_EQ(vm->hits()->count(), 0);
    EXPECT_EQ(tmdb.requestCount(), 0);
}

TEST_F(TmdbPickerTest, AReplyToAnOlderSearchIsDropped) {
    // The gates and the counter are declared before the view model, so they outlive it and the
    // search function that refers to them.
    Completion first;
    Completion second;
    int calls = 0;
    auto vm = std::make_unique<TmdbPickerViewModel>();
    vm->setTitle("Old");
    vm->setSearch([&](QString, QString text) {
        ++calls;
        return calls == 1 ? gatedSearch(first.future(), {hit(1, "Old " + text, true)})
                          : gatedSearch(second.future(), {hit(2, "New " + text, true)});
    });
    // start() makes the first call with "Old"; the edit and the elapsed pause make the second with
    // "Newer" while the first still waits.
    vm->start();
    vm->edit("Newer");
    m_scheduler->advance(TmdbPickerViewModel::kDebounceMs);
    ASSERT_EQ(calls, 2);
    // The newer search answers first. When the older one answers afterwards, its hit must not
    // replace the list.
    second.finish();
    ASSERT_TRUE(waitUntil([&] { return !vm->loading(); }));
    first.finish();
    // Lets the late reply reach the view model; otherwise the check would pass before the reply
    // had a chance to do harm.
    drainEvents();
    EXPECT_EQ(titles(vm->hitList()), QStringList({"New Newer"}));
}

TEST_F(TmdbPickerTest, PickStoresTheHitsKindAndKeepsThePanelsRunningTime) {
    addHeat();
    tmdb.setReply("/3/tv/77", R"({"id":77,"name":"Heat","overview":"A TMDB series.","genres":[{"name":"Drama"}],
                                  "poster_path":"/heat.jpg"})");
    auto vm = open();
    settle(*vm);
    QSignalSpy finished(vm.get(), &TmdbPickerViewModel::finished);
    const int series = 2; // the first series hit, after the two movies
    // The order is movies 949 and 950, then series 77 and 78, so index 2 must be 77. If the
    // ordering changes, this fails before a wrong title is picked.
    ASSERT_EQ(vm->hitList().at(series).id, 77);
    tmdb.clearRequests();

    await(vm->choose(series));

    const TmdbMatches *matches = tmdbOverridesProvider().current();
    ASSERT_TRUE(matches);
    // The item is a movie but the chosen hit is a series, so false is stored. The fetch goes to
    // /3/tv for the same reason.
    EXPECT_EQ(matches->value("p|1000"), (TmdbMatch{77, false}));
    EXPECT_EQ(tmdb.trail(), QStringList({"/3/tv/77?language=en-EN"}));
    const std::optional<MediaDetail> cached = await(sourceRepository().cachedDetail("p|1000"));
    ASSERT_TRUE(cached);
    // Plot and genres now come from TMDB, while the running time, which TMDB did not supply,
    // survives from the panel's detail.
    EXPECT_EQ(cached->runtimeSeconds, 6'120);
    EXPECT_EQ(cached->plot, "A TMDB series.");
    EXPECT_EQ(cached->genres, QStringList({"Drama"}));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(vm->hasOverride());
    // The library lists follow the new detail's artwork.
    ASSERT_TRUE(waitUntil([] {
        const AsyncValue<MediaItemList> &state = libraryItemsProvider()->state();
        return state.hasData() && !state.valueOrNull()->isEmpty() &&
               state.valueOrNull()->first().logoUrl().endsWith("/heat.jpg");
    }));
}

TEST_F(TmdbPickerTest, AFailedDetailFetchStillSavesTheMatch) {
    addHeat();
    // Only the detail path fails; the search still works, so the first hit, movie 949, can be
    // chosen.
    tmdb.setFault(FakeTmdb::Fault::ServerError, "/3/movie/949");
    auto vm = open();
    settle(*vm);
    QSignalSpy finished(vm.get(), &TmdbPickerViewModel::finished);
    await(vm->choose(0));
    EXPECT_EQ(tmdbOverridesProvider().current()->value("p|1000"), (TmdbMatch{949, true}));
    // No merge took place, so the cached detail is exactly the panel's. The sheet still finishes,
    // because the match itself was stored.
    EXPECT_EQ(await(sourceRepository().cachedDetail("p|1000"))->plot, "The panel's plot.");
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(TmdbPickerTest, ClearDeletesTheCachedDetailAndTheMatch) {
    addHeat();
    await(tmdbOverridesProvider().future());
    await(tmdbOverridesProvider().save("p|1000", true, "p", 949));
    auto vm = open();
    settle(*vm);
    EXPECT_TRUE(vm->hasOverride());
    QSignalSpy finished(vm.get(), &TmdbPickerViewModel::finished);

    await(vm->removeMatch());

    EXPECT_FALSE(tmdbOverridesProvider().current()->contains("p|1000"));
    // The whole cached detail is deleted, the panel's values included, not just the part that a
    // match could have added.
    EXPECT_FALSE(await(sourceRepository().cachedDetail("p|1000")));
    EXPECT_FALSE(vm->hasOverride());
    EXPECT_EQ(finished.count(), 1);

    // A dismissed sheet neither searches nor closes itself.
    vm->dismiss();
    vm->edit("Other");
    m_scheduler->advance(TmdbPickerViewModel::kDebounceMs);
    drainEvents();
    // The edit is ignored altogether: the query still holds the cleaned title from opening.
    EXPECT_EQ(vm->query(), "Heat");
}

} // namespace
