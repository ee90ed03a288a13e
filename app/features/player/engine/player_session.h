#pragma once

#include "core/shutdown/shutdown_coordinator.h"
#include "core/state/scheduler.h"
#include "core/state/turn_queue.h"
#include "features/player/capture/download_service.h"
#include "features/player/capture/screenshot_service.h"
#include "features/player/engine/i_player.h"
#include "features/player/engine/video_controller.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace morvet {

// One libmpv player for the life of one player screen: sets the cache,
// demuxer and seeking options before the first stream, opens streams at a
// start position and makes sure it is reached, undoes pauses libmpv takes by
// itself, keeps pressing play while playback is stuck, caps the HLS bit rate,
// reopens with a wiped disk cache, and disposes everything exactly once (from
// the screen or from the exit tasks of ShutdownCoordinator). It owns the
// screen's screenshot service (bound to its player) and its download
// service; disposing cancels a running download.
//
// Held through a shared pointer: each running command (an open, a reopen
// waiting for its pause and wipe, a dispose) keeps the session alive until it
// ends, and one that resumes after the dispose does nothing more.
class PlayerSession : public QObject, public std::enable_shared_from_this<PlayerSession> {
    Q_OBJECT
public:
    using PlayerFactory = std::function<std::unique_ptr<IPlayer>(const PlayerConfiguration &)>;

    struct Dependencies {
        PlayerFactory makePlayer;                // default: an MpvPlayer
        ShutdownCoordinator *shutdown = nullptr; // default: ShutdownCoordinator::instance()
    };

    // The configuration handed to the binding: log level "error", a 64 MiB
    // buffer, the network protocols libavformat may open.
    static PlayerConfiguration playerConfiguration();

    // Makes the player and its video output and registers the exit task.
    static std::shared_ptr<PlayerSession> create();
    static std::shared_ptr<PlayerSession> create(Dependencies dependencies);

    ~PlayerSession() override;

    IPlayer &player() const { return *m_player; }
    VideoController *videoController() const { return m_videoController.get(); }
    ScreenshotService &screenshots() const { return *m_screenshots; }
    DownloadService &downloads() const { return *m_downloads; }
    std::optional<QDateTime> lastUserSeekAt() const { return m_lastUserSeekAt; }

    std::optional<QString> currentUrl() const { return m_currentUrl; }
    std::optional<QString> qualityCap() const { return m_qualityCap; }
    bool userPaused() const { return m_userPaused; }
    bool resumeRetryRunning() const { return m_resumeRetry.isSet(); }
    bool fileReady() const;
    bool nearEof() const;
    bool disposed() const { return m_disposing != nullptr; }
    const ShutdownTask &shutdownTask() const { return m_shutdownTask; }

    // Opens url (a network stream only; see stream_address.h) and starts at
    // startAtMs when it is above zero. A failure of the binding's open, or a
    // refused address, reaches the caller.
    QCoro::Task<> open(QString url, qint64 startAtMs = 0);
    // value: libmpv's "hls-bitrate" text, or nothing for the automatic choice.
    QCoro::Task<> applyQualityCap(std::optional<QString> value);
    QCoro::Task<> reopenWithFreshCache(QString url, qint64 startAtMs);
    QCoro::Task<> playByUser();
    QCoro::Task<> pauseByUser();
    QCoro::Task<> seekByUser(qint64 positionMs);
    QCoro::Task<> goLive();
    QCoro::Task<> silence();
    void enableAutoResume();

    // The one run of the dispose steps; every call gets the same future.
    QFuture<void> disposeAsync();

    // "<application support>/<slug>/mpv_cache", made when missing.
    static QString cacheDir();

private:
    PlayerSession(Dependencies dependencies);

    QCoro::Task<> configureCache();
    QCoro::Task<> observe(QString name, std::function<void(const QString &)> listener);
    QCoro::Task<> setMpvProp(QString name, QString value);
    void handleSelfPause(const QString &value);
    void ensureSeekTo(qint64 startAtMs);
    void cancelStartSeek();
    void handlePlayingChange(bool playing);
    void maybeStartResumeRetry(const QString &reason);
    void resumeRetryTick();
    void stopResumeRetry();
    QCoro::Task<> doDisposeAsync();

    static QCoro::Task<> runDispose(std::shared_ptr<PlayerSession> self, std::shared_ptr<Completion> done);
    static QCoro::Task<> disposeFromShutdown(std::weak_ptr<PlayerSession> session);

    Scheduler *m_scheduler;
    ShutdownCoordinator *m_shutdown;
    std::unique_ptr<IPlayer> m_player;
    std::unique_ptr<VideoController> m_videoController;
    std::unique_ptr<ScreenshotService> m_screenshots;
    std::unique_ptr<DownloadService> m_downloads;
    std::optional<QString> m_currentUrl;
    std::optional<QString> m_qualityCap;
    bool m_userPaused = false;
    QMetaObject::Connection m_playingSub;
    TimerHandle m_resumeRetry;
    QMetaObject::Connection m_startSeekReport;
    TimerHandle m_startSeekTimeout;
    std::shared_ptr<Completion> m_disposing;
    ShutdownTask m_shutdownTask;
    bool m_cacheConfigured = false;
    std::optional<QDateTime> m_lastUserSeekAt;
};

} // namespace morvet
