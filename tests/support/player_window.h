#pragma once

#include "features/player/player_args.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QSize>

#include <memory>

class QQuickItem;

namespace morvet {
class PlayerViewModel;
}

namespace morvet::test {

// The player screen in a window of its own, as the program shows it: the
// application's QML module, fonts and image provider, and the route page of
// "/player" with the location of the given PlayerArgs, on the application's router and
// player environment (libmpv, the window's full screen, the history store).
// For trying the screen by hand and for the player benchmark; needs an X
// server with OpenGL (an Xvfb with Mesa) and libmpv started (startLibmpv).
//
// Call prepareProcess() before the GUI application exists.
class PlayerWindow {
public:
    explicit PlayerWindow(QSize size);
    ~PlayerWindow();

    // What the program sets before its GUI application: the OpenGL scene
    // graph and libmpv's number format.
    static void prepareProcess();

    // Shows "/player" with args in place of what was shown; the screen's
    // view model, or null when the page did not build (the reason is logged).
    PlayerViewModel *open(const PlayerArgs &args);
    // Closes the screen shown, as leaving it does.
    void close();

    QQuickWindow &window() { return m_window; }
    PlayerViewModel *screen() const { return m_screen; }

private:
    void mirrorAsTheRootDoes();

    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_page;
    std::unique_ptr<QQuickItem> m_mirror;
    PlayerViewModel *m_screen = nullptr;
};

} // namespace morvet::test
