/*
 * Checks how locations become pages: the throttle that limits quick repeated pushes, the matching
 * and building of locations, and the stack a Router keeps. The throttle tests set a manual clock,
 * so no test waits for real time to pass. Locations are tested in both directions, because what
 * location() encodes must come back unchanged from match(). The stack tests follow a page from
 * go() or push() to its removal, including the value a waiting caller gets. The last ones check
 * the route table itself and the extra data handed to the player.
 */
#include "core/router/nav_throttle.h"
#include "core/router/router.h"
#include "shared/player_location.h"

#include "support/async.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

// The player's route extra for an item of that name and stream.
PlayerLocation playerLocation(const QString &name, const QString &url, bool live, qint64 startMs) {
    // The source and stream ids are the same for every item, so tests tell items apart by name,
    // address, kind and start position.
    MediaItem::Fields fields;
    fields.sourceId = QStringLiteral("s");
    fields.streamId = QStringLiteral("1");
    fields.name = name;
    fields.streamUrl = url;
    fields.kind = live ? MediaKind::Live : MediaKind::Movie;
    return PlayerLocation{MediaItem(std::move(fields)), live, startMs, std::nullopt};
}

// Lists the stack from the bottom page to the one on top.
QStringList locations(const Router &router) {
    QStringList out;
    for (const RouteEntry &entry : router.stack())
        out.append(entry.location);
    return out;
}

} // namespace

