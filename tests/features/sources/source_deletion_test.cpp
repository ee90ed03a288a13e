// A source deleted while something of it is under way (its first load, a
// refresh, the refresh of every source, a guide fetch) stays deleted: what
// arrives afterwards writes nothing, the catalogue in memory does not take it
// back, and no table keeps a row of it.
#include "features/epg/epg_providers.h"
#include "features/epg/epg_service.h"
#include "features/sources/source_providers.h"
#include "features/sources/source_repository.h"

#include "support/fake_xtream_panel.h"
#include "support/library_fixture.h"
#include "support/source_rows.h"

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

using Fault = test::FakeXtreamPanel::Fault;

class SourceDeletion : public morvet::test::LibraryTest {
protected:
    static constexpr int kSlowMs = 400;

    static void slow(test::FakeXtreamPanel &panel, const QString &action = QString()) {
        panel.setSlowDelayMs(kSlowMs);
        panel.setFault(Fault::Slow, action);
    }
    static int guideRequests(test::FakeXtreamPanel &panel) {
        int count = 0;
        for (const test::TestRequest &request : panel.server().requests())
            count += request.path == u"/xmltv.php" ? 1 : 0;
        return count;
    }

    // Nothing of the source is left: no row in any table, no item in the
    // catalogue in memory, nothing told about it on the source screens.
    void expectGone(const QString &id) {
        test::drainEvents();
        int tables = 0;
        EXPECT_EQ(test::rowsOfSource(db(), id, &tables), QStringList());
        EXPECT_GE(tables, 9);
        const CatalogueSnapshotPtr snapshot = await(sourceRepository().catalogue().snapshot());
        ASSERT_TRUE(snapshot);
        for (const MediaItem &item : snapshot->items)
            ASSERT_NE(item.sourceId(), id) << item.id().toStdString();
        SourceLoads &loads = sourcesProvider().loads();
        EXPECT_FALSE(loads.isLoading(id));
        EXPECT_FALSE(loads.failure(id));
        EXPECT_FALSE(loads.isAdding(id));
        EXPECT_TRUE(loads.takeUnreported().isEmpty());
        const QList<IptvSourcePtr> listed = await(sourcesProvider().future());
        for (const IptvSourcePtr &source : listed)
            EXPECT_NE(source->id(), id);
    }

    static std::shared_ptr<XtreamSource> sourceOf(test::FakeXtreamPanel &panel, const QString &id) {
        return std::make_shared<XtreamSource>(panel.source(id));
    }
};

TEST_F(SourceDeletion, DeletedWhileItsFirstLoadRuns) {
    test::FakeXtreamPanel panel;
    slow(panel, QStringLiteral("get_series"));
    SourcesNotifier &sources = sourcesProvider();
    await(sources.future());
    QCoro::Task<> adding = sources.addSource(sourceOf(panel, QStringLiteral("p")));
    ASSERT_TRUE(waitUntil([&] { return panel.requestCount(QStringLiteral("get_series")) == 1; }));
    await(sources.removeSource(QStringLiteral("p")));
    await(std::move(adding));
    expectGone(QStringLiteral("p"));
}

TEST_F(SourceDeletion, DeletedWhileARefreshRuns) {
    test::FakeXtreamPanel panel;
    const auto source = sourceOf(panel, QStringLiteral("p"));
    SourcesNotifier &sources = sourcesProvider();
    await(sources.addSource(source));
    ASSERT_FALSE(test::rowsOfSource(db(), QStringLiteral("p")).isEmpty());
    slow(panel, QStringLiteral("get_series"));
    const int asked = panel.requestCount(QStringLiteral("get_series"));
    QCoro::Task<> refreshing = sources.refreshSource(source);
    ASSERT_TRUE(waitUntil([&] { return panel.requestCount(QStringLiteral("get_series")) > asked; }));
    await(sources.removeSource(QStringLiteral("p")));
    EXPECT_NO_THROW(await(std::move(refreshing))); // nothing to tell of a deleted source
    expectGone(QStringLiteral("p"));
}

TEST_F(SourceDeletion, DeletedWhileTheRefreshOfEverySourceRuns) {
    // The start-up refresh: each source is looked up again before its turn,
    // so one deleted while another loads is not loaded at all.
    test::FakeXtreamPanel first, second;
    SourcesNotifier &sources = sourcesProvider();
    await(sources.addSource(sourceOf(first, QStringLiteral("a"))));
    await(sources.addSource(sourceOf(second, QStringLiteral("b"))));
    slow(first);
    slow(second);
    const int secondAsked = second.requestCount();
    const int firstAsked = first.requestCount();
    QCoro::Task<> refreshing = sources.refreshAll();
    ASSERT_TRUE(waitUntil([&] { return first.requestCount() > firstAsked; }));
    await(sources.removeSource(QStringLiteral("b")));
    // The first source goes too, in the middle of its own load.
    await(sources.removeSource(QStringLiteral("a")));
    await(std::move(refreshing));
    EXPECT_EQ(second.requestCount(), secondAsked) << "a deleted source was loaded again";
    expectGone(QStringLiteral("a"));
    expectGone(QStringLiteral("b"));
}

TEST_F(SourceDeletion, DeletedWhileItsGuideIsFetchedAndWithItsStoredGuide) {
    test::FakeXtreamPanel panel;
    const auto source = sourceOf(panel, QStringLiteral("p"));
    SourcesNotifier &sources = sourcesProvider();
    await(sources.addSource(source));
    EpgService &guides = epgService();
    const EpgFetch stored = await(guides.fetchFor(source));
    ASSERT_EQ(stored.outcome, EpgFetch::Outcome::Replaced);
    ASSERT_TRUE(test::rowsOfSource(db(), QStringLiteral("p")).join(' ').contains(QLatin1String("epg_programs")));

    slow(panel, QStringLiteral("xmltv"));
    const int asked = guideRequests(panel);
    QCoro::Task<EpgFetch> fetching = guides.fetchFor(source);
    ASSERT_TRUE(waitUntil([&] { return guideRequests(panel) > asked; }));
    await(sources.removeSource(QStringLiteral("p")));
    EXPECT_THROW(await(std::move(fetching)), SourceGoneError);
    expectGone(QStringLiteral("p"));
}

TEST_F(SourceDeletion, ADetailThatArrivesAfterItsSourceWentIsNotKept) {
    test::FakeXtreamPanel panel;
    SourcesNotifier &sources = sourcesProvider();
    await(sources.addSource(sourceOf(panel, QStringLiteral("p"))));
    const std::optional<MediaItem> movie = await(sourceRepository().cachedItem(QStringLiteral("p|201")));
    ASSERT_TRUE(movie);
    await(sources.removeSource(QStringLiteral("p")));
    EXPECT_THROW(await(sourceRepository().putDetail(*movie, MediaDetail())), SourceGoneError);
    expectGone(QStringLiteral("p"));
}

} // namespace
