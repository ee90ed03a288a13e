/*
 * Drives WindowChrome with presses, drags and clicks and checks which requests reach the window
 * system, played here by a fake that records them as text. Gestures go in through the chrome,
 * requests come out in the fake's call list, and state changes travel back through its enter().
 * The fake does not change state on its own: after "maximized" is recorded, a test must enter()
 * that state before the chrome can see it. Calls pile up in order, so tests clear the list between
 * steps. The edge, cursor and platform rules need no window and are checked from tables.
 */
#include "core/platform/window_chrome.h"

#include "support/log_capture.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QStyleHints>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::LogCapture;

namespace {

// A window system that records what the chrome asked of it.
class FakeTarget final : public ChromeTarget {
public:
    bool moves = true;   // startSystemMove's answer
    bool resizes = true; // startSystemResize's answer
    Qt::WindowStates windowStates = Qt::WindowNoState;
    // The points used below depend on this size: {0, 400} is on the left edge, {640, 400} is the
    // centre and {1279, 799} the bottom right corner.
    QSizeF windowSize{1280, 800};
    // Requests in the order they came, including those that were refused.
    QStringList calls;

    bool startSystemMove() override {
        // Recorded before answering, so a refused attempt shows up too.
        calls << "move";
        return moves;
    }
    bool startSystemResize(Qt::Edges edges) override {
        // The edges are written as their flag value: the left edge (2) gives "resize 2", bottom
        // and right together (8 + 4) give "resize 12".
        calls << QStringLiteral("resize %1").arg(int(edges));
        return resizes;
    }
    Qt::WindowStates states() const override { return windowStates; }
    QSizeF size() const override { return windowSize; }
    void setFrameless(bool frameless) override { calls << (frameless ? "frameless" : "decorated"); }
    void showMinimized() override { calls << "minimized"; }
    void showMaximized() override { calls << "maximized"; }
    void showNormal() override { calls << "normal"; }
    void close() override { calls << "close"; }

    // Plays the window system changing the window's state. The new state is stored before the
    // signal goes out, so that a slot reading states() sees it.
    void enter(Qt::WindowStates states) {
        windowStates = states;
        Q_EMIT statesChanged();
    }
};

// A chrome with its fake window. The chrome owns the fake; target is a plain pointer to it, taken
// before ownership moves, and is valid as long as chrome lives.
struct Chrome {
    explicit Chrome(bool frameless = true) {
        auto owned = std::make_unique<FakeTarget>();
        target = owned.get();
        chrome = std::make_unique<WindowChrome>(std::move(owned), frameless);
        // Drops the title bar request made during construction, so tests see just what their own
        // gestures cause.
        target->calls.clear();
    }
    FakeTarget *target = nullptr;
    std::unique_ptr<WindowChrome> chrome;
};

// Names top or bottom before left or right, so a corner reads "topleft"; opposite edges wrongly
// given together would show as "leftright".
QString edgeName(Qt::Edges edges) {
    QString name;
    if (edges & Qt::TopEdge)
        name += "top";
    if (edges & Qt::BottomEdge)
        name += "bottom";
    if (edges & Qt::LeftEdge)
        name += "left";
    if (edges & Qt::RightEdge)
        name += "right";
    return name.isEmpty() ? "none" : name;
}

// Read from the platform's style hints, so the drag tests hold whatever the distance is set to.
qreal dragDistance() { return QGuiApplication::styleHints()->startDragDistance(); }

} // namespace

