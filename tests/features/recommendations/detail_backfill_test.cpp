#include "features/recommendations/recommendation_providers.h"

#include "core/state/scheduler.h"
#include "core/utils/heap_trim.h"
#include "features/sources/source_providers.h"

#include "support/fake_xtream_panel.h"
#include "support/library_fixture.h"
#include "support/test_http_server.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

const QDateTime kT0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

QJsonArray movies(int count, int firstId = 1000) {
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"num", i + 1},
                                {"name", QStringLiteral("Movie %1").arg(i)},
                                {"stream_id", firstId + i},
                                {"category_id", "10"},
                                {"container_extension", "mp4"}});
    return list;
}

class DetailBackfillTest : public morvet::test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        auto scheduler = std::make_unique<ManualScheduler>();
        m_scheduler = scheduler.get();
        AppScope::current().override<Scheduler>(std::move(scheduler));
        // The heap's trim arms a timer after each load and each related
        // rebuild, whenever those end; on a clock of its own, the pending
        // timers of the scheduler are the backfill's pauses alone.
        AppScope::current().override<HeapTrim>(std::make_unique<HeapTrim>(m_trimScheduler));
        m_panel = std::make_unique<test::FakeXtreamPanel>();
        m_panel->setList("get_live_streams", {});
        m_panel->setList("get_series", {});
        m_panel->setVodInfoMaker([this](const QString &id) {
            ++m_asked;
            return QByteArray(R"({"info":{"genre":"Drama","cast":"Ann, Bo","plot":"Story )") + id.toUtf8() +
                   R"("}})";
        });
        m_files = std::make_unique<test::TestHttpServer>();
        m_files->setFallback([](const test::TestRequest &) {
            return test::TestResponse::text("#EXTM3U\n#EXTINF:-1 group-title=\"Films\",Local Film\n"
                                            "http://cdn.example/movie/local.mp4\n");
        });
    }
    void TearDown() override {
        AppScope::resetForTesting();
        m_panel.reset();
        m_files.reset();
        LibraryTest::TearDown();
    }

    void addPanel(int movieCount) {
        m_panel->setList("get_vod_streams", movies(movieCount));
        await(sourcesProvider().addSource(std::make_shared<XtreamSource>(m_panel->source("p"))));
    }
    void addPlaylist() {
        await(sourcesProvider().addSource(
            std::make_shared<M3uSource>("m", "List", kT0.addSecs(5), m_files->baseUrl() + "/list.m3u")));
    }
    int storedDetails() { return int(await(sourceRepository().allDetailsById()).size()); }

    // Runs the backfill to its end, letting each pause pass; gives the
    // number of pauses.
    int runToEnd(DetailBackfillController &backfill) {
        int pauses = 0;
        while (true) {
            EXPECT_TRUE(waitUntil([&] { return !backfill.isRunning() || m_scheduler->pendingCount() > 0; }, 20000));
            if (!backfill.isRunning())
                return pauses;
            ++pauses;
            m_scheduler->advance(DetailBackfillController::kPauseMs);
        }
    }

    ManualScheduler *m_scheduler = nullptr;
    ManualScheduler m_trimScheduler; // never advanced
    std::unique_ptr<test::FakeXtreamPanel> m_panel;
    std::unique_ptr<test::TestHttpServer> m_files;
    int m_asked = 0;
};

TEST_F(DetailBackfillTest, StoresEveryMissingDetailInBatchesOfTwelve) {
    addPanel(25);
    addPlaylist();
    DetailBackfillController &backfill = detailBackfill();
    AsyncProvider<DetailsById> &details = cachedDetailsMapProvider();
    details.state();
    ASSERT_TRUE(waitUntil([&] { return details.state().hasData(); }));
    int reloads = 0;
    QObject::connect(&details, &ProviderBase::changed, [&] {
        if (details.state().isLoading())
            ++reloads;
    });

    auto run = backfill.trigger();
    ASSERT_TRUE(backfill.isRunning());
    // A second trigger while it runs does nothing.
    await(backfill.trigger());
    EXPECT_EQ(runToEnd(backfill), 2);
    await(std::move(run));

    // After the 12th and the 24th detail, and once at the end.
    EXPECT_EQ(backfill.counter(), 3);
    EXPECT_EQ(reloads, 3);
    EXPECT_EQ(m_asked, 25);
    EXPECT_EQ(storedDetails(), 25);
    const std::optional<MediaDetail> one = await(sourceRepository().cachedDetail("p|1000"));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->genres, QStringList({"Drama"}));

    // A later run asks nothing more: the playlist's movie makes no request,
    // and with nothing stored the counter stays.
    m_asked = 0;
    await(backfill.trigger());
    EXPECT_FALSE(backfill.isRunning());
    EXPECT_EQ(m_asked, 0);
    EXPECT_EQ(backfill.counter(), 3);
    EXPECT_EQ(m_panel->requestCount("get_vod_info"), 25);
}

TEST_F(DetailBackfillTest, FeedsTheReadyIndexAndTheTagLists) {
    addPanel(3);
    AsyncProvider<RelatedService *> &index = relatedIndexProvider();
    ASSERT_TRUE(waitUntil([&] { return index.state().hasData(); }));
    std::shared_ptr<AsyncProvider<MediaItemList>> drama = tagBrowseProvider({"Drama", "genre", std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return drama->state().hasData(); }));
    EXPECT_TRUE(drama->state().valueOrNull()->isEmpty());

    DetailBackfillController &backfill = detailBackfill();
    await(backfill.trigger());
    EXPECT_EQ(backfill.counter(), 1);
    // The index had them at once; the tag list follows the counter.
    EXPECT_EQ(relatedService().byTag("Drama", "genre", *libraryItemsProvider()->state().valueOrNull(),
                                             std::nullopt)
                  .size(),
              3);
    ASSERT_TRUE(waitUntil([&] { return drama->state().hasData() && drama->state().valueOrNull()->size() == 3; }));
}

TEST_F(DetailBackfillTest, ASourceRemovedDuringTheRunIsNotAskedAgain) {
    addPanel(5);
    DetailBackfillController &backfill = detailBackfill();
    // The panel answers slowly; the source goes while the first answer is
    // on its way.
    m_panel->setFault(test::FakeXtreamPanel::Fault::Slow, "get_vod_info");
    m_panel->setSlowDelayMs(300);
    auto run = backfill.trigger();
    ASSERT_TRUE(waitUntil([&] { return m_panel->requestCount("get_vod_info") == 1; }));
    await(sourcesProvider().removeSource("p"));
    await(std::move(run));
    EXPECT_FALSE(backfill.isRunning());
    EXPECT_EQ(m_panel->requestCount("get_vod_info"), 1);
    EXPECT_EQ(storedDetails(), 0); // no detail row for a source that is gone
    EXPECT_EQ(backfill.counter(), 0);
}

TEST_F(DetailBackfillTest, AnAccountThePanelRefusesIsAskedOnce) {
    addPanel(4);
    // The password changed on the panel: it answers with "auth": 0.
    m_panel->setCredentials("alice", "other");
    DetailBackfillController &backfill = detailBackfill();
    await(backfill.trigger());
    EXPECT_EQ(m_panel->requestCount("get_vod_info"), 1);
    EXPECT_EQ(storedDetails(), 0);
    EXPECT_EQ(backfill.counter(), 0);
}

} // namespace
