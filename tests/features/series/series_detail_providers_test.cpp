/*
 * Drives the series detail providers against a fake Xtream panel and checks which of them writes
 * to the detail cache, how a missing item differs from a failed request, and how many requests
 * reach the panel. The fixture adds the panel as source "p" and loads the map of cached details
 * first, so that a later store shows up as a reload of that map. The tests then await a provider's
 * future and compare the outcome with the cached row and the panel's request count.
 */
#include "features/series/series_detail_providers.h"

#include "features/sources/source_providers.h"

#include "support/fake_xtream_panel.h"
#include "support/library_fixture.h"

#include <QPointer>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

class SeriesDetailProvidersTest : public morvet::test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // A failed assertion in the base's SetUp only returns from that function, so it has to be
        // checked for here.
        if (HasFatalFailure())
            return;
        await(sourcesProvider().addSource(std::make_shared<XtreamSource>(panel.source("p"))));
        AsyncProvider<DetailsById> &details = cachedDetailsMapProvider();
        details.state();
        ASSERT_TRUE(waitUntil([&] { return details.state().hasData(); }));
        // Connected once the map has its data, so its first load is not counted and the counter
        // shows later reloads only.
        QObject::connect(&details, &ProviderBase::changed, &details, [this, &details] {
            if (details.state().isLoading())
                ++reloads;
        });
    }

    static std::optional<SeriesDetail> valueOf(const SeriesDetailProviderPtr &provider) {
        return await(provider->future());
    }

    test::FakeXtreamPanel panel;
    int reloads = 0;
};

TEST_F(SeriesDetailProvidersTest, OnlyThePageStoresAndOnlyADetailThatNamesSomething) {
    // The public provider never writes.
    const std::optional<SeriesDetail> shown = valueOf(seriesDetailProvider({"p", "301"}));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->detail.genres, QStringList({"Crime", "Drama"}));
    // Checked before the page's provider runs, as that one will write this very row.
    EXPECT_FALSE(await(sourceRepository().cachedDetail("p|series:301")));

    // The page's provider stores a detail with cast, director or genre.
    const std::optional<SeriesDetail> page = valueOf(seriesPageDetailProvider({"p", "301"}));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->episodes.size(), shown->episodes.size());
    const std::optional<MediaDetail> stored = await(sourceRepository().cachedDetail("p|series:301"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->cast, QStringList({"A", "B"}));
    EXPECT_TRUE(waitUntil([&] { return reloads == 1; }));

    // One that names nobody and no genre is shown but not stored.
    const std::optional<SeriesDetail> bare = valueOf(seriesPageDetailProvider({"p", "302"}));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->item.id(), "p|series:302");
    EXPECT_FALSE(await(sourceRepository().cachedDetail("p|series:302")));
    EXPECT_EQ(reloads, 1);
}

TEST_F(SeriesDetailProvidersTest, MissingItemsYieldNoneAndAFailedPanelIsAnError) {
    EXPECT_FALSE(valueOf(seriesDetailProvider({"p", "999"})));
    EXPECT_FALSE(valueOf(seriesPageDetailProvider({"gone", "301"})));
    // Neither an unknown series nor an unknown source gets as far as asking the panel for a
    // detail.
    EXPECT_EQ(panel.requestCount("get_series_info"), 0);

    panel.setFault(test::FakeXtreamPanel::Fault::ServerError, "get_series_info");
    const SeriesDetailProviderPtr failing = seriesPageDetailProvider({"p", "301"});
    EXPECT_THROW(await(failing->future()), AppError);
    EXPECT_FALSE(await(sourceRepository().cachedDetail("p|series:301")));
}

TEST_F(SeriesDetailProvidersTest, APageClosedBeforeThePanelAnsweredEndsItsTitlesThere) {
    // Back on a first visit: the titles' provider goes with the page while
    // it waits for the panel's detail, whose answer then finds it gone.
    panel.setSlowDelayMs(300);
    panel.setFault(test::FakeXtreamPanel::Fault::Slow, "get_series_info");
    std::shared_ptr<AsyncProvider<bool>> persist = persistTmdbSeriesTitlesProvider({"p", "301"});
    persist->ensureBuilt();
    ASSERT_TRUE(waitUntil([&] { return panel.requestCount("get_series_info") == 1; }));
    // Taken while the provider is still alive; it turns null when the object is deleted, which the
    // test expects once events have been processed.
    QPointer<AsyncProvider<bool>> watched(persist.get());
    persist.reset();
    test::drainEvents(); // the provider is deleted now, before the panel answers
    ASSERT_FALSE(watched);

    // The detail's own provider still gets its answer; nothing else asks.
    const SeriesDetailProviderPtr shown = seriesDetailProvider({"p", "301"});
    ASSERT_TRUE(valueOf(shown));
    test::drainEvents();
    EXPECT_EQ(panel.requestCount("get_series_info"), 1);
}

TEST_F(SeriesDetailProvidersTest, TheTwoProvidersShareOnePanelRequestInFlight) {
    panel.setSlowDelayMs(200);
    panel.setFault(test::FakeXtreamPanel::Fault::Slow, "get_series_info");
    const SeriesDetailProviderPtr page = seriesPageDetailProvider({"p", "301"});
    const SeriesDetailProviderPtr shown = seriesDetailProvider({"p", "301"});
    // Both are started before either is awaited. Awaiting the page first would let its request
    // end, and the second provider would then send its own.
    page->ensureBuilt();
    shown->ensureBuilt();
    const std::optional<SeriesDetail> a = valueOf(page);
    const std::optional<SeriesDetail> b = valueOf(shown);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->episodes, b->episodes);
    EXPECT_EQ(panel.requestCount("get_series_info"), 1);

    // Later reads ask again.
    shown->invalidate();
    valueOf(shown);
    EXPECT_EQ(panel.requestCount("get_series_info"), 2);
}

} // namespace
