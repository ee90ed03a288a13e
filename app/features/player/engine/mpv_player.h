#pragma once

#include "features/player/engine/i_player.h"

#include <QPointer>
#include <QVariant>

#include <atomic>
#include <memory>
#include <unordered_map>

struct mpv_handle;
struct mpv_event;

namespace morvet {

template <class T>
struct Reply;
template <class T>
struct ReplyAwaiter;

// One libmpv core. Whoever holds the last reference ends it; the handle is
// terminated off the user-interface thread (see MpvPlayer::dispose).
class MpvCore {
public:
    explicit MpvCore(mpv_handle *handle) : m_handle(handle) {}
    ~MpvCore();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;

    mpv_handle *handle() const { return m_handle; }

private:
    mpv_handle *m_handle;
};

// The player binding over libmpv's client API.
//
// Safety: the core runs with config=no, load-scripts=no, ytdl=no,
// input-default-bindings=no, input-vo-keyboard=no, terminal=no and every
// built-in script (osc, stats, console, auto profiles) off; libavformat may
// only open the protocols of PlayerConfiguration::protocolWhitelist.
//
// libmpv's events are read on the thread that made the player: the wake-up
// callback only queues a call to drainEvents() there and never calls libmpv
// itself. Commands and property writes are asynchronous (mpv_command_async,
// mpv_set_property_async) and complete when libmpv replies.
class MpvPlayer final : public IPlayer {
    Q_OBJECT
public:
    // Fails with AppError when libmpv cannot be made or initialised.
    explicit MpvPlayer(PlayerConfiguration config = {}, QObject *parent = nullptr);
    ~MpvPlayer() override;

    const PlayerState &state() const override { return m_state; }

    QCoro::Task<> open(QString url, std::optional<qint64> startMs = std::nullopt, bool play = true) override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> seek(qint64 positionMs) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setRate(double rate) override;
    QCoro::Task<> setAudioTrack(PlayerTrack track) override;
    QCoro::Task<> setSubtitleTrack(PlayerTrack track) override;
    QCoro::Task<std::optional<QImage>> screenshot() override;
    QCoro::Task<> setMpvProperty(QString name, QString value) override;
    QCoro::Task<QString> mpvProperty(QString name) override;
    QCoro::Task<> observeMpvProperty(QString name, std::function<void(const QString &)> listener) override;
    QCoro::Task<> dispose() override;
    bool isDisposed() const override { return !m_core; }

    const PlayerConfiguration &configuration() const { return m_config; }

    // The core, for the video item's render context; null once disposed.
    std::shared_ptr<MpvCore> core() const { return m_core; }

    // A libmpv command with its arguments (texts, numbers, flags, lists and
    // maps); gives libmpv's result. Fails with AppError.
    QCoro::Task<QVariant> command(QVariant args);

Q_SIGNALS:
    // The video output became usable (the video item made its render context).
    void videoOutputReady();
    // dispose() let go of the core; the video item should let go too.
    void coreReleased();

public:
    // Called by the video item, on this player's thread, once its render
    // context exists.
    void notifyVideoOutputReady();

private:
    // libmpv's answer to one asynchronous request.
    struct MpvReply {
        int error = 0;
        QVariant result;
    };

    static QCoro::Task<> waitForVideoOutput(QPointer<MpvPlayer> self, int timeoutMs);
    static void onWakeup(void *self);
    void scheduleDrain();
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void handlePropertyChange(quint64 id, const void *property);
    void finishReply(quint64 id, int error, QVariant result);
    void failAllReplies();
    void detach();

    // Starts a request; the returned awaiter completes with libmpv's reply.
    std::pair<quint64, ReplyAwaiter<MpvReply>> newReply();
    mpv_handle *handleOrThrow() const;

    void setTracks(const QVariant &trackList);
    void updateSelectedTracks();
    void setPlaying(bool playing);
    void setBuffering();

    PlayerConfiguration m_config;
    std::shared_ptr<MpvCore> m_core;
    PlayerState m_state;
    std::atomic_bool m_drainQueued{false};
    bool m_videoOutputReady = false;
    bool m_fileActive = false;   // between start of a file and its end
    bool m_fileLoaded = false;   // its headers were read (libmpv's file-loaded); only then can it play
    bool m_paused = true;        // libmpv's "pause"
    bool m_eofReached = false;
    bool m_pausedForCache = false;
    bool m_loading = false;      // opening or seeking, until playback restarts
    QString m_aid;
    QString m_sid;

    quint64 m_nextReplyId = 1;
    std::unordered_map<quint64, std::shared_ptr<Reply<MpvReply>>> m_replies;
    quint64 m_nextObserverId = 1000;
    std::unordered_map<quint64, std::function<void(const QString &)>> m_observers;
};

} // namespace morvet