// The cases pin down a grab band 6 pixels deep, with corners reaching 18 pixels along each edge.
// At width 1000, x = 5.9 and x = 994 grab while 6 and 993.9 do not. At x = 2, y = 17 is still the
// corner and y = 18 is the plain left edge. The far sides are exclusive: x = 1000 is outside. In a
// window 8 wide, x = 3 lies within 6 of both sides, and left wins.
TEST(WindowChrome, WhichEdgesAPointGrabs) {
    struct Case {
        QPointF point;
        QSizeF size;
        const char *edges;
    };
    const QSizeF w(1000, 700);
    const Case cases[] = {
        {{500, 350}, w, "none"},
        {{0, 350}, w, "left"},
        {{5.9, 350}, w, "left"},
        {{6, 350}, w, "none"},
        {{999.5, 350}, w, "right"},
        {{994, 350}, w, "right"},
        {{993.9, 350}, w, "none"},
        {{500, 0}, w, "top"},
        {{500, 699}, w, "bottom"},
        {{0, 0}, w, "topleft"},
        {{999, 0}, w, "topright"},
        {{0, 699}, w, "bottomleft"},
        {{999, 699}, w, "bottomright"},
        // the last pixels of an edge before a corner belong to the corner
        {{2, 17}, w, "topleft"},
        {{2, 18}, w, "left"},
        {{17, 2}, w, "topleft"},
        {{18, 2}, w, "top"},
        {{997, 690}, w, "bottomright"},
        {{990, 697}, w, "bottomright"},
        // outside the window nothing is grabbed
        {{-1, 350}, w, "none"},
        {{1000, 350}, w, "none"},
        {{500, 700}, w, "none"},
        // a window narrower than two grab areas keeps one side of each pair
        {{3, 3}, {8, 8}, "topleft"},
        {{3, 350}, {8, 700}, "left"},
        {{}, {}, "none"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(edgeName(WindowChrome::edgesAt(c.point, c.size)), c.edges)
            << c.point.x() << "," << c.point.y() << " in " << c.size.width() << "x" << c.size.height();
}

TEST(WindowChrome, TheCursorShowsWhichWayTheEdgesResize) {
    struct Case {
        Qt::Edges edges;
        Qt::CursorShape cursor;
    };
    // Opposite corners share a diagonal: top left and bottom right resize along one, top right and
    // bottom left along the other.
    const Case cases[] = {
        {{}, Qt::ArrowCursor},
        {Qt::LeftEdge, Qt::SizeHorCursor},
        {Qt::RightEdge, Qt::SizeHorCursor},
        {Qt::TopEdge, Qt::SizeVerCursor},
        {Qt::BottomEdge, Qt::SizeVerCursor},
        {Qt::TopEdge | Qt::LeftEdge, Qt::SizeFDiagCursor},
        {Qt::BottomEdge | Qt::RightEdge, Qt::SizeFDiagCursor},
        {Qt::TopEdge | Qt::RightEdge, Qt::SizeBDiagCursor},
        {Qt::BottomEdge | Qt::LeftEdge, Qt::SizeBDiagCursor},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowChrome::cursorFor(c.edges), c.cursor) << edgeName(c.edges).toStdString();

    Chrome c;
    c.chrome->hoverEdge({0, 400});
    EXPECT_EQ(c.chrome->edgeCursor(), Qt::SizeHorCursor);
    // Moving inside must set the arrow again, or the resize cursor would stay after leaving the
    // edge.
    c.chrome->hoverEdge({640, 400});
    EXPECT_EQ(c.chrome->edgeCursor(), Qt::ArrowCursor);
}

TEST(WindowChrome, DraggingTheStripPastTheDragDistanceMovesTheWindowOncePerPress) {
    const qreal kDrag = dragDistance();
    // The next step moves by kDrag - 1, which has to be a real movement short of the threshold.
    ASSERT_GT(kDrag, 1);
    Chrome c;
    c.chrome->pressStrip({100, 10});
    c.chrome->moveStrip({100 + kDrag - 1, 10});
    EXPECT_TRUE(c.target->calls.isEmpty()) << "a press and a jiggle are still a click";
    // The distance itself already counts: with a distance of 10, x = 109 does nothing, x = 110
    // starts the move, and x = 130 adds no second one.
    c.chrome->moveStrip({100 + kDrag, 10});
    c.chrome->moveStrip({100 + 3 * kDrag, 12});
    EXPECT_EQ(c.target->calls, QStringList({"move"}));

    c.target->calls.clear();
    c.chrome->releaseStrip();
    c.chrome->moveStrip({400, 10});
    EXPECT_TRUE(c.target->calls.isEmpty()) << "no move without a press";
    // Here the release comes before any drag, so it must cancel a press that is still waiting to
    // become a move.
    c.chrome->pressStrip({10, 10});
    c.chrome->releaseStrip();
    c.chrome->moveStrip({400, 10});
    EXPECT_TRUE(c.target->calls.isEmpty());
    EXPECT_TRUE(c.chrome->frameless());
}

TEST(WindowChrome, ADoubleClickOnTheStripMaximisesAndRestores) {
    const qreal kDrag = dragDistance();
    Chrome c;
    c.chrome->pressStrip({100, 10});
    c.chrome->doubleClickStrip();
    // Well past the drag distance, so a press still pending would add "move" to the list.
    c.chrome->moveStrip({100 + 5 * kDrag, 10}); // the double click ended the press
    EXPECT_EQ(c.target->calls, QStringList({"maximized"}));

    // The chrome chooses between maximising and restoring by the window's reported state, not by
    // what it last asked for.
    c.target->enter(Qt::WindowMaximized);
    c.target->calls.clear();
    c.chrome->doubleClickStrip();
    EXPECT_EQ(c.target->calls, QStringList({"normal"}));

    // The maximise button does the same; minimise and close pass through.
    c.target->enter(Qt::WindowNoState);
    c.target->calls.clear();
    c.chrome->toggleMaximized();
    c.chrome->minimize();
    c.chrome->close();
    EXPECT_EQ(c.target->calls, QStringList({"maximized", "minimized", "close"}));
}

// What the window's state leaves of the chrome: the strip hides in full
// screen, and the edges resize only a window that is neither maximised nor in
// full screen.
TEST(WindowChrome, TheWindowsStateDecidesWhatTheChromeOffers) {
    const qreal kDrag = dragDistance();
    struct Case {
        const char *name;
        Qt::WindowStates states;
        bool stripShown, resizable, maximized;
    };
    const Case cases[] = {
        {"normal", Qt::WindowNoState, true, true, false},
        {"maximised", Qt::WindowMaximized, true, false, true},
        {"full screen", Qt::WindowFullScreen, false, false, false},
        {"full screen from maximised", Qt::WindowFullScreen | Qt::WindowMaximized, false, false, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Chrome c;
        // Watches from after construction, so the single signal expected is the one that enter()
        // causes, even in the "normal" case, where the state stays as it was.
        QSignalSpy changed(c.chrome.get(), &WindowChrome::changed);
        c.target->enter(k.states);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(c.chrome->stripShown(), k.stripShown);
        EXPECT_EQ(c.chrome->resizable(), k.resizable);
        EXPECT_EQ(c.chrome->maximized(), k.maximized);
        // The chrome claims a point just where a press would resize: the left edge while
        // resizable, and the centre in no state.
        EXPECT_EQ(c.chrome->contains({0, 400}), k.resizable);
        EXPECT_FALSE(c.chrome->contains({640, 400}));

        // Runs the same gestures in each state. A normal window gives "resize 2", "move",
        // "maximized"; a maximised one gives "move", "normal"; full screen gives nothing.
        c.chrome->pressEdge({0, 400});
        c.chrome->pressStrip({100, 10});
        c.chrome->moveStrip({100 + 5 * kDrag, 10});
        c.chrome->doubleClickStrip();
        QStringList expected;
        if (k.resizable)
            expected << QStringLiteral("resize %1").arg(int(Qt::LeftEdge));
        if (k.stripShown)
            expected << "move" << (k.maximized ? "normal" : "maximized");
        EXPECT_EQ(c.target->calls, expected);

        // In full screen the maximise button leaves the window alone.
        c.target->calls.clear();
        c.chrome->toggleMaximized();
        EXPECT_EQ(c.target->calls.isEmpty(), bool(k.states & Qt::WindowFullScreen));
    }
}

// A press on an edge asks for the resize at once, with no drag distance and no release between
// presses.
TEST(WindowChrome, PressingAnEdgeResizesFromThatEdge) {
    Chrome c;
    c.chrome->pressEdge({1279, 799});
    c.chrome->pressEdge({640, 2});
    c.chrome->pressEdge({640, 400}); // inside: nothing
    EXPECT_EQ(c.target->calls, QStringList({QStringLiteral("resize %1").arg(int(Qt::BottomEdge | Qt::RightEdge)),
                                            QStringLiteral("resize %1").arg(int(Qt::TopEdge))}));
}

// Where the window system refuses to move or resize a window without its
// title bar, the system title bar comes back at the first refusal, with one
// log line, and the chrome draws nothing from then on.
TEST(WindowChrome, TheFirstRefusedMoveOrResizeBringsBackTheSystemTitleBar) {
    const qreal kDrag = dragDistance();
    struct Case {
        const char *name;
        bool moves, resizes;
        // The gesture that gets refused, kept as a function because it is run twice: once to cause
        // the fallback and once to show that it has ended.
        std::function<void(WindowChrome &)> attempt;
        const char *refused;
    };
    const Case cases[] = {
        {"move", false, true,
         [kDrag](WindowChrome &chrome) {
             chrome.pressStrip({100, 10});
             chrome.moveStrip({100 + 5 * kDrag, 10});
         },
         "move"},
        {"resize", true, false, [](WindowChrome &chrome) { chrome.pressEdge({0, 400}); }, "resize"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        LogCapture log;
        Chrome c;
        c.target->moves = k.moves;
        c.target->resizes = k.resizes;
        // Sets a resize cursor first, so the arrow expected later proves that the fallback resets
        // it.
        c.chrome->hoverEdge({0, 400});
        // Created after the hover, so a signal from that is not counted.
        QSignalSpy changed(c.chrome.get(), &WindowChrome::changed);
        k.attempt(*c.chrome);
        EXPECT_FALSE(c.chrome->frameless());
        EXPECT_FALSE(c.chrome->stripShown());
        EXPECT_FALSE(c.chrome->resizable());
        EXPECT_EQ(c.chrome->edgeCursor(), Qt::ArrowCursor);
        // Title bar, strip, edges and cursor all change under one signal.
        EXPECT_EQ(changed.count(), 1);
        // The refused request itself comes earlier in the list; the title bar is asked for after
        // it.
        EXPECT_EQ(c.target->calls.last(), "decorated");
        // Stops here on a wrong count, since first() must not be called on an empty list.
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("[Morvet] window: the window system cannot ") +
                                                   k.refused))
            << log.lines().first().toStdString();

        // Nothing more is tried, and nothing more is logged.
        c.target->calls.clear();
        // The fake would still refuse, so an empty list shows that the chrome no longer asks. The
        // edge press and double click after it cover the gestures that this case did not try.
        k.attempt(*c.chrome);
        c.chrome->pressEdge({0, 400});
        c.chrome->doubleClickStrip();
        EXPECT_TRUE(c.target->calls.isEmpty()) << c.target->calls.join(", ").toStdString();
        EXPECT_EQ(log.lines().size(), 1);
    }
}

// Builds the chrome by hand because the Chrome helper clears the call under test. The constructor
// makes exactly one title bar request, also when the answer is to keep the system's.
TEST(WindowChrome, StartsWithTheTitleBarTheWindowSystemAllows) {
    for (const bool frameless : {true, false}) {
        auto owned = std::make_unique<FakeTarget>();
        FakeTarget *target = owned.get();
        WindowChrome chrome(std::move(owned), frameless);
        EXPECT_EQ(target->calls, QStringList({frameless ? "frameless" : "decorated"}));
        EXPECT_EQ(chrome.frameless(), frameless);
        EXPECT_EQ(chrome.stripShown(), frameless);
        EXPECT_EQ(chrome.resizable(), frameless);
    }
}

// The xcb and Wayland platforms may move frameless windows; those that draw offscreen or straight
// to a display may not, and neither may an empty name.
TEST(WindowChrome, PlatformsWithoutWindowsOfTheirOwnKeepTheSystemTitleBar) {
    struct Case {
        const char *platform;
        bool mayMove;
    };
    const Case cases[] = {
        {"xcb", true},       {"wayland", true},  {"wayland-egl", true}, {"offscreen", false},
        {"minimal", false},  {"eglfs", false},   {"linuxfb", false},    {"vnc", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platformMayMoveFramelessWindows(c.platform), c.mayMove) << c.platform;
    // Under the test's offscreen platform the question has its answer at once.
    EXPECT_FALSE(windowSystemMovesFramelessWindows());
}
