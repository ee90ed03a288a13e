// The router's pages as QML shows them: the view the route table names (or
// the placeholder, the error page, the not-found page) and a StackView that
// follows the router's page stack.
#include "core/config/app_paths.h"
#include "core/l10n/locale_notifier.h"
#include "core/platform/secret_store.h"
#include "core/router/router.h"
#include "core/state/app_scope.h"
#include "shared/player_location.h"

#include "support/async.h"
#include "support/fake_player_screen.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

// The player's route extra for an item of that name and stream.
PlayerLocation playerLocation(const QString &name, const QString &url, bool live, qint64 startMs) {
    // The live flag sets the item's kind as well as the location's own field, so the two cannot
    // disagree.
    MediaItem::Fields fields;
    fields.sourceId = QStringLiteral("s");
    fields.streamId = QStringLiteral("1");
    fields.name = name;
    fields.streamUrl = url;
    fields.kind = live ? MediaKind::Live : MediaKind::Movie;
    return PlayerLocation{MediaItem(std::move(fields)), live, startMs, std::nullopt};
}

// Shows route pages in an 800 by 600 window over a fresh app scope and a fake player screen. Each
// test makes its own router on the fixture's throttle and reads the result from the created items,
// either by their texts or by their StackView properties.
class RoutePageView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        AppScope::resetForTesting();
        AppPaths::setRootsForTesting(m_root.filePath("support"), m_root.filePath("docs"));
        // Set after the reset, on the scope that the test is going to use.
        AppScope::current().override<SecretStore>(std::make_unique<MemorySecretStore>());
        m_player.install(); // the player page plays nothing for real here
        await(localeProvider().future());
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_window.resize(800, 600);
        m_window.show();
    }
    void TearDown() override {
        // The views go before the scope whose providers they may be bound to.
        m_items.clear();
        AppScope::resetForTesting();
        AppPaths::setRootsForTesting({}, {});
    }

    QQuickItem *create(const QString &file, const QVariantMap &properties) {
        QQmlComponent component(&m_engine, QUrl("qrc:/qt/qml/Morvet/shared/widgets/shell/" + file));
        auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties));
        EXPECT_TRUE(item) << component.errorString().toStdString();
        if (!item)
            return nullptr;
        item->setParentItem(m_window.contentItem());
        // Nothing anchors the view to the window, so it gets the window's size by hand; without it
        // there would be no room to lay out its content.
        item->setSize(QSizeF(800, 600));
        m_items.emplace_back(item);
        return item;
    }

    // Walks the visual tree, parents before children, and takes the "text" property of whatever
    // has one. Hidden items are included, so a match proves that the text is there and not that it
    // can be seen.
    static QStringList textsIn(QQuickItem *from) {
        QStringList out;
        if (!from)
            return out;
        const QVariant text = from->property("text");
        if (text.isValid() && !text.toString().isEmpty())
            out.append(text.toString());
        for (QQuickItem *child : from->childItems())
            out.append(textsIn(child));
        return out;
    }

    QTemporaryDir m_root;
    test::FakePlayerScreen m_player;
    ManualClock m_clock;
    // Built from the clock, so it has to be declared after it.
    NavThrottle m_throttle{m_clock};
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::vector<std::unique_ptr<QQuickItem>> m_items;
};

} // namespace

TEST_F(RoutePageView, ShowsTheViewTheRouteTableNames) {
    Router router(m_throttle);
    struct Case {
        QString location;
        QVariant extra;
        QString shows;
    };
    // The three player rows differ only in their extra: none gives the player's own message, a
    // PlayerLocation gives the item's name, and the number 7 gives the error page that names the
    // type it got. The "%20" in the list's address is an encoded space.
    const Case cases[] = {
        {"/ratings", {}, morvet::tr("myRatings.title")},         // the ratings page
        {"/live", {}, morvet::tr("live.noChannels")},            // the live page, with no channel yet
        {"/watchlists/w%201", {}, morvet::tr("watchlists.title")}, // a list's page; no list has that id
        {"/player", {}, "No stream provided"},                   // the player's page, no extra
        {"/player", QVariant::fromValue(playerLocation("News", "http://example.test/1.ts", true, 0)), "News"},
        {"/player", QVariant(7), "\"/player\" expects a PlayerLocation, got int"}, // the caller's mistake
        {"/nowhere", {}, morvet::tr("router.notFound")},
    };
    for (const Case &c : cases) {
        router.go(c.location, c.extra);
        // Earlier pages stay in the window until TearDown, but the texts are read from this page
        // alone, so they cannot satisfy a later case.
        QQuickItem *page = create("RoutePage.qml", {{"page", Router::describe(router.stack().last())},
                                                    {"router", QVariant::fromValue<QObject *>(&router)}});
        ASSERT_TRUE(page);
        // Waits because a page may need to load before its text appears. The list is searched for
        // a whole entry, so "News" inside a longer text would not count.
        EXPECT_TRUE(waitUntil([&] { return textsIn(page).contains(c.shows); }))
            << c.location.toStdString() << " shows " << textsIn(page).join(" | ").toStdString();
    }
}

TEST_F(RoutePageView, TheStackFollowsTheRouterAndKeepsThePagesThatStay) {
    Router router(m_throttle);
    // The view is given shellStack as its pages, so its depth is compared with that model and not
    // with the router's full stack.
    QQuickItem *stack = create("RouteStack.qml", {{"router", QVariant::fromValue<QObject *>(&router)},
                                                  {"pages", QVariant::fromValue<QObject *>(router.shellStack())}});
    ASSERT_TRUE(stack);
    // These read the current values at each call. topKey gives -1 when there is no current item,
    // so an empty view fails the comparison instead of crashing.
    const auto depth = [&] { return stack->property("depth").toInt(); };
    const auto top = [&] { return stack->property("currentItem").value<QQuickItem *>(); };
    const auto topKey = [&] { return top() ? top()->property("pageKey").toInt() : -1; };
    const auto modelTopKey = [&] { return router.shellStack()->get(router.shellStack()->count() - 1).value("key"); };
    ASSERT_EQ(depth(), 1);
    QQuickItem *home = top();
    EXPECT_EQ(topKey(), modelTopKey());

    // Two pushes on top of the first page make a depth of 3, and two pops lead back to 1.
    router.pushLocation("/movie/s/1");
    router.pushLocation("/person/Jane");
    EXPECT_EQ(depth(), 3);
    EXPECT_EQ(topKey(), modelTopKey());
    router.pop();
    router.pop();
    EXPECT_EQ(depth(), 1);
    // The transition has to end before the top view is compared with the one remembered at the
    // start.
    ASSERT_TRUE(waitUntil([&] { return !stack->property("busy").toBool(); }));
    EXPECT_EQ(top(), home); // the same view, with its state

    // go to a list's address leaves two views, with the list's page on top, where the pops above
    // had left one.
    router.go("/watchlists/abc");
    EXPECT_EQ(depth(), 2);
    EXPECT_EQ(topKey(), modelTopKey());
    EXPECT_NE(top(), home);
    router.pushLocation("/player"); // the other side: nothing changes here
    EXPECT_EQ(depth(), 2);
}
