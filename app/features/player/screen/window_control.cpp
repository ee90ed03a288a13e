#include "features/player/screen/window_control.h"

#include <QWindow>

namespace morvet {

QuickWindowControl::QuickWindowControl(QWindow *window, QObject *parent) : WindowControl(parent), m_window(window) {
    if (!window)
        return;
    m_fullScreen = window->windowStates().testFlag(Qt::WindowFullScreen);
    connect(window, &QWindow::windowStateChanged, this, [this](Qt::WindowState) {
        const bool now = m_window && m_window->windowStates().testFlag(Qt::WindowFullScreen);
        if (now == m_fullScreen)
            return;
        m_fullScreen = now;
        Q_EMIT fullScreenChanged(now);
    });
}

bool QuickWindowControl::isFullScreen() const { return m_fullScreen; }

QCoro::Task<> QuickWindowControl::setFullScreen(bool fullScreen) {
    if (!m_window)
        co_return;
    const bool now = m_window->windowStates().testFlag(Qt::WindowFullScreen);
    if (fullScreen == now)
        co_return;
    if (fullScreen) {
        m_wasMaximized = m_window->windowStates().testFlag(Qt::WindowMaximized);
        m_window->showFullScreen();
    } else if (m_wasMaximized) {
        m_window->showMaximized();
    } else {
        m_window->showNormal();
    }
}

} // namespace morvet
