#pragma once

#include <QObject>
#include <QPointer>

#include <QCoroTask>

class QWindow;

namespace morvet {

// Full screen for the player screen: entering and leaving it, and the
// window's own changes (its title-bar button, the window manager).
class WindowControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WindowControl() override = default;

    virtual bool isFullScreen() const = 0;
    // Completes once the request has been made; the change itself is
    // announced by fullScreenChanged.
    virtual QCoro::Task<> setFullScreen(bool fullScreen) = 0;

Q_SIGNALS:
    void fullScreenChanged(bool fullScreen);
};

// Over the window the player screen is shown in; without a window it does
// nothing. Leaving full screen brings back a maximised window as it was.
class QuickWindowControl final : public WindowControl {
    Q_OBJECT
public:
    explicit QuickWindowControl(QWindow *window, QObject *parent = nullptr);

    bool isFullScreen() const override;
    QCoro::Task<> setFullScreen(bool fullScreen) override;

private:
    QPointer<QWindow> m_window;
    bool m_wasMaximized = false;
    bool m_fullScreen = false;
};

} // namespace morvet
