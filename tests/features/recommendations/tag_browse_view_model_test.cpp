#include "features/recommendations/tag_browse_view_model.h"

#include "core/config/app_paths.h"
#include "core/l10n/locale_notifier.h"
#include "core/router/nav_throttle.h"
#include "core/router/router.h"
#include "core/state/scheduler.h"
#include "features/recommendations/recommendation_providers.h"
#include "features/sources/source_providers.h"

#include "support/fake_xtream_panel.h"
#include "support/library_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::drainEvents;
using morvet::test::waitUntil;

namespace {

QJsonObject stream(int id, const char *name, const char *category) {
    return QJsonObject{{"num", id}, {"name", name}, {"stream_id", id}, {"category_id", category}, {"container_extension", "mp4"}};
}

class TagBrowseTest : public morvet::test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        auto scheduler = std::make_unique<ManualScheduler>();
        AppScope::current().override<Scheduler>(std::move(scheduler));
        writeFile(AppPaths::userSettingsFile(), QJsonDocument(QJsonObject{{"locale", "en"}}).toJson());
        await(localeProvider().future());
    }
    void TearDown() override {
        AppScope::resetForTesting();
        m_panel.reset();
        LibraryTest::TearDown();
    }

    // Two action movies, a drama and an action channel; with waitForIndex,
    // the related-titles index of the catalogue is built before this returns.
    void addPanel(bool waitForIndex = true) {
        m_panel = std::make_unique<test::FakeXtreamPanel>();
        m_panel->setList("get_live_categories", QJsonArray{QJsonObject{{"category_id", "30"}, {"category_name", "Action"}}});
        m_panel->setList("get_live_streams", QJsonArray{stream(5, "Action TV", "30")});
        m_panel->setList("get_series", {});
        m_panel->setList("get_vod_streams",
                         QJsonArray{stream(1000, "Heat", "10"), stream(1001, "Ronin", "10"), stream(1002, "Up", "11")});
        m_panel->setVodInfoMaker([](const QString &) { return QByteArray(R"({"info":{"genre":"Drama"}})"); });
        await(sourcesProvider().addSource(std::make_shared<XtreamSource>(m_panel->source("p"))));
        if (!waitForIndex)
            return;
        // The index of the catalogue, as a running program has it when a tag
        // page opens.
        ASSERT_TRUE(waitUntil([] {
            const AsyncValue<RelatedService *> &built = relatedIndexProvider().state();
            return built.hasData() && !(*built.valueOrNull())->byTag("Action", "cat", await(libraryItemsProvider()->future()), std::nullopt).isEmpty();
        }));
    }

    static QStringList shown(TagBrowseViewModel &vm) {
        QStringList out;
        for (int row = 0; row < vm.items()->count(); ++row)
            out.append(vm.items()->itemAt(row).name());
        out.sort();
        return out;
    }

    std::unique_ptr<test::FakeXtreamPanel> m_panel;
};

