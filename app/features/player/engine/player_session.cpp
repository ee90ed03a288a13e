/*
 * Drives one player through opening a stream, keeping it playing, reopening it and shutting down.
 * An open sets the cache options and observers on first use, then the quality cap, then loads the
 * address and may correct the start position. m_userPaused separates a pause the user asked for
 * from one libmpv made by itself; the pause observer and the one-second retry both consult it
 * before they resume playback. Coroutines started from outside hold a shared pointer to the
 * session across their waits, so sessions must come from create(). Disposal runs once, in a fixed
 * order, whether the screen or the shutdown coordinator asks for it.
 */
#include "features/player/engine/player_session.h"

#include "core/config/app_paths.h"
#include "core/config/private_files.h"
#include "core/utils/app_error.h"
#include "core/utils/cache_wipe.h"
#include "core/utils/log.h"
#include "features/player/engine/mpv_player.h"
#include "features/player/engine/stream_address.h"

#include <QDir>
#include <QtConcurrent>

#include <QCoroFuture>

namespace morvet {

namespace {

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Runs a command whose failure the session ignores.
QCoro::Task<> ignoring(QCoro::Task<> task) {
    // QCoro tasks start running when called, so a caller may also drop the returned task: the
    // command still goes out, and its failure ends here instead of reaching anyone.
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

// Observed only to be logged, in this order, after "pause".
QStringList loggedProperties() {
    return {QStringLiteral("core-idle"), QStringLiteral("paused-for-cache"), QStringLiteral("cache-buffering-state"),
            QStringLiteral("demuxer-cache-time"), QStringLiteral("eof-reached")};
}

// The cache, demuxer and seeking options, in the order they are set.
QList<std::pair<QString, QString>> cacheOptions(const QString &dir) {
    // Both demuxer limits are 64 MiB (64 * 1024 * 1024 bytes). keep-open makes libmpv pause at the
    // end of a file instead of closing it; that pause is why handleSelfPause() and the resume
    // retry check nearEof() before they press on.
    return {
        {QStringLiteral("cache"), QStringLiteral("yes")},
        {QStringLiteral("cache-on-disk"), QStringLiteral("yes")},
        {QStringLiteral("cache-dir"), dir},
        {QStringLiteral("cache-secs"), QStringLiteral("10")},
        {QStringLiteral("demuxer-max-bytes"), QStringLiteral("67108864")},
        {QStringLiteral("demuxer-max-back-bytes"), QStringLiteral("67108864")},
        {QStringLiteral("demuxer-readahead-secs"), QStringLiteral("1")},
        {QStringLiteral("initial-audio-sync"), QStringLiteral("no")},
        {QStringLiteral("force-seekable"), QStringLiteral("yes")},
        {QStringLiteral("keep-open"), QStringLiteral("always")},
        {QStringLiteral("hr-seek"), QStringLiteral("no")},
        {QStringLiteral("cache-pause"), QStringLiteral("no")},
        {QStringLiteral("cache-pause-initial"), QStringLiteral("no")},
        {QStringLiteral("cache-pause-wait"), QStringLiteral("0")},
    };
}

// Runs on a worker: the wipe touches the disk.
std::optional<QString> wipeCache(QString dir, QString root) {
    // An empty result means success. An AppError is turned into its message here, so the waiting
    // coroutine gets it as an ordinary value from the future.
    try {
        wipeFolderContents(dir, root);
        return std::nullopt;
    } catch (const AppError &e) {
        return e.message();
    }
}

} // namespace

// The allowed protocols depend on one another: https runs over tls and tcp, and encrypted HLS
// segments are read through crypto. Dropping one of these stops streams that never name it in
// their address.
PlayerConfiguration PlayerSession::playerConfiguration() {
    PlayerConfiguration config;
    config.logLevel = QStringLiteral("error");
    config.bufferSize = 67108864;
    // "file" is left out on purpose: the streams come from remote playlists
    // and must not reach local files through a nested playlist or segment.
    config.protocolWhitelist = {QStringLiteral("udp"),  QStringLiteral("rtp"),   QStringLiteral("tcp"),
                                QStringLiteral("tls"),  QStringLiteral("data"),  QStringLiteral("http"),
                                QStringLiteral("https"), QStringLiteral("crypto")};
    return config;
}

std::shared_ptr<PlayerSession> PlayerSession::create() { return create(Dependencies{}); }

std::shared_ptr<PlayerSession> PlayerSession::create(Dependencies dependencies) {
    if (!dependencies.makePlayer) {
        dependencies.makePlayer = [](const PlayerConfiguration &config) -> std::unique_ptr<IPlayer> {
            return std::make_unique<MpvPlayer>(config);
        };
    }
    // The coordinator is kept as a plain pointer and used again in the destructor and at the end
    // of disposal, so one passed in must outlive the session.
    if (!dependencies.shutdown)
        dependencies.shutdown = &ShutdownCoordinator::instance();

    // Released from the event loop: a session may let go of itself from
    // inside one of its own handlers.
    std::shared_ptr<PlayerSession> session(new PlayerSession(std::move(dependencies)),
                                           [](PlayerSession *s) { s->deleteLater(); });
    // The session stores the task and the task stores this callback, so a shared pointer here
    // would form a cycle and the session would never be freed. Registration also has to wait until
    // the shared pointer exists, which is why the constructor does not do it.
    std::weak_ptr<PlayerSession> weak = session;
    session->m_shutdownTask = makeShutdownTask([weak] { return disposeFromShutdown(weak); });
    session->m_shutdown->registerTask(session->m_shutdownTask);
    return session;
}

// Members are initialised in the order the class declares them, not the order written here.
// m_player must therefore be declared before m_videoController and m_screenshots, which take it
// while being built.
PlayerSession::PlayerSession(Dependencies dependencies)
    : m_scheduler(&appScheduler()), m_shutdown(dependencies.shutdown),
      m_player(dependencies.makePlayer(playerConfiguration())),
      m_videoController(std::make_unique<VideoController>(m_player.get())),
      m_screenshots(std::make_unique<ScreenshotService>(*m_player)), m_downloads(std::make_unique<DownloadService>()) {}

PlayerSession::~PlayerSession() {
    m_resumeRetry.cancel();
    cancelStartSeek();
    QObject::disconnect(m_playingSub);
    // Once disposal has begun, doDisposeAsync() unregisters the task itself as its last step, and
    // runDispose() keeps the session alive until then.
    if (!m_disposing && m_shutdownTask)
        m_shutdown->unregisterTask(m_shutdownTask);
}

QString PlayerSession::cacheDir() {
    const QString dir = AppPaths::playerCacheDir();
    // Both callers, configureCache() and reopenWithFreshCache(), catch this AppError and log it,
    // so a missing folder does not stop the stream from being opened.
    if (!PrivateFiles::makeFolders(dir))
        throw AppError(QStringLiteral("cannot create the cache folder ") + dir);
    return dir;
}

bool PlayerSession::fileReady() const { return m_player->state().durationMs > 0; }

// With a duration of 60000 ms, position 57001 leaves 2999 ms, which counts as 2 and is near the
// end; position 57000 leaves 3 and is not. A position past the duration gives a negative rest and
// also counts as near the end. An unknown duration does not.
bool PlayerSession::nearEof() const {
    const PlayerState &state = m_player->state();
    if (state.durationMs <= 0)
        return false;
    // Whole seconds, truncated toward zero: 2.9 s left counts as 2.
    const qint64 remainingSeconds = (state.durationMs - state.positionMs) / 1000;
    return remainingSeconds <= 2;
}

QCoro::Task<> PlayerSession::open(QString url, qint64 startAtMs) {
    // The caller may drop its reference during one of the waits below; this copy lives in the
    // coroutine frame and keeps the members valid until the end.
    const std::shared_ptr<PlayerSession> keep = shared_from_this();
    // Comes before any state changes, so an exception from it leaves the current address and the
    // pause flag as they were.
    requirePlayableStreamAddress(url);
    m_currentUrl = url;
    m_userPaused = false;
    QCoro::Task<> configuring = configureCache();
    co_await configuring;
    QCoro::Task<> capping = applyQualityCap(m_qualityCap);
    co_await capping;
    if (disposed())
        co_return; // the screen went while the options were set
    // Unlike the user commands, this failure is passed on to the caller, and the start position
    // check is then not set up. A start of zero or less means no wanted position.
    QCoro::Task<> opening =
        m_player->open(url, startAtMs > 0 ? std::optional<qint64>(startAtMs) : std::nullopt, true);
    co_await opening;
    if (startAtMs > 0)
        ensureSeekTo(startAtMs);
}

void PlayerSession::ensureSeekTo(qint64 startAtMs) {
    // Waits for the first duration report (at most 8 s), then seeks when
    // libmpv started more than 2 s before the wanted position. A time-out
    // or a failed seek ends it silently; a newer open replaces it.
    cancelStartSeek();
    m_startSeekReport = connect(m_player.get(), &IPlayer::durationChanged, this, [this, startAtMs](qint64 ms) {
        if (ms < 1)
            return;
        // Cancelled before the seek, so later duration reports cannot pull the user back to the
        // start position. For a start of 60000 ms, a position of 57999 leads to a seek and 58000
        // is accepted. A start of 2000 ms or less never leads to one unless the position is
        // negative.
        cancelStartSeek();
        if (m_player->state().positionMs < startAtMs - 2000)
            ignoring(m_player->seek(startAtMs));
    });
    m_startSeekTimeout = m_scheduler->singleShot(8000, [this] { cancelStartSeek(); });
}

void PlayerSession::cancelStartSeek() {
    QObject::disconnect(m_startSeekReport);
    m_startSeekReport = {};
    m_startSeekTimeout.cancel();
}

// An AppError is logged and swallowed, so configureCache() goes on to the next property and then
// to the options when one cannot be observed.
QCoro::Task<> PlayerSession::observe(QString name, std::function<void(const QString &)> listener) {
    try {
        QCoro::Task<> observing = m_player->observeMpvProperty(name, std::move(listener));
        co_await observing;
    } catch (const AppError &e) {
        log::app(QStringLiteral("observeProperty ") + name + QStringLiteral(" failed: ") + e.message());
    }
}

QCoro::Task<> PlayerSession::setMpvProp(QString name, QString value) {
    try {
        QCoro::Task<> setting = m_player->setMpvProperty(name, value);
        co_await setting;
    } catch (const AppError &e) {
        log::app(QStringLiteral("setProperty ") + name + QLatin1Char('=') + value + QStringLiteral(" failed: ") +
                 e.message());
    }
}

QCoro::Task<> PlayerSession::configureCache() {
    if (m_cacheConfigured)
        co_return;
    // Set before the first wait, so a second open() arriving meanwhile does not register the
    // observers again.
    m_cacheConfigured = true; // a failure below is not retried
    try {
        const QString dir = cacheDir();

        // (Listeners are made before the co_await: GCC 12 mishandles a
        // capturing lambda written inside a co_await expression.)
        std::function<void(const QString &)> onPause = [this](const QString &value) { handleSelfPause(value); };
        QCoro::Task<> observingPause = observe(QStringLiteral("pause"), std::move(onPause));
        co_await observingPause;
        for (const QString &name : loggedProperties()) {
            std::function<void(const QString &)> logValue = [name](const QString &value) {
                log::trace(QStringLiteral("mpv[") + name + QStringLiteral("]=") + value);
            };
            QCoro::Task<> observing = observe(name, std::move(logValue));
            co_await observing;
        }

        // Calls the player directly rather than setMpvProp(), which swallows errors: the first
        // option that fails ends the loop, and the options after it are not set.
        for (const auto &[name, value] : cacheOptions(dir)) {
            QCoro::Task<> setting = m_player->setMpvProperty(name, value);
            co_await setting;
        }
    } catch (const AppError &e) {
        // The stack of the failure is not available in C++; the message is.
        log::app(QStringLiteral("mpv cache config failed: ") + e.message());
    }
}

void PlayerSession::handleSelfPause(const QString &value) {
    log::trace(QStringLiteral("mpv[pause]=") + value + QStringLiteral(" (userPaused=") + flag(m_userPaused) +
             QStringLiteral(", fileReady=") + flag(fileReady()) + QStringLiteral(", nearEof=") + flag(nearEof()) +
             QLatin1Char(')'));
    // Also ends the cycle this handler starts: the pause=no it writes below comes back as a report
    // of "no" and stops here.
    if (value != QLatin1String("yes"))
        return;
    if (m_userPaused) {
        log::trace(QStringLiteral("mpv pause=yes but userPaused=true - leaving paused"));
        return;
    }
    // A pause near the end of the file, or before the duration is known, stays.
    if (fileReady() && !nearEof()) {
        log::app(QStringLiteral("mpv self-paused (cache=full, !userPaused, !EOF) - forcing pause=no via direct property"));
        // Not awaited, as this is a plain callback; the task has already started, and setMpvProp()
        // logs an AppError itself.
        setMpvProp(QStringLiteral("pause"), QStringLiteral("no"));
    }
}

QCoro::Task<> PlayerSession::applyQualityCap(std::optional<QString> value) {
    // Stored before the check below, so a cap chosen ahead of the first open is kept for open() to
    // apply. An empty optional removes the cap.
    m_qualityCap = value;
    if (!m_cacheConfigured)
        co_return; // open() applies it right after the options
    try {
        // libmpv rejects an empty "hls-bitrate" and would keep the old cap:
        // no cap is libmpv's own default, "max".
        QCoro::Task<> setting =
            m_player->setMpvProperty(QStringLiteral("hls-bitrate"), value.value_or(QStringLiteral("max")));
        co_await setting;
        log::app(QStringLiteral("hls-bitrate set to \"") + value.value_or(QStringLiteral("(auto)")) +
                 QLatin1Char('"'));
    } catch (const AppError &e) {
        log::app(QStringLiteral("applyQualityCap failed: ") + e.message());
    }
}

QCoro::Task<> PlayerSession::reopenWithFreshCache(QString url, qint64 startAtMs) {
    const std::shared_ptr<PlayerSession> keep = shared_from_this();
    // Only the result of streamOrigin() is logged in place of the full address. The start is cut
    // to whole seconds: 90500 ms is logged as 90s.
    log::app(QStringLiteral("reopenWithFreshCache start url=") + streamOrigin(url) + QStringLiteral(" startAt=") +
             QString::number(startAtMs / 1000) + QLatin1Char('s'));
    // Playback is stopped and given 200 ms to settle before the wipe, because libmpv keeps its
    // disk cache in the folder about to be emptied.
    QCoro::Task<> stopping = ignoring(m_player->stop());
    co_await stopping;
    QCoro::Task<> settle = m_scheduler->sleep(200);
    co_await settle;
    if (disposed())
        co_return; // the screen closed during the pause

    QString dir;
    std::optional<QString> failure;
    try {
        dir = cacheDir();
        const QString root = AppPaths::cacheDir();
        QFuture<std::optional<QString>> wiping = QtConcurrent::run(&wipeCache, dir, root);
        failure = co_await wiping;
    } catch (const AppError &e) {
        failure = e.message();
    }
    // A failed wipe is only logged; the stream is still reopened, with whatever the folder holds.
    if (failure)
        log::app(QStringLiteral("reopenWithFreshCache wipe failed: ") + *failure);
    else
        log::app(QStringLiteral("reopenWithFreshCache wiped ") + dir);
    if (disposed())
        co_return;

    QCoro::Task<> opening = open(url, startAtMs);
    co_await opening;
}

QCoro::Task<> PlayerSession::playByUser() {
    const std::shared_ptr<PlayerSession> keep = shared_from_this();
    log::trace(QStringLiteral("playByUser called - _userPaused becoming FALSE"));
    // Cleared before the play command, since the retry started below refuses to run while the flag
    // is set.
    m_userPaused = false;
    QCoro::Task<> playing = ignoring(m_player->play());
    co_await playing;
    if (!m_player->state().playing)
        maybeStartResumeRetry(QStringLiteral("playByUser but state still paused"));
}

QCoro::Task<> PlayerSession::pauseByUser() {
    const std::shared_ptr<PlayerSession> keep = shared_from_this();
    log::trace(QStringLiteral("pauseByUser called - _userPaused becoming TRUE"));
    // Set before the pause is sent: libmpv's pause=yes report can arrive during the wait, and
    // handleSelfPause() would undo the pause if the flag were still false. The retry is stopped
    // for the same reason, as its next tick could press play.
    m_userPaused = true;
    stopResumeRetry();
    QCoro::Task<> pausing = ignoring(m_player->pause());
    co_await pausing;
}

QCoro::Task<> PlayerSession::seekByUser(qint64 positionMs) {
    const std::shared_ptr<PlayerSession> keep = shared_from_this();
    log::trace(QStringLiteral("seekByUser(") + QString::number(positionMs / 1000) +
             QStringLiteral("s) - _userPaused becoming FALSE"));
    m_userPaused = false;
    m_lastUserSeekAt = m_scheduler->clock().nowLocal();
    QCoro::Task<> seeking = ignoring(m_player->seek(positionMs));
    co_await seeking;
    // A seek also means the user wants to watch, so a paused player is started. The direct write
    // of pause=no follows even when play() failed.
    if (!m_player->state().playing) {
        QCoro::Task<> playing = ignoring(m_player->play());
        co_await playing;
        QCoro::Task<> unpausing =
            ignoring(m_player->setMpvProperty(QStringLiteral("pause"), QStringLiteral("no")));
        co_await unpausing;
    }
}

QCoro::Task<> PlayerSession::goLive() {
    const std::shared_ptr<PlayerSession> keep = shared_from_this();
    if (!m_currentUrl)
        co_return;
    // Copied because another open() may replace m_currentUrl while the stop is awaited.
    const QString url = *m_currentUrl;
    QCoro::Task<> stopping = ignoring(m_player->stop());
    co_await stopping;
    // Goes straight to the player without a start position, so the stream begins where libmpv
    // chooses; the cache options and quality cap set earlier are not sent again.
    QCoro::Task<> reopening = ignoring(m_player->open(url, std::nullopt, true));
    co_await reopening;
}

// Both steps ignore their failures, so the volume is set to zero even when pausing fails.
QCoro::Task<> PlayerSession::silence() {
    const std::shared_ptr<PlayerSession> keep = shared_from_this();
    QCoro::Task<> pausing = ignoring(m_player->pause());
    co_await pausing;
    QCoro::Task<> muting = ignoring(m_player->setVolume(0));
    co_await muting;
}

void PlayerSession::enableAutoResume() {
    // A live connection means auto-resume is already on; a second one would handle each change
    // twice.
    if (m_playingSub)
        return;
    m_playingSub = connect(m_player.get(), &IPlayer::playingChanged, this,
                           [this](bool playing) { handlePlayingChange(playing); });
    // The signal reports only changes, so a player already standing still needs this check to get
    // its retry.
    if (!m_player->state().playing)
        maybeStartResumeRetry(QStringLiteral("playing=false event"));
}

void PlayerSession::handlePlayingChange(bool playing) {
    if (!playing) {
        maybeStartResumeRetry(QStringLiteral("playing=false event"));
        return;
    }
    if (m_resumeRetry.isSet()) {
        stopResumeRetry();
        log::trace(QStringLiteral("auto-resume: mpv resumed, stopping retry timer"));
    }
}

void PlayerSession::maybeStartResumeRetry(const QString &reason) {
    // No retry for a pause the user wants, for an unknown duration or near the end. The last test
    // keeps a single timer when several callers ask, for instance playByUser() and a playing=false
    // signal.
    if (m_userPaused || m_player->state().durationMs <= 0 || nearEof() || m_resumeRetry.isSet())
        return;
    log::app(QStringLiteral("auto-resume: starting 1s retry timer (") + reason + QLatin1Char(')'));
    m_resumeRetry = m_scheduler->periodic(1000, [this] { resumeRetryTick(); });
}

// Tests the reasons to stop first. With no known duration, as while a new file loads, no branch
// applies: the tick does nothing and the timer keeps running. At 30000 of 60000 ms and not
// playing, it presses play again every second.
void PlayerSession::resumeRetryTick() {
    if (m_player->state().playing) {
        log::trace(QStringLiteral("auto-resume: mpv playing - stop retry"));
        stopResumeRetry();
    } else if (m_userPaused) {
        log::trace(QStringLiteral("auto-resume: user paused - stop retry"));
        stopResumeRetry();
    } else if (nearEof()) {
        log::trace(QStringLiteral("auto-resume: near EOF - stop retry"));
        stopResumeRetry();
    } else if (m_player->state().durationMs > 0) {
        log::trace(QStringLiteral("auto-resume retry: pressing play"));
        ignoring(m_player->play());
    }
}

void PlayerSession::stopResumeRetry() { m_resumeRetry.cancel(); }

QFuture<void> PlayerSession::disposeAsync() {
    if (!m_disposing) {
        // Assigned before runDispose(), which starts running at once: a call made from inside it
        // finds the completion and shares its future instead of starting a second disposal.
        m_disposing = std::make_shared<Completion>();
        runDispose(shared_from_this(), m_disposing);
    }
    return m_disposing->future();
}

// Takes both pointers by value so the coroutine frame owns them; doDisposeAsync() holds no
// reference of its own and relies on this one.
QCoro::Task<> PlayerSession::runDispose(std::shared_ptr<PlayerSession> self, std::shared_ptr<Completion> done) {
    try {
        QCoro::Task<> disposing = self->doDisposeAsync();
        co_await disposing;
    } catch (...) {
        // Every step ignores its own failure; nothing should arrive here.
    }
    // Reached after an exception too, so those waiting on the future are not left hanging.
    done->finish();
}

QCoro::Task<> PlayerSession::disposeFromShutdown(std::weak_ptr<PlayerSession> session) {
    // A session that is already gone has nothing to dispose, and the task completes at once.
    if (auto self = session.lock()) {
        const QFuture<void> disposing = self->disposeAsync();
        co_await disposing;
    }
}

QCoro::Task<> PlayerSession::doDisposeAsync() {
    // Comes before silence(): its pause emits playing=false, which would otherwise start a retry
    // that presses play during disposal.
    QObject::disconnect(m_playingSub);
    m_playingSub = {};
    m_resumeRetry.cancel();
    cancelStartSeek();
    // Cancelled early and awaited last, so the download winds down while the player is being
    // stopped.
    m_downloads->cancel();
    const QFuture<void> downloadEnded = m_downloads->ended();
    QCoro::Task<> silencing = silence();
    co_await silencing;
    QCoro::Task<> stopping = ignoring(m_player->stop());
    co_await stopping;
    QCoro::Task<> releasing = ignoring(m_player->dispose());
    co_await releasing;
    // The cancelled download has removed its partial file (before the process
    // ends, when this runs on the exit road).
    co_await downloadEnded;
    // Last, so the coordinator still knows of the session while its disposal is under way.
    m_shutdown->unregisterTask(m_shutdownTask);
}

} // namespace morvet
