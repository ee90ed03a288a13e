#pragma once

#include "core/state/scheduler.h"
#include "features/player/capture/download_toast_data.h"
#include "features/player/screen/player_screen_link.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

namespace morvet {


// The player screen's download of the item playing (movies and episodes
// only). toggle() starts one: the player stops, the downloading overlay
// covers the screen while the file comes in, and afterwards the stream opens
// again at the old position, paused when it was paused; the notice at the
// top right then tells the outcome for 5 s (it moves below a screenshot
// notice). toggle() during a download cancels it.
class PlayerDownloads : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by PlayerViewModel")
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    // The overlay, from the latest progress record.
    Q_PROPERTY(QString title READ title NOTIFY downloadingChanged)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY downloadingChanged)
    Q_PROPERTY(QString backdropUrl READ backdropUrl NOTIFY downloadingChanged)
    Q_PROPERTY(bool hasFraction READ hasFraction NOTIFY progressChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY progressChanged)
    Q_PROPERTY(QString bytesText READ bytesText NOTIFY progressChanged)
    Q_PROPERTY(QString speedText READ speedText NOTIFY progressChanged)
    Q_PROPERTY(QString timeLeftText READ timeLeftText NOTIFY progressChanged)
    // The notice (outcomes only).
    Q_PROPERTY(bool toastShown READ toastShown NOTIFY toastChanged)
    Q_PROPERTY(int toastState READ toastState NOTIFY toastChanged)
    Q_PROPERTY(QString toastTitleKey READ toastTitleKey NOTIFY toastChanged)
    Q_PROPERTY(QString toastFileName READ toastFileName NOTIFY toastChanged)
    Q_PROPERTY(QString toastMessage READ toastMessage NOTIFY toastChanged)
    Q_PROPERTY(bool toastCanOpenFolder READ toastCanOpenFolder NOTIFY toastChanged)
    Q_PROPERTY(QString toastKey READ toastKey NOTIFY toastChanged)
public:
    // toastState
    enum State { Progress, Success, Error, Cancelled, Unsupported };
    Q_ENUM(State)

    static constexpr qint64 kDisplayMs = 5000;

    PlayerDownloads(PlayerScreenLink screen, Scheduler &scheduler, QObject *parent = nullptr);

    bool downloading() const { return m_downloading; }
    // The record the screen holds: progress while a download runs, then
    // its outcome until the notice goes.
    const std::optional<DownloadToastData> &record() const { return m_record; }

    QString title() const;
    QString posterUrl() const;
    QString backdropUrl() const;
    bool hasFraction() const { return progressRecord() && progressRecord()->fraction.has_value(); }
    double fraction() const { return hasFraction() ? *progressRecord()->fraction : 0.0; }
    QString bytesText() const;
    QString speedText() const;
    QString timeLeftText() const;

    // The notice gets the record except while it is a progress record.
    std::optional<DownloadToastData> toast() const;
    bool toastShown() const { return toast().has_value(); }
    int toastState() const { return m_record ? static_cast<int>(m_record->state) : Progress; }
    QString toastTitleKey() const;
    QString toastFileName() const { return toastShown() ? m_record->fileName.value_or(QString()) : QString(); }
    QString toastMessage() const { return toastShown() ? m_record->message.value_or(QString()) : QString(); }
    bool toastCanOpenFolder() const;
    // Tells one card from the next: state name + "-" + file name.
    QString toastKey() const;

    // Starts a download of the item playing, or cancels the running one.
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void dismiss();
    // Shows the saved file in the file manager.
    Q_INVOKABLE void openFolder();

    QCoro::Task<> toggleDownload();

    // The screen goes: the notice's timer stops. (The session's dispose
    // cancels a running download.)
    void close();

Q_SIGNALS:
    void downloadingChanged();
    void progressChanged();
    void toastChanged();

private:
    const DownloadToastData *progressRecord() const;
    void setRecord(std::optional<DownloadToastData> record);

    PlayerScreenLink m_screen;
    Scheduler &m_scheduler;
    bool m_downloading = false;
    bool m_stopping = false; // the player is being stopped for a download
    std::optional<MediaItem> m_item; // the item being downloaded
    std::optional<DownloadToastData> m_record;
    std::optional<DownloadToastState> m_scheduledFor; // the state the timer runs for
    TimerHandle m_dismissTimer;
};

} // namespace morvet