TEST_F(TagBrowseTest, TagTypeTable) {
    struct Case {
        const char *type;
        const char *title;
        bool backfill;
    };
    const Case cases[] = {
        {"genre", "Genres: Film Noir", true},
        {"cast", "Cast: Film Noir", true},
        {"dir", "Director: Film Noir", true},
        {"cat", "Film Noir", false},
        {"keyword", "Film Noir", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(tagBrowseTitle("Film Noir", c.type), c.title) << c.type;
        EXPECT_EQ(tagTypeStartsBackfill(c.type), c.backfill) << c.type;
    }
}

TEST_F(TagBrowseTest, ACategoryListsChannelsTooLeavesTheExcludedOutAndStartsNoBackfill) {
    addPanel();
    NavThrottle throttle(clock());
    Router router(throttle);
    TagBrowseViewModel vm;
    vm.setTag("Action");
    vm.setTagType("cat");
    vm.setExclude("p|1000");
    vm.setRouter(&router);
    vm.start();
    EXPECT_EQ(vm.title(), "Action");
    // The list follows the index as it is built for the catalogue.
    ASSERT_TRUE(waitUntil([&] { return shown(vm) == QStringList({"Action TV", "Ronin"}); }));
    EXPECT_EQ(vm.error(), "");
    EXPECT_FALSE(vm.empty());
    drainEvents();
    EXPECT_FALSE(detailBackfill().isRunning());
    EXPECT_EQ(detailBackfill().counter(), 0);

    int live = 0;
    while (vm.items()->itemAt(live).kind() != MediaKind::Live)
        ++live;
    vm.open(live);
    EXPECT_EQ(router.location(), "/player");
}

TEST_F(TagBrowseTest, AnUnknownGenreIsEmptyAndStartsTheBackfill) {
    addPanel();
    TagBrowseViewModel vm;
    vm.setTag("Western");
    vm.setTagType("genre");
    vm.start();
    EXPECT_EQ(vm.title(), "Genres: Western");
    ASSERT_TRUE(waitUntil([&] { return vm.empty(); }));
    // The backfill runs once the page is up and stores the movies' details.
    ASSERT_TRUE(waitUntil([] { return detailBackfill().counter() > 0 && !detailBackfill().isRunning(); }));
    EXPECT_EQ(await(sourceRepository().allDetailsById()).size(), 3);
    EXPECT_TRUE(waitUntil([&] { return vm.empty(); }));
}

// A tag page opened right after the catalogue arrived, while the index of
// the related titles is still being built: the list fills in once it is,
// for a category from the catalogue alone, for a genre once the backfill has
// fetched the movies' details.
struct EarlyTagCase {
    const char *tagType;
    const char *tag;
    QStringList shown;
    friend void PrintTo(const EarlyTagCase &c, std::ostream *os) { *os << c.tagType << ':' << c.tag; }
};

class TagBrowseBeforeTheIndex : public TagBrowseTest, public ::testing::WithParamInterface<EarlyTagCase> {};

TEST_P(TagBrowseBeforeTheIndex, FillsInOnceTheIndexIsBuilt) {
    addPanel(false);
    ASSERT_FALSE(relatedService().ready());
    TagBrowseViewModel vm;
    vm.setTag(GetParam().tag);
    vm.setTagType(GetParam().tagType);
    vm.start();
    EXPECT_TRUE(waitUntil([&] { return shown(vm) == GetParam().shown; })) << shown(vm).join(", ").toStdString();
    EXPECT_FALSE(vm.empty());
    EXPECT_EQ(vm.error(), "");
}

INSTANTIATE_TEST_SUITE_P(Tags, TagBrowseBeforeTheIndex,
                         ::testing::Values(EarlyTagCase{"cat", "Action", {"Action TV", "Heat", "Ronin"}},
                                           EarlyTagCase{"genre", "Drama", {"Heat", "Ronin", "Up"}}),
                         [](const auto &info) { return std::string(info.param.tagType); });

// A long detail backfill changes the details every few seconds, and each
// change makes the index again: on a large catalogue the next build starts
// before the last one has ended. The lists read the index in use and show
// their titles meanwhile, opened before the first build or after it.
class TagBrowseWhileTheIndexIsRebuilt : public TagBrowseTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TagBrowseWhileTheIndexIsRebuilt, ShowsTheTitlesOfTheIndexInUse) {
    const bool afterTheFirstBuild = GetParam();
    addPanel(afterTheFirstBuild);
    QTimer rebuilding;
    rebuilding.setInterval(0);
    QObject::connect(&rebuilding, &QTimer::timeout, [] { relatedIndexProvider().invalidate(); });
    rebuilding.start();
    relatedIndexProvider().ensureBuilt();

    TagBrowseViewModel vm;
    vm.setTag("Action");
    vm.setTagType("cat");
    vm.start();
    std::shared_ptr<AsyncProvider<MediaItemList>> related =
        relatedItemsProvider(RelatedQuery{"p", "1000", MediaKind::Movie});
    related->ensureBuilt();
    EXPECT_TRUE(waitUntil([&] { return shown(vm) == QStringList({"Action TV", "Heat", "Ronin"}); }))
        << shown(vm).join(", ").toStdString();
    EXPECT_FALSE(vm.empty());
    EXPECT_TRUE(waitUntil([&] { return related->peek().hasData(); }));
    rebuilding.stop();
}

INSTANTIATE_TEST_SUITE_P(Tags, TagBrowseWhileTheIndexIsRebuilt, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "AfterTheFirstBuild" : "BeforeIt"; });

} // namespace