TEST(NavThrottle, AllowsOnePushPer400Milliseconds) {
    struct Case {
        QList<qint64> attemptsMs;
        QList<bool> expected;
    };
    // The fourth case covers both edges twice: 399 is refused and 400 allowed, and from there 799
    // is only 399 later and refused, while 800 is allowed. In the third, 500 passes because it is
    // measured from 0 and not from the refused attempt at 300.
    const Case cases[] = {
        {{0, 399}, {true, false}},
        {{0, 400}, {true, true}},
        {{0, 300, 500}, {true, false, true}}, // the refused attempt does not move the window
        {{0, 100, 200, 399, 400, 799, 800}, {true, false, false, false, true, false, true}},
        {{0}, {true}},
    };
    for (const Case &c : cases) {
        // The clock and throttle are new for each case, as an allowed attempt would otherwise
        // block the first one of the next case. The attempt times are offsets from 5,000.
        ManualClock clock(5'000);
        NavThrottle throttle(clock);
        for (qsizetype i = 0; i < c.attemptsMs.size(); ++i) {
            clock.setMs(5'000 + c.attemptsMs[i]);
            // Asking is itself an attempt: a yes starts a new window, so allow() is called exactly
            // once per entry.
            EXPECT_EQ(throttle.allow(), c.expected[i]) << "attempt at " << c.attemptsMs[i];
        }
    }
}

TEST(NavThrottle, MonotonicClockNeverRunsBackwards) {
    MonotonicClock clock;
    qint64 last = clock.nowMs();
    for (int i = 0; i < 1000; ++i) {
        const qint64 now = clock.nowMs();
        // Equal readings are fine, since many calls fit into one millisecond; only a step back is
        // an error.
        EXPECT_GE(now, last);
        last = now;
    }
}

TEST(Router, ResolvesEveryRouteWithDecodedParameters) {
    struct Case {
        QString location;
        QString name;
        QMap<QString, QString> params;
        bool inShell;
    };
    // Fixed paths such as "/sources/add" stand beside paths with parameters. The encoded ones show
    // that decoding comes after the path is split: "AC%2FDC" stays one segment and gives "AC/DC",
    // where a plain slash would have made two.
    const Case cases[] = {
        {"/home", "home", {}, true},
        {"/live", "live", {}, true},
        {"/movies", "movies", {}, true},
        {"/series", "series", {}, true},
        {"/library", "library", {}, true},
        {"/continue", "continue", {}, true},
        {"/history", "history", {}, true},
        {"/ratings", "ratings", {}, true},
        {"/watchlists", "watchlists", {}, true},
        {"/watchlists/w%201", "watchlist-detail", {{"id", "w 1"}}, true},
        {"/sources", "sources", {}, true},
        {"/sources/add", "sources-add", {}, true},
        {"/sources/subtitle-style", "subtitle-style", {}, true},
        {"/search", "search", {}, true},
        {"/settings", "settings", {}, true},
        {"/profile", "profile", {}, true},
        {"/movie/src-1/42", "movie-detail", {{"sourceId", "src-1"}, {"id", "42"}}, true},
        {"/series/a%7Cb/7", "series-detail", {{"sourceId", "a|b"}, {"id", "7"}}, true},
        {"/person/Beyonc%C3%A9%20Knowles", "person-detail", {{"name", "Beyoncé Knowles"}}, true},
        {"/person/AC%2FDC", "person-detail", {{"name", "AC/DC"}}, true},
        {"/tag/genre/Sci-Fi%20%26%20Fantasy", "tag-browse", {{"tagType", "genre"}, {"tag", "Sci-Fi & Fantasy"}}, true},
        {"/player", "player", {}, false},
    };
    for (const Case &c : cases) {
        const std::optional<RouteMatch> found = Router::match(c.location);
        // Stops the test when nothing matches, because the lines below read through the result.
        ASSERT_TRUE(found) << c.location.toStdString();
        EXPECT_EQ(found->name, c.name) << c.location.toStdString();
        EXPECT_EQ(found->params, c.params) << c.location.toStdString();
        EXPECT_EQ(found->inShell, c.inShell) << c.location.toStdString();
    }
}

TEST(Router, ReadsTheQueryAndRefusesUnknownPaths) {
    // In the query a plus sign means a space, so "a+b" reads as "a b". The parameters are decoded,
    // while the path keeps its encoded form.
    const auto tag = Router::match("/tag/dir/Jane%20Doe?exclude=src%7C12&x=a+b");
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->param("tag"), "Jane Doe");
    EXPECT_EQ(tag->queryParam("exclude"), std::optional<QString>("src|12"));
    EXPECT_EQ(tag->queryParam("x"), std::optional<QString>("a b"));
    EXPECT_EQ(tag->path, "/tag/dir/Jane%20Doe");
    EXPECT_EQ(Router::match("/tag/genre/Drama")->queryParam("exclude"), std::nullopt);

    // Each entry breaks one rule: no leading slash, too few or too many segments, an empty last
    // segment, or capitals, since paths are case-sensitive.
    for (const char *unknown : {"/", "", "home", "/nope", "/movie/1", "/movie/1/2/3", "/watchlists/", "/tag/genre",
                                "/HOME", "/player/extra"})
        EXPECT_FALSE(Router::match(QString::fromUtf8(unknown))) << unknown;
}

TEST(Router, LocationEncodesWhatMatchGivesBackAsItWas) {
    // An M3U entry without a tvg-id has its address for its stream id.
    const QStringList ids{"42", "http://127.0.0.1:8802/movie.mkv", "http://h/get.php?username=a&password=b#x",
                          "a b+c%20d", "src|ep-7", "Şahin/Ölçü"};
    for (const QString &id : ids) {
        // The id goes into both the path and the query, as each has its own special signs.
        // Slashes, "?", "&", "#" and "+" must not split or change it, and the literal "%20" in "a
        // b+c%20d" must not come back as a space.
        const QString location =
            Router::location("movie-detail", {{"sourceId", "568aea58|x"}, {"id", id}}, {{"exclude", id}});
        const std::optional<RouteMatch> found = Router::match(location);
        ASSERT_TRUE(found) << location.toStdString();
        EXPECT_EQ(found->name, "movie-detail");
        EXPECT_EQ(found->param("sourceId"), "568aea58|x");
        EXPECT_EQ(found->param("id"), id) << location.toStdString();
        EXPECT_EQ(found->queryParam("exclude"), std::optional<QString>(id)) << location.toStdString();
    }
    EXPECT_EQ(Router::location("series-detail", {{"sourceId", "s"}, {"id", "9"}}), "/series/s/9");
    EXPECT_EQ(Router::location("home", {}), "/home");
    // A missing parameter gives an empty text and not a shortened path, which could match some
    // other route or none.
    EXPECT_EQ(Router::location("movie-detail", {{"sourceId", "s"}}), "") << "a parameter left out";
    EXPECT_EQ(Router::location("nope", {}), "");
}

TEST(Router, GoBuildsTheParentChainAndPopReturns) {
    ManualClock clock;
    NavThrottle throttle(clock);
    Router router(throttle);
    EXPECT_EQ(locations(router), QStringList({"/home"}));

    // go() replaces the whole stack, so "/home" is gone, and puts the parent page below the target
    // to give pop() somewhere to return to.
    router.go("/watchlists/abc");
    EXPECT_EQ(locations(router), QStringList({"/watchlists", "/watchlists/abc"}));
    router.go("/sources/add");
    EXPECT_EQ(locations(router), QStringList({"/sources", "/sources/add"}));
    router.pop();
    EXPECT_EQ(locations(router), QStringList({"/sources"}));
    router.pop(); // the last page stays
    EXPECT_EQ(locations(router), QStringList({"/sources"}));

    // An unknown location is not dropped: it becomes one entry without a match, carrying an error
    // text for the page that shows it.
    router.go("/no/such/place");
    ASSERT_EQ(router.stack().size(), 1);
    EXPECT_FALSE(router.stack().first().match);
    EXPECT_FALSE(router.stack().first().error.isEmpty());
    EXPECT_EQ(router.shellPages().size(), 1); // the error page is shown in the shell
}

TEST(Router, PlayerRouteTakesAPlayerLocation) {
    ManualClock clock;
    NavThrottle throttle(clock);
    Router router(throttle);
    router.go("/live");

    router.pushLocation("/player");
    // A copy, so it does not depend on the router's stack. A missing extra is not an error here;
    // the page only learns that it has none.
    const RouteEntry bare = router.stack().last();
    EXPECT_TRUE(bare.error.isEmpty());
    EXPECT_FALSE(Router::describe(bare).value("hasExtra").toBool()); // shows "No stream provided"
    EXPECT_EQ(router.overlayPages().size(), 1);
    EXPECT_EQ(router.shellPages().size(), 1);
    router.pop();

    const PlayerLocation args = playerLocation(QStringLiteral("News"), QStringLiteral("http://example.test/1.ts"), true, 0);
    router.pushLocation("/player", QVariant::fromValue(args));
    EXPECT_EQ(router.stack().last().extra.value<PlayerLocation>(), args);
    EXPECT_EQ(Router::describe(router.stack().last()).value("playerTitle").toString(), "News");
    router.pop();

    // An extra of the wrong type is an error, unlike a missing one, but the page is still pushed
    // and carries the message.
    router.pushLocation("/player", QVariant(QStringLiteral("not the args")));
    EXPECT_FALSE(router.stack().last().error.isEmpty());
}

TEST(Router, PushCompletesWithWhatThePageGivesBack) {
    ManualClock clock;
    NavThrottle throttle(clock);
    Router router(throttle);

    std::optional<QVariant> result;
    // The lambda must outlive its coroutine: keep it in a named variable.
    auto pushing = [&]() -> QCoro::Task<> {
        // The page is on the stack as soon as push() is called, not when its result is awaited, so
        // the stack can be checked right after the coroutine starts.
        auto pushed = router.push("/movie/s/1");
        result = co_await pushed;
    };
    auto waiting = pushing();
    EXPECT_EQ(locations(router), QStringList({"/home", "/movie/s/1"}));
    // The value given to pop() is what the waiting push returns.
    router.pop(QVariant(42));
    // The coroutine may resume from the event loop and not inside pop(), so the test waits for the
    // result.
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->toInt(), 42);

    // A page removed by go() completes its push with nothing.
    std::optional<QVariant> replaced;
    auto pushingSecond = [&]() -> QCoro::Task<> {
        auto pushed = router.push("/series/s/2");
        replaced = co_await pushed;
    };
    auto second = pushingSecond();
    router.go("/home");
    ASSERT_TRUE(waitUntil([&] { return replaced.has_value(); }));
    EXPECT_FALSE(replaced->isValid());

    // A page still open when the router goes completes its push with nothing.
    std::optional<QVariant> orphaned;
    {
        // This router lives only in the block, with a page still open when it ends. The result
        // variable is declared outside, since the coroutine may write to it after the router is
        // gone.
        Router gone(throttle);
        // This lambda captures nothing, so it may be a temporary: its references are parameters,
        // which are kept in the coroutine's own frame. The router is not touched after the wait.
        [](Router &on, std::optional<QVariant> &out) -> QCoro::Task<> {
            auto pushed = on.push("/movie/s/3");
            out = co_await pushed;
        }(gone, orphaned);
    }
    ASSERT_TRUE(waitUntil([&] { return orphaned.has_value(); }));
    EXPECT_FALSE(orphaned->isValid());
}

