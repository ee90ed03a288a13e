#pragma once

#include "background_activities.h"
#include "shared/settings_failure.h"
#include "shared/widgets/notices/page_notice.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace morvet {

class ExitController;
class PageNotice;
class Router;
class ThemeNotifier;

// The state of the root view TaveloApp: the router it shows, the theme it
// builds with (dark while the key store has not answered), the three
// background activities it keeps alive, and the exit hook.
class TaveloAppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the start-up sequence")
    Q_PROPERTY(morvet::Router *router READ router CONSTANT)
    Q_PROPERTY(bool isDark READ isDark NOTIFY themeChanged)
    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(morvet::PageNotice *notice READ notice CONSTANT)
public:
    TaveloAppState(Router &router, ThemeNotifier &theme, BackgroundActivities::Hooks hooks,
                   ExitController &exit, QObject *parent = nullptr);

    Router *router() const { return &m_router; }
    bool isDark() const;
    QString appName() const;
    // "v<version> (<build number>)"
    QString versionLine() const;
    // The window's own notice (windowNotice(), above every page): a save that
    // failed where no page reports it, settings that could not be read.
    PageNotice *notice() const;

    BackgroundActivities &activities() { return m_activities; }
    ExitController &exitController() { return m_exit; }

    // The platform asks whether the application may exit.
    Q_INVOKABLE void requestExit();

Q_SIGNALS:
    void themeChanged();

private:
    Router &m_router;
    ThemeNotifier &m_theme;
    BackgroundActivities m_activities;
    ExitController &m_exit;
    // Settings that cannot be saved, or could not be read at the start, are
    // told in the window's notice.
    SettingsNotices m_settingsNotices;
};

} // namespace morvet
