#pragma once

#include "core/state/scheduler.h"
#include "features/player/capture/download_toast_data.h"
#include "features/player/screen/player_screen_link.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

namespace morvet {

// The player screen's screenshots: the capture action (the S key and the
// controls' button) and the notice at the top right, which closes itself 4 s
// after its file name last changed (a second capture of the same second, or
// a second failure, keeps the first one's time) or by its close button.
class PlayerCaptures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by PlayerViewModel")
    Q_PROPERTY(bool shown READ shown NOTIFY toastChanged)
    Q_PROPERTY(bool isError READ isError NOTIFY toastChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY toastChanged)
    Q_PROPERTY(bool canOpenFolder READ canOpenFolder NOTIFY toastChanged)
public:
    static constexpr qint64 kDisplayMs = 4000;

    PlayerCaptures(PlayerScreenLink screen, Scheduler &scheduler, QObject *parent = nullptr);

    const std::optional<ScreenshotToastData> &toast() const { return m_toast; }
    bool shown() const { return m_toast.has_value(); }
    bool isError() const { return m_toast && m_toast->isError; }
    QString fileName() const { return m_toast ? m_toast->fileName : QString(); }
    bool canOpenFolder() const { return m_toast && m_toast->folder; }

    // Saves the frame shown now under the item's name.
    Q_INVOKABLE void capture();
    Q_INVOKABLE void dismiss();
    // Opens the notice's folder in the file manager.
    Q_INVOKABLE void openFolder();

    QCoro::Task<> captureScreenshot();

    // The screen goes: the timer stops, a running capture ends silently.
    void close();

Q_SIGNALS:
    void toastChanged();

private:
    void setToast(std::optional<ScreenshotToastData> toast);

    PlayerScreenLink m_screen;
    Scheduler &m_scheduler;
    std::optional<ScreenshotToastData> m_toast;
    std::optional<QString> m_scheduledFor; // the file name the timer runs for
    TimerHandle m_dismissTimer;
};

} // namespace morvet