TEST(Router, PushOnceIsThrottled) {
    ManualClock clock;
    NavThrottle throttle(clock);
    Router router(throttle);

    EXPECT_TRUE(router.pushLocationOnce("/movie/s/1"));
    clock.advanceMs(399);
    EXPECT_FALSE(router.pushLocationOnce("/movie/s/1"));
    EXPECT_EQ(router.stack().size(), 2);

    // A refused pushOnce completes at once with nothing.
    const QVariant refused = await(router.pushOnce("/movie/s/2"));
    EXPECT_FALSE(refused.isValid());
    EXPECT_EQ(router.stack().size(), 2);

    // Makes 400 ms since the push that was allowed. The two refused attempts at 399 did not start
    // a new window.
    clock.advanceMs(1);
    EXPECT_TRUE(router.pushLocationOnce("/player"));
    EXPECT_EQ(router.stack().size(), 3);
}

TEST(Router, TheTableNamesPagesThatExistAndItemsThatAreDestinations) {
    for (const RouteDef &route : Router::routes()) {
        // Every route shows its own page: there is no stand-in for one.
        EXPECT_FALSE(route.page.isEmpty()) << route.name.toStdString();
        // The pages are looked up in the Qt resources built into the program, so a misspelt or
        // unlisted page shows up here and not when a user opens it.
        EXPECT_TRUE(QFile::exists(":/qt/qml/Morvet/" + route.page)) << route.page.toStdString();
        // A route with a label is a destination in the navigation. Other routes may name the
        // destination to highlight while they are open, and that one must exist and have a label.
        if (!route.labelKey.isEmpty()) {
            EXPECT_EQ(route.navItem, route.name) << "a destination selects its own item: " << route.name.toStdString();
        }
        if (!route.navItem.isEmpty()) {
            const RouteDef *item = Router::route(route.navItem);
            ASSERT_TRUE(item) << route.navItem.toStdString();
            EXPECT_FALSE(item->labelKey.isEmpty()) << route.name.toStdString() << " selects " << item->name.toStdString();
        }
    }
    EXPECT_EQ(Router::route("nope"), nullptr);
}

TEST(Router, ThePlayerExtraTravelsUntouched) {
    ManualClock clock;
    NavThrottle throttle(clock);
    Router router(throttle);
    // A film with a start position, so that every value passed in differs from the live item of
    // the earlier test.
    const PlayerLocation args = playerLocation(QStringLiteral("Film"), QStringLiteral("http://example.test/2.mkv"), false, 61'000);
    router.pushLocation("/player", QVariant::fromValue(args));
    const QVariantMap page = Router::describe(router.stack().last());
    EXPECT_EQ(page.value("extra").value<PlayerLocation>(), args);
    EXPECT_EQ(page.value("error").toString(), "");

    // A wrong extra is the page's error, and nothing of it is described.
    router.pushLocation("/player", QVariant(42));
    // The error names the expected type, and the description leaves out the player's title
    // altogether instead of giving an empty one.
    const QVariantMap wrong = Router::describe(router.stack().last());
    EXPECT_TRUE(wrong.value("error").toString().contains("PlayerLocation"));
    EXPECT_FALSE(wrong.contains("playerTitle"));
    // Routes without a reader take any extra.
    router.pushLocation("/movie/s/1", QVariant(42));
    EXPECT_TRUE(router.stack().last().error.isEmpty());
}
