/*
 * Drives a real Router and checks the two list models it feeds, one for pages in the shell and one
 * for the overlay above it. Each navigation changes the rows of one or both sides, and a side that
 * changed emits moved() with the number of leading rows that stayed. The page keys show whether
 * those rows are still the same pages and not equal ones built anew. A second test checks what a
 * row says about its page.
 */
#include "core/router/route_stack_model.h"
#include "core/router/router.h"

#include "support/model_tester.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace morvet;

namespace {

// Reads through data() and a role, the way a view does, from the bottom page to the top one.
QStringList locations(const RouteStackModel &model) {
    QStringList out;
    for (int row = 0; row < model.count(); ++row)
        out.append(model.data(model.index(row), RouteStackModel::LocationRole).toString());
    return out;
}

// Two pages can share a location, so the key is what tells whether a row is still the same page.
QList<int> keys(const RouteStackModel &model) {
    QList<int> out;
    for (int row = 0; row < model.count(); ++row)
        out.append(model.get(row).value("key").toInt());
    return out;
}

} // namespace

TEST(RouteStackModel, KeepsThePagesThatStayAndSaysHowManyStayed) {
    ManualClock clock;
    NavThrottle throttle(clock);
    Router router(throttle);
    RouteStackModel &shell = *router.shellStack();
    RouteStackModel &overlay = *router.overlayStack();
    test::ModelTester shellTester(&shell);
    test::ModelTester overlayTester(&overlay);
    // The router already shows "/home" when the spies are attached, so that first page is not
    // counted as a move.
    QSignalSpy shellMoves(&shell, &RouteStackModel::moved);
    QSignalSpy overlayMoves(&overlay, &RouteStackModel::moved);
    EXPECT_EQ(locations(shell), QStringList({"/home"}));

    // An empty kept list means no signal at all, which differs from a list holding 0: a signal
    // saying that no row stayed.
    struct Step {
        std::function<void()> act;
        QStringList shell;
        QStringList overlay;
        QList<int> shellKept; // moved() of the shell side (empty: not moved)
        QList<int> overlayKept;
    };
    // Each step starts where the last one ended. Popping the third page keeps 2 rows. Opening the
    // player leaves the shell silent and reports 0 on the overlay, which was empty. Going to
    // "/watchlists/w1" shares no page with "/home", so the shell reports 0.
    const Step steps[] = {
        {[&] { router.pushLocation("/movie/s/1"); }, {"/home", "/movie/s/1"}, {}, {1}, {}},
        {[&] { router.pushLocation("/person/Jane"); }, {"/home", "/movie/s/1", "/person/Jane"}, {}, {2}, {}},
        {[&] { router.pop(); }, {"/home", "/movie/s/1"}, {}, {2}, {}},
        {[&] { router.pushLocation("/player"); }, {"/home", "/movie/s/1"}, {"/player"}, {}, {0}},
        {[&] { router.pop(); }, {"/home", "/movie/s/1"}, {}, {}, {0}},
        {[&] { router.go("/watchlists/w1"); }, {"/watchlists", "/watchlists/w1"}, {}, {0}, {}},
        {[&] { router.go("/player"); }, {}, {"/player"}, {0}, {0}},
    };
    for (const Step &step : steps) {
        // Taken before the step, to compare the surviving rows with what they were.
        const QList<int> before = keys(shell);
        shellMoves.clear();
        overlayMoves.clear();
        step.act();
        EXPECT_EQ(locations(shell), step.shell);
        EXPECT_EQ(locations(overlay), step.overlay);
        QList<int> shellKept;
        for (const QList<QVariant> &signal : shellMoves)
            shellKept.append(signal.at(0).toInt());
        QList<int> overlayKept;
        for (const QList<QVariant> &signal : overlayMoves)
            overlayKept.append(signal.at(0).toInt());
        EXPECT_EQ(shellKept, step.shellKept) << step.shell.join(' ').toStdString();
        EXPECT_EQ(overlayKept, step.overlayKept) << step.overlay.join(' ').toStdString();
        // The rows that stayed are the same pages.
        if (!step.shellKept.isEmpty()) {
            EXPECT_EQ(keys(shell).mid(0, step.shellKept.first()), before.mid(0, step.shellKept.first()));
        }
    }
    // The last step went straight to the player, so the shell has no page left and its top
    // location is an empty text.
    EXPECT_EQ(shell.topLocation(), "");
    EXPECT_EQ(overlay.topLocation(), "/player");
}

TEST(RouteStackModel, DescribesEachPageFromTheRouteTable) {
    ManualClock clock;
    NavThrottle throttle(clock);
    Router router(throttle);
    struct Case {
        QString location;
        QString name;
        QString view;
        QString labelKey;
    };
    const Case cases[] = {
        {"/live", "live", "qrc:/qt/qml/Morvet/features/live_tv/LiveTvPage.qml", "nav.live"},
        {"/library", "library", "qrc:/qt/qml/Morvet/features/library/LibraryPage.qml", "nav.favorites"},
        {"/movie/s/1", "movie-detail", "qrc:/qt/qml/Morvet/features/vod/MovieDetailPage.qml", ""},
        {"/player", "player", "qrc:/qt/qml/Morvet/shared/widgets/shell/PlayerRoutePage.qml", ""},
    };
    for (const Case &c : cases) {
        router.go(c.location);
        // Only the player lives in the overlay; the other pages are looked up in the shell.
        const RouteStackModel &side = c.name == "player" ? *router.overlayStack() : *router.shellStack();
        // The last row is the page just opened, since go() may put parent pages below it.
        const QVariantMap page = side.data(side.index(side.count() - 1), RouteStackModel::PageRole).toMap();
        EXPECT_EQ(page.value("name"), c.name) << c.location.toStdString();
        EXPECT_EQ(page.value("view").toString(), c.view) << c.location.toStdString();
        EXPECT_EQ(page.value("labelKey").toString(), c.labelKey) << c.location.toStdString();
        EXPECT_EQ(page.value("location"), c.location);
    }
}
