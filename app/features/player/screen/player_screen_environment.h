#pragma once

#include "features/player/engine/player_session.h"
#include "features/player/engine/stream_check.h"
#include "features/player/screen/screen_saver_inhibitor.h"
#include "features/player/screen/window_control.h"

#include <functional>
#include <memory>

class QWindow;

namespace morvet {

class HistoryNotifier;
class LiveGuide;

// What a player screen is made of beyond the app-wide providers: its player,
// the window's full screen, the screen saver, the guide, the exit tasks and
// the history store. One service of the AppScope; tests put one in place with
// a fake player, a fake window and a fake screen saver.
struct PlayerScreenEnvironment {
    // Empty: a libmpv player.
    PlayerSession::PlayerFactory makePlayer;
    std::function<std::unique_ptr<WindowControl>(QWindow *window)> makeWindowControl;
    std::function<std::unique_ptr<ScreenSaverInhibitor>()> makeScreenSaverInhibitor;
    std::function<LiveGuide &()> guide;
    // Null: ShutdownCoordinator::instance().
    ShutdownCoordinator *shutdown = nullptr;
    // Where the watch history is written; null writes none.
    std::function<HistoryNotifier *()> history;
    // Asks a stream's server once why it cannot be played (checkStream over
    // the shared HTTP client); empty: nobody is asked.
    std::function<QCoro::Task<StreamCheck>(QString url)> checkStream;

    // The program's own: libmpv, the window the screen is shown in, D-Bus,
    // the guide provider, the history provider, the shared HTTP client.
    static PlayerScreenEnvironment standard();
};

PlayerScreenEnvironment &playerScreenEnvironment();

} // namespace morvet
