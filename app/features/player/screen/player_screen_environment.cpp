/*
 * Wires the player screen to the application's real services and shares one such environment per
 * AppScope. The members are factories and getters, so windows, providers and the HTTP client are
 * looked up when called, not when the environment is built.
 */
#include "features/player/screen/player_screen_environment.h"

#include "core/config/app_config.h"
#include "core/network/http_client.h"
#include "core/state/app_scope.h"
#include "features/library/history_notifier.h"
#include "features/player/screen/live_guide.h"

namespace morvet {

PlayerScreenEnvironment PlayerScreenEnvironment::standard() {
    // makePlayer and shutdown keep their empty defaults, which stand for the libmpv player and the
    // shared coordinator.
    PlayerScreenEnvironment env;
    env.makeWindowControl = [](QWindow *window) -> std::unique_ptr<WindowControl> {
        return std::make_unique<QuickWindowControl>(window);
    };
    env.makeScreenSaverInhibitor = []() -> std::unique_ptr<ScreenSaverInhibitor> {
        return std::make_unique<DBusScreenSaverInhibitor>(AppConfig::instance().appName);
    };
    // The return type is spelled out because a plain lambda would drop the reference, and
    // LiveGuide is abstract.
    env.guide = []() -> LiveGuide & { return liveGuideProvider(); };
    env.history = []() -> HistoryNotifier * { return &historyProvider(); };
    env.checkStream = [](QString url) { return morvet::checkStream(httpClient(), std::move(url)); };
    return env;
}

PlayerScreenEnvironment &playerScreenEnvironment() {
    return AppScope::current().service<PlayerScreenEnvironment>(
        [] { return std::make_unique<PlayerScreenEnvironment>(PlayerScreenEnvironment::standard()); });
}

} // namespace morvet
