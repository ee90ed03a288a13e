/*
 * Brings the theme in line with the root view at construction, then answers the view's reads from
 * the configuration, the build info and the window notice. The constructor's order matters: it
 * connects to the theme before asking for it to be built, and background work starts once AppTheme
 * is set.
 */
#include "tavelo_app_state.h"

#include "core/config/app_config.h"
#include "core/config/app_info.h"
#include "core/prefs/app_prefs_store.h"
#include "core/prefs/user_preferences.h"
#include "core/router/router.h"
#include "core/theme/app_theme.h"
#include "core/utils/detached.h"
#include "exit_controller.h"
#include "shared/widgets/notices/window_notice.h"

namespace morvet {

TaveloAppState::TaveloAppState(Router &router, ThemeNotifier &theme, BackgroundActivities::Hooks hooks,
                               ExitController &exit, QObject *parent)
    : QObject(parent), m_router(router), m_theme(theme),
      m_activities(appScheduler(), std::move(hooks)), m_exit(exit),
      m_settingsNotices(userPreferences(), appPrefsStore(), windowNotice()) {
    // AppTheme is switched before themeChanged goes out, so a binding that re-reads isDark finds
    // both agreeing.
    connect(&m_theme, &ThemeNotifier::changed, this, [this] {
        AppTheme::setDark(isDark());
        Q_EMIT themeChanged();
    });
    m_theme.ensureBuilt();
    AppTheme::setDark(isDark()); // before any page is built
    m_activities.start();
    runDetached(m_settingsNotices.reportDamage());
}

bool TaveloAppState::isDark() const { return m_theme.isDarkOrDefault(); }

QString TaveloAppState::appName() const { return AppConfig::instance().appName; }

QString TaveloAppState::versionLine() const {
    const AppInfo &info = appInfo();
    return QStringLiteral("v") + info.version + QStringLiteral(" (") + info.buildNumber + QLatin1Char(')');
}

PageNotice *TaveloAppState::notice() const { return windowNotice().notice(); }

void TaveloAppState::requestExit() { m_exit.requestExit(); }

} // namespace morvet
