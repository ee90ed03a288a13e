/*
 * Drives one libmpv core as a player and turns its events into state and Qt signals. libmpv wakes
 * the object from its own thread, which only queues a drain; the drain then reads events on the
 * object's thread and updates m_state, and most handlers emit a signal only when a value differs.
 * Requests are coroutines that register a numbered reply, make an asynchronous libmpv call and
 * resume when the event with that number arrives. The core sits behind a shared pointer whose last
 * release may block, so teardown first stops the wakeups, then fails the waiting requests, then
 * lets a worker end the core.
 */
#include "features/player/engine/mpv_player.h"

#include "core/state/reply.h"
#include "core/utils/app_error.h"
#include "core/utils/log.h"
#include "core/utils/redact.h"
#include "features/player/engine/mpv_node.h"
#include "features/player/engine/stream_address.h"

#include "core/state/turn_queue.h"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <QCoroFuture>

#include "features/player/engine/libmpv.h"

#include <cmath>

namespace morvet {

namespace {

// Doubles as a marker: screenshot() compares an error's message with this text to tell a disposed
// player from a missing frame, so disposal errors must carry exactly this string.
const QString kDisposed = QStringLiteral("mpv player has been disposed");
// Upper limit for the wait in open(); when it runs out, loading goes ahead anyway.
constexpr int kVideoOutputWaitMs = 3000;

// Ids of the properties the binding itself observes.
enum ObservedId : quint64 {
    // libmpv hands these numbers back as reply_userdata. They must stay below 1000, because
    // handlePropertyChange sends ids from 1000 up to the listeners in m_observers.
    kPause = 1,
    kTimePos,
    kDuration,
    kEofReached,
    kPausedForCache,
    kDemuxerCacheTime,
    kTrackList,
    kAid,
    kSid,
    kSubText,
    kVolume,
    kSpeed,
    kVideoParams,
    kPartiallySeekable,
    kDemuxerCacheState,
};

// Set while a teardown worker drops the last core reference, so the core
// ends right there instead of being handed to yet another thread.
thread_local bool t_inTeardownWorker = false;

// Drops a core reference on a worker; the last one ends the core right here.
void releaseCore(std::shared_ptr<MpvCore> core) {
    // The flag is thread-local, so it affects only a release made on this worker. When another
    // holder still has the core, reset() merely drops one reference, and the later last release
    // goes through the deleter's other branch.
    t_inTeardownWorker = true;
    core.reset();
    t_inTeardownWorker = false;
}

// The text libmpv gives is its own static string, so it is copied here and never freed.
QString mpvErrorText(int error) { return QString::fromUtf8(LibMpv::get().errorString(error)); }

// libmpv's messages about the machine's audio and video outputs ("ao/alsa:
// Playback open error", "cplayer: Could not open/initialize audio device ->
// no sound.").
bool isOutputDeviceMessage(const QString &prefix, const QString &text) {
    // Matches the whole name or the name followed by a slash: "ao" and "ao/alsa" both count as
    // audio output, while a prefix such as "aob" does not.
    const auto output = [&](const QString &name) {
        return prefix == name || prefix.startsWith(name + QLatin1Char('/'));
    };
    return output(QStringLiteral("ao")) || output(QStringLiteral("vo")) ||
           (prefix == QLatin1String("cplayer") && text.contains(QLatin1String("audio device")));
}

// libmpv reports failure with negative codes, so zero and above pass. The full text goes through
// redact() because callers put property values into it.
void throwOnError(int error, const QString &what) {
    if (error < 0)
        throw AppError(redact(what + QStringLiteral(" failed: ") + mpvErrorText(error)));
}

// Resumes a waiting request from the event loop, never from inside the
// event handling.
void resumeLater(std::coroutine_handle<> waiter) {
    // finish() may hand back an empty handle, in which case there is nothing to resume. The zero
    // timer lets the current event handler return first, so a resumed coroutine cannot dispose the
    // player or start new commands in the middle of it.
    if (waiter)
        QTimer::singleShot(0, [waiter] { waiter.resume(); });
}

// A missing entry and an empty text both become nullopt, so the tracks have one single form of
// "unknown".
std::optional<QString> optionalText(const QVariantMap &map, const char *key) {
    const QVariant value = map.value(QLatin1String(key));
    if (!value.isValid() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

QImage imageFromScreenshot(const QVariant &result) {
    const QVariantMap map = result.toMap();
    const int w = map.value(QStringLiteral("w")).toInt();
    const int h = map.value(QStringLiteral("h")).toInt();
    const int stride = map.value(QStringLiteral("stride")).toInt();
    const QString format = map.value(QStringLiteral("format")).toString();
    const QByteArray data = map.value(QStringLiteral("data")).toByteArray();
    // Rejects sizes that would make QImage read past the bytes. All accepted formats use 4 bytes
    // per pixel: a 1920x1080 frame needs a stride of at least 7680 and, at that stride, 8294400
    // bytes. The cast to qsizetype keeps the product from overflowing int. A failed or empty
    // result has w = 0 and ends here too.
    if (w <= 0 || h <= 0 || stride < w * 4 || data.size() < static_cast<qsizetype>(stride) * h)
        return {};
    QImage::Format qformat = QImage::Format_Invalid;
    // libmpv names the bytes in memory order, while QImage's 32-bit RGB formats are named by the
    // value of the whole word. On a little-endian machine the two therefore read in opposite
    // order; the RGBA8888 and RGBX8888 formats are byte-ordered and match directly.
    if (format == QLatin1String("bgr0"))
        qformat = QImage::Format_RGB32; // B, G, R, 0 in memory = 0x00RRGGBB
    else if (format == QLatin1String("bgra"))
        qformat = QImage::Format_ARGB32;
    else if (format == QLatin1String("rgba"))
        qformat = QImage::Format_RGBA8888;
    else if (format == QLatin1String("rgb0"))
        qformat = QImage::Format_RGBX8888;
    if (qformat == QImage::Format_Invalid)
        return {};
    // Wraps the bytes, then copies, so the image owns its pixels.
    return QImage(reinterpret_cast<const uchar *>(data.constData()), w, h, stride, qformat).copy();
}

} // namespace

// terminateDestroy blocks until the core has ended, which is why the place where the last
// reference is dropped matters.
MpvCore::~MpvCore() {
    if (m_handle)
        LibMpv::get().terminateDestroy(m_handle);
}

MpvPlayer::MpvPlayer(PlayerConfiguration config, QObject *parent)
    : IPlayer(parent), m_config(std::move(config)) {
    qRegisterMetaType<morvet::PlayerTracks>();
    qRegisterMetaType<morvet::VideoParams>();

    // Opens libmpv when start-up has not, and makes sure the silent first
    // core exists before any player's (see startLibmpv).
    startLibmpv();
    // Until the shared pointer below takes it over, nothing owns this handle, so no step that can
    // throw may come in between.
    mpv_handle *handle = LibMpv::get().create();
    if (!handle)
        throw AppError(QStringLiteral("libmpv could not be created"));

    // The last reference ends the core; from the user-interface thread (or
    // the render thread) that blocking call is handed to a worker.
    auto deleter = [](MpvCore *core) {
        // Already on a worker from releaseCore: ending the core here lets the future that
        // dispose() awaits cover the blocking call as well.
        if (t_inTeardownWorker) {
            delete core;
            return;
        }
        // Reached when the last holder is not a teardown worker, for instance the destructor, or
        // drainEvents when its local copy outlives a dispose.
        QThreadPool::globalInstance()->start([core] { delete core; });
    };
    // From here on, a throw in the constructor releases the core through the deleter. The raw
    // handle used below stays valid because this pointer lives to the end of the constructor or
    // moves into m_core.
    std::shared_ptr<MpvCore> core(new MpvCore(handle), deleter);

    // Sets one option before the core is initialised. A refused name or value aborts the
    // construction, so the player never runs with half of its settings.
    const auto option = [handle](const char *name, const QString &value) {
        const int rc = LibMpv::get().setOptionString(handle, name, value.toUtf8().constData());
        if (rc < 0)
            throw AppError(QStringLiteral("libmpv option %1 failed: %2")
                               .arg(QString::fromLatin1(name), mpvErrorText(rc)));
    };
    QStringList whitelist = m_config.protocolWhitelist;
    // These switches keep the core independent of the machine's mpv set-up: no configuration file,
    // scripts, key bindings or on-screen controls can change how it behaves.
    option("config", QStringLiteral("no"));
    option("load-scripts", QStringLiteral("no"));
    option("ytdl", QStringLiteral("no"));
    option("input-default-bindings", QStringLiteral("no"));
    option("input-vo-keyboard", QStringLiteral("no"));
    option("terminal", QStringLiteral("no"));
    option("osc", QStringLiteral("no"));
    // The screen draws the subtitles itself, from "sub-text"; libmpv's own
    // drawing is invisible text: transparent, without border, shadow or
    // background, and without a file's own (ASS) styles.
    option("sub-color", QStringLiteral("#00000000"));
    option("sub-border-size", QStringLiteral("0"));
    option("sub-shadow-offset", QStringLiteral("0"));
    option("sub-back-color", QStringLiteral("#00000000"));
    option("sub-font-size", QStringLiteral("1"));
    option("sub-ass-override", QStringLiteral("strip"));
    option("load-stats-overlay", QStringLiteral("no"));
    option("load-osd-console", QStringLiteral("no"));
    option("load-auto-profiles", QStringLiteral("no"));
    // Keeps the core alive with no file loaded, so it can wait for the first loadfile and survives
    // a stop or the end of a file.
    option("idle", QStringLiteral("yes"));
    // With the value "libmpv" the picture goes through a render context made elsewhere, and open()
    // waits for that context before loading.
    option("vo", m_config.videoOutput);
    // Decoding stays in software (libmpv's default); no hardware interop is probed.
    option("hwdec", QStringLiteral("no"));
    option("gpu-hwdec-interop", QStringLiteral("no"));
    // An empty setting leaves the choice of the audio output to libmpv.
    if (!m_config.audioOutput.isEmpty())
        option("ao", m_config.audioOutput);
    option("mute", m_config.muted ? QStringLiteral("yes") : QStringLiteral("no"));
    option("demuxer-max-bytes", QString::number(m_config.bufferSize));
    option("user-agent", QString::fromLatin1(kStreamUserAgent));
    // The square brackets quote the value inside libmpv's key=value list. A whitelist of http,
    // https and tcp gives protocol_whitelist=[http,https,tcp]; without the brackets the commas
    // would start new entries.
    option("demuxer-lavf-o", QStringLiteral("protocol_whitelist=[%1]").arg(whitelist.join(QLatin1Char(','))));

    // Must follow the options above: several of them, such as config and load-scripts, take effect
    // only when set before initialisation.
    const int init = LibMpv::get().initialize(handle);
    if (init < 0)
        throw AppError(QStringLiteral("libmpv could not be initialised: ") + mpvErrorText(init));

    // The level also decides what counts as a playback error, since handleEvent emits
    // errorOccurred for each log message that is not about an output device. A chattier level
    // would report ordinary messages as errors.
    LibMpv::get().requestLogMessages(handle, m_config.logLevel.toUtf8().constData());
    // The format asked for here must match the reader used in handlePropertyChange. With a
    // mismatch the readers fall back to false, 0 or empty, without any error.
    const struct {
        quint64 id;
        const char *name;
        mpv_format format;
    } observed[] = {
        {kPause, "pause", MPV_FORMAT_FLAG},
        {kTimePos, "time-pos", MPV_FORMAT_DOUBLE},
        {kDuration, "duration", MPV_FORMAT_DOUBLE},
        {kEofReached, "eof-reached", MPV_FORMAT_FLAG},
        {kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG},
        {kDemuxerCacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE},
        {kTrackList, "track-list", MPV_FORMAT_NODE},
        {kAid, "aid", MPV_FORMAT_STRING},
        {kSid, "sid", MPV_FORMAT_STRING},
        {kSubText, "sub-text", MPV_FORMAT_STRING},
        {kVolume, "volume", MPV_FORMAT_DOUBLE},
        {kSpeed, "speed", MPV_FORMAT_DOUBLE},
        {kVideoParams, "video-params", MPV_FORMAT_NODE},
        {kPartiallySeekable, "partially-seekable", MPV_FORMAT_FLAG},
        {kDemuxerCacheState, "demuxer-cache-state", MPV_FORMAT_NODE},
    };
    for (const auto &p : observed)
        LibMpv::get().observeProperty(handle, p.id, p.name, p.format);

    // The members are complete before the callback is installed, because libmpv may call onWakeup
    // from another thread from that moment on.
    m_core = std::move(core);
    LibMpv::get().setWakeupCallback(handle, &MpvPlayer::onWakeup, this);
}

MpvPlayer::~MpvPlayer() {
    // Comes first so that libmpv's thread stops calling into an object that is going away.
    detach();
    failAllReplies();
    // Dropping the reference hands the blocking end of the core to a worker.
    m_core.reset();
}

void MpvPlayer::onWakeup(void *self) { static_cast<MpvPlayer *>(self)->scheduleDrain(); }

void MpvPlayer::scheduleDrain() {
    // Runs on a libmpv thread: no libmpv call here, only a queued call.
    if (!m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(this, &MpvPlayer::drainEvents, Qt::QueuedConnection);
}

void MpvPlayer::drainEvents() {
    // Cleared before reading, not after: a wakeup that comes during the loop then queues another
    // drain, whereas clearing it at the end could lose that wakeup and leave events unread.
    m_drainQueued = false;
    // Holding the core keeps the handle valid even when a handler disposes.
    const std::shared_ptr<MpvCore> core = m_core;
    // m_core is checked again on each round, since a slot run by handleEvent may dispose the
    // player; the remaining events are then left unread.
    while (core && m_core) {
        // A timeout of 0 returns at once, with MPV_EVENT_NONE when the queue is empty, so the loop
        // never blocks the event loop.
        const mpv_event *event = LibMpv::get().waitEvent(core->handle(), 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvPlayer::detach() {
    if (m_core)
        LibMpv::get().setWakeupCallback(m_core->handle(), nullptr, nullptr);
}

// Guards each request: after disposal m_core is empty, and the caller gets the disposed error
// instead of a null handle.
mpv_handle *MpvPlayer::handleOrThrow() const {
    if (!m_core)
        throw AppError(kDisposed);
    return m_core->handle();
}

// Registers a reply under a fresh id and returns both. The caller passes the id to libmpv and
// awaits the awaiter. If libmpv refuses the call, no event will follow, so the caller must erase
// the entry itself.
std::pair<quint64, ReplyAwaiter<MpvPlayer::MpvReply>> MpvPlayer::newReply() {
    const quint64 id = m_nextReplyId++;
    auto reply = std::make_shared<Reply<MpvReply>>();
    m_replies.emplace(id, reply);
    return {id, ReplyAwaiter<MpvReply>{reply}};
}

void MpvPlayer::finishReply(quint64 id, int error, QVariant result) {
    auto it = m_replies.find(id);
    // An unknown id is ignored; its request has already been finished or taken out of the map.
    if (it == m_replies.end())
        return;
    std::shared_ptr<Reply<MpvReply>> reply = it->second;
    m_replies.erase(it);
    // The value has to be in place before finish(), because the resumed coroutine reads it
    // straight away.
    reply->value.emplace(MpvReply{error, std::move(result)});
    resumeLater(reply->finish());
}

void MpvPlayer::failAllReplies() {
    // Works on a moved-out map, so each waiting request is answered once and the member is already
    // empty.
    auto replies = std::move(m_replies);
    m_replies.clear();
    for (auto &[id, reply] : replies) {
        // This error code is the sign of disposal: command(), setMpvProperty() and mpvProperty()
        // turn it into the disposed error. After their wait those three use only their own locals,
        // not the player, and must stay that way since the destructor comes through here too.
        reply->value.emplace(MpvReply{MPV_ERROR_UNINITIALIZED, {}});
        resumeLater(reply->finish());
    }
}

// The event and its data belong to libmpv and last only until the next waitEvent, so anything kept
// must be copied out here.
void MpvPlayer::handleEvent(const mpv_event &event) {
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
        handlePropertyChange(event.reply_userdata, event.data);
        break;
    case MPV_EVENT_COMMAND_REPLY: {
        QVariant result;
        if (event.error >= 0 && event.data)
            result = toVariant(static_cast<const mpv_event_command *>(event.data)->result);
        finishReply(event.reply_userdata, event.error, std::move(result));
        break;
    }
    case MPV_EVENT_SET_PROPERTY_REPLY:
        finishReply(event.reply_userdata, event.error, {});
        break;
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        QVariant result;
        const auto *property = static_cast<const mpv_event_property *>(event.data);
        // mpvProperty() asks for the string format, for which data points to a char pointer, hence
        // the one dereference. On an error the result stays invalid and only the code is passed
        // on.
        if (event.error >= 0 && property && property->format == MPV_FORMAT_STRING)
            result = QString::fromUtf8(*static_cast<char **>(property->data));
        finishReply(event.reply_userdata, event.error, std::move(result));
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *message = static_cast<const mpv_event_log_message *>(event.data);
        const QString prefix = QString::fromUtf8(message->prefix);
        const QString text = prefix + QStringLiteral(": ") + QString::fromUtf8(message->text).trimmed();
        // A missing sound card or video output says nothing about the stream:
        // it is logged, but it is no error of the playback (a live channel
        // would reconnect, and end, over it).
        if (isOutputDeviceMessage(prefix, text)) {
            log::tagged(QStringLiteral("Player"), QStringLiteral("output: ") + text);
            break;
        }
        Q_EMIT errorOccurred(redact(text));
        break;
    }
    case MPV_EVENT_START_FILE: {
        // Both flags must be set before setBuffering() below, which works out its value from them.
        m_fileActive = true;
        m_loading = true;
        m_eofReached = false;
        m_state.positionMs = 0;
        m_state.durationMs = 0;
        m_state.bufferMs = 0;
        m_state.subtitle.clear();
        // Clears the end mark of the previous file, so that a replay can report completion again.
        if (m_state.completed) {
            m_state.completed = false;
            Q_EMIT completedChanged(false);
        }
        Q_EMIT positionChanged(0);
        Q_EMIT durationChanged(0);
        Q_EMIT bufferChanged(0);
        setBuffering();
        // Not playing yet: nothing of the stream has been read. A server that
        // takes the request and never sends data never gets further.
        m_fileLoaded = false;
        setPlaying(false);
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        // Only now may the player count as playing. When "pause" changed earlier, kPause just
        // stored it in m_paused, and that value is applied here.
        m_fileLoaded = true;
        setPlaying(!m_paused);
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        // Ends the loading phase begun by MPV_EVENT_START_FILE or MPV_EVENT_SEEK: pictures or
        // sound are flowing again.
        m_loading = false;
        setBuffering();
        break;
    case MPV_EVENT_SEEK:
        m_loading = true;
        setBuffering();
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        // With no active file setBuffering() gives false, even if "paused-for-cache" is still set.
        m_fileActive = false;
        m_fileLoaded = false;
        m_loading = false;
        setBuffering();
        setPlaying(false);
        // Only an error or a real end of file is reported. A file ended by stop, or replaced by
        // another loadfile, has a different reason and counts as neither failed nor completed.
        if (end && end->reason == MPV_END_FILE_REASON_ERROR) {
            Q_EMIT errorOccurred(redact(QStringLiteral("Failed to open the stream: ") + mpvErrorText(end->error)));
            Q_EMIT openFailed();
        }
        // "eof-reached" can set the same mark, so the check keeps completedChanged(true) from
        // being sent twice.
        if (end && end->reason == MPV_END_FILE_REASON_EOF && !m_state.completed) {
            m_state.completed = true;
            Q_EMIT completedChanged(true);
        }
        break;
    }
    case MPV_EVENT_SHUTDOWN:
        // Only the wakeups stop here; m_core stays until dispose() or the destructor releases it.
        detach();
        break;
    default:
        break;
    }
}

void MpvPlayer::handlePropertyChange(quint64 id, const void *data) {
    const auto *property = static_cast<const mpv_event_property *>(data);
    if (!property)
        return;
    // libmpv sends no value when a property is unavailable, such as the duration with no file
    // loaded. Each reader below then gives false, 0 or empty, and a case that must keep its old
    // value has to test this itself.
    const bool none = property->format == MPV_FORMAT_NONE || !property->data;
    const auto flag = [&] { return !none && property->format == MPV_FORMAT_FLAG && *static_cast<int *>(property->data) != 0; };
    const auto number = [&] {
        return !none && property->format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(property->data) : 0.0;
    };
    const auto text = [&] {
        return !none && property->format == MPV_FORMAT_STRING ? QString::fromUtf8(*static_cast<char **>(property->data))
                                                             : QString();
    };
    const auto node = [&] {
        return !none && property->format == MPV_FORMAT_NODE ? toVariant(*static_cast<mpv_node *>(property->data))
                                                           : QVariant();
    };
    const auto toMs = [](double seconds) {
        // Rounds to whole milliseconds: 12.3456 s gives 12346. NaN and infinity become 0, since
        // rounding them to an integer has no defined result.
        return std::isfinite(seconds) ? static_cast<qint64>(std::llround(seconds * 1000.0)) : qint64(0);
    };

    // Ids of listeners added by observeMpvProperty(). An unavailable property reaches the listener
    // as an empty text.
    if (id >= 1000) {
        auto it = m_observers.find(id);
        if (it != m_observers.end()) {
            auto listener = it->second; // the listener may add observers
            listener(text());
        }
        return;
    }

    switch (id) {
    case kPause:
        m_paused = flag();
        // Without a loaded file the result is false even when "pause" is off;
        // MPV_EVENT_FILE_LOADED makes up for it later.
        setPlaying(m_fileLoaded && !m_paused);
        break;
    case kTimePos: {
        // Keeps the last position while libmpv has none; otherwise number() would give 0 and the
        // position would jump to the start.
        if (none)
            break;
        const qint64 ms = std::max<qint64>(0, toMs(number()));
        if (ms != m_state.positionMs) {
            m_state.positionMs = ms;
            Q_EMIT positionChanged(ms);
        }
        break;
    }
    case kDuration: {
        const qint64 ms = std::max<qint64>(0, toMs(number()));
        if (ms != m_state.durationMs) {
            m_state.durationMs = ms;
            Q_EMIT durationChanged(ms);
        }
        break;
    }
    case kEofReached: {
        m_eofReached = flag();
        if (m_eofReached != m_state.completed) {
            m_state.completed = m_eofReached;
            Q_EMIT completedChanged(m_eofReached);
        }
        break;
    }
    case kPausedForCache:
        m_pausedForCache = flag();
        setBuffering();
        break;
    case kDemuxerCacheTime: {
        const qint64 ms = std::max<qint64>(0, toMs(number()));
        if (ms != m_state.bufferMs) {
            m_state.bufferMs = ms;
            Q_EMIT bufferChanged(ms);
        }
        break;
    }
    case kTrackList:
        setTracks(node());
        break;
    case kAid:
        m_aid = text();
        updateSelectedTracks();
        break;
    case kSid:
        m_sid = text();
        updateSelectedTracks();
        break;
    case kSubText: {
        QStringList lines;
        const QString value = text();
        // Splitting an empty text would give a list with one empty line, so the empty case keeps
        // an empty list, meaning no subtitle. "One\nTwo" gives two lines.
        if (!value.isEmpty())
            lines = value.split(QLatin1Char('\n'));
        if (lines != m_state.subtitle) {
            m_state.subtitle = lines;
            Q_EMIT subtitleChanged(lines);
        }
        break;
    }
    case kVolume:
        // Compares with the last known value, and ignores an unavailable volume rather than taking
        // it for 0.
        if (!none && number() != m_state.volume) {
            m_state.volume = number();
            Q_EMIT volumeChanged(m_state.volume);
        }
        break;
    case kSpeed:
        if (!none && number() != m_state.rate) {
            m_state.rate = number();
            Q_EMIT rateChanged(m_state.rate);
        }
        break;
    case kPartiallySeekable:
        // (With force-seekable, libmpv calls a stream that cannot seek by
        // itself "partially seekable": only its cache can be sought in.)
        m_state.cacheOnlySeeking = flag();
        break;
    case kDemuxerCacheState: {
        QList<SeekRange> ranges;
        // Missing entries give an empty list, so the ranges clear when no cache state is
        // available. A range from 12.5 to 60 seconds is stored as 12500 to 60000. No signal is
        // sent: readers take the current value from the state.
        for (const QVariant &entry : node().toMap().value(QStringLiteral("seekable-ranges")).toList()) {
            const QVariantMap range = entry.toMap();
            ranges.append({toMs(range.value(QStringLiteral("start")).toDouble()),
                           toMs(range.value(QStringLiteral("end")).toDouble())});
        }
        m_state.seekableRanges = ranges;
        break;
    }
    case kVideoParams: {
        const QVariantMap map = node().toMap();
        VideoParams params;
        params.width = map.value(QStringLiteral("w")).toInt();
        params.height = map.value(QStringLiteral("h")).toInt();
        params.aspect = map.value(QStringLiteral("aspect")).toDouble();
        params.pixelFormat = map.value(QStringLiteral("pixelformat")).toString();
        params.rotate = map.value(QStringLiteral("rotate")).toInt();
        // Without video all fields are zero or empty, so losing the picture counts as a change as
        // well.
        if (params == m_state.videoParams)
            break;
        m_state.videoParams = params;
        // Sent before the width and height are updated; a slot that needs the new size must take
        // it from params, not from m_state.width or m_state.height.
        Q_EMIT videoParamsChanged(params);
        if (params.width != m_state.width) {
            m_state.width = params.width;
            Q_EMIT widthChanged(params.width);
        }
        if (params.height != m_state.height) {
            m_state.height = params.height;
            Q_EMIT heightChanged(params.height);
        }
        break;
    }
    default:
        break;
    }
}

void MpvPlayer::setTracks(const QVariant &trackList) {
    PlayerTracks tracks;
    for (const QVariant &entry : trackList.toList()) {
        const QVariantMap map = entry.toMap();
        // libmpv gives the track id as an integer, and the text form ("2") is what "aid" and "sid"
        // report, so updateSelectedTracks() can compare them directly.
        PlayerTrack track{map.value(QStringLiteral("id")).toString(), optionalText(map, "title"),
                          optionalText(map, "lang"), optionalText(map, "codec"),
                          map.value(QStringLiteral("demux-channel-count")).toInt()};
        const QString type = map.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("video"))
            tracks.video.append(track);
        else if (type == QLatin1String("audio"))
            tracks.audio.append(track);
        else if (type == QLatin1String("sub"))
            tracks.subtitle.append(track);
    }
    // An unchanged list cannot change the selection, because new values of "aid" and "sid" bring
    // their own events.
    if (tracks == m_state.tracks)
        return;
    m_state.tracks = tracks;
    Q_EMIT tracksChanged(m_state.tracks);
    // An id may arrive before the list that contains it, so the selection is worked out again with
    // each new list.
    updateSelectedTracks();
}

// Finds the selected tracks from the ids and the lists. With audio tracks "1" and "2", the id "2"
// gives the second track, "no" gives no track, and "auto", an empty id or one not yet in the list
// gives the automatic track.
void MpvPlayer::updateSelectedTracks() {
    const auto pick = [](const QList<PlayerTrack> &list, const QString &id) {
        if (id.isEmpty())
            return PlayerTrack::autoTrack();
        for (const PlayerTrack &track : list) {
            if (track.id == id)
                return track;
        }
        return id == QLatin1String("no") ? PlayerTrack::noTrack() : PlayerTrack::autoTrack();
    };
    const PlayerTrack audio = pick(m_state.tracks.audio, m_aid);
    const PlayerTrack subtitle = pick(m_state.tracks.subtitle, m_sid);
    if (audio == m_state.audioTrack && subtitle == m_state.subtitleTrack)
        return;
    // Both are stored before the one signal, so a slot never sees a new audio track beside an old
    // subtitle track.
    m_state.audioTrack = audio;
    m_state.subtitleTrack = subtitle;
    Q_EMIT selectedTracksChanged();
}

void MpvPlayer::setPlaying(bool playing) {
    if (playing == m_state.playing)
        return;
    m_state.playing = playing;
    Q_EMIT playingChanged(playing);
}

void MpvPlayer::setBuffering() {
    // Two causes share one signal: the cache has run dry, or a start or seek has not yet
    // delivered. Both count only while a file is active. If the cache fills while a seek is still
    // under way, the result stays true.
    const bool buffering = m_fileActive && (m_pausedForCache || m_loading);
    if (buffering == m_state.buffering)
        return;
    m_state.buffering = buffering;
    Q_EMIT bufferingChanged(buffering);
}

void MpvPlayer::notifyVideoOutputReady() {
    // Only the first call has an effect; later calls of open() see the flag and skip their wait.
    if (m_videoOutputReady)
        return;
    m_videoOutputReady = true;
    Q_EMIT videoOutputReady();
}

// Sends a command given as a list or as a map with named arguments and returns its result. The
// builder is a local of the coroutine, so the nodes it owns outlast the call that reads them.
QCoro::Task<QVariant> MpvPlayer::command(QVariant args) {
    mpv_handle *handle = handleOrThrow();
    NodeBuilder builder;
    mpv_node node = builder.build(args);
    auto [id, awaiter] = newReply();
    const int rc = LibMpv::get().commandNodeAsync(handle, id, &node);
    if (rc < 0) {
        // A refused call never gets a reply event, so its entry would otherwise stay in the map
        // until disposal.
        m_replies.erase(id);
        throw AppError(QStringLiteral("mpv command failed: ") + mpvErrorText(rc));
    }
    // Needed only for the error text: the first list item or the "name" entry, so a failed seek
    // reads "mpv seek failed: ...".
    const QString name = args.typeId() == QMetaType::QVariantMap ? args.toMap().value(QStringLiteral("name")).toString()
                                                                : args.toList().value(0).toString();
    MpvReply reply = co_await awaiter;
    if (reply.error == MPV_ERROR_UNINITIALIZED)
        throw AppError(kDisposed);
    throwOnError(reply.error, QStringLiteral("mpv ") + name);
    co_return reply.result;
}

// The arguments are taken by value, since references could dangle once the coroutine is suspended
// and the caller has gone on.
QCoro::Task<> MpvPlayer::setMpvProperty(QString name, QString value) {
    mpv_handle *handle = handleOrThrow();
    const QByteArray key = name.toUtf8();
    const QByteArray text = value.toUtf8();
    const char *data = text.constData();
    auto [id, awaiter] = newReply();
    // For the string format libmpv expects a pointer to the char pointer, hence &data.
    const int rc = LibMpv::get().setPropertyAsync(handle, id, key.constData(), MPV_FORMAT_STRING, &data);
    if (rc < 0) {
        m_replies.erase(id);
        throw AppError(QStringLiteral("setting %1 failed: %2").arg(name, mpvErrorText(rc)));
    }
    const MpvReply reply = co_await awaiter;
    if (reply.error == MPV_ERROR_UNINITIALIZED)
        throw AppError(kDisposed);
    throwOnError(reply.error, QStringLiteral("setting ") + name + QStringLiteral("=") + value);
}

QCoro::Task<QString> MpvPlayer::mpvProperty(QString name) {
    mpv_handle *handle = handleOrThrow();
    const QByteArray key = name.toUtf8();
    auto [id, awaiter] = newReply();
    const int rc = LibMpv::get().getPropertyAsync(handle, id, key.constData(), MPV_FORMAT_STRING);
    if (rc < 0) {
        m_replies.erase(id);
        throw AppError(QStringLiteral("reading %1 failed: %2").arg(name, mpvErrorText(rc)));
    }
    const MpvReply reply = co_await awaiter;
    if (reply.error == MPV_ERROR_UNINITIALIZED)
        throw AppError(kDisposed);
    throwOnError(reply.error, QStringLiteral("reading ") + name);
    co_return reply.result.toString();
}

QCoro::Task<> MpvPlayer::observeMpvProperty(QString name, std::function<void(const QString &)> listener) {
    mpv_handle *handle = handleOrThrow();
    const quint64 id = m_nextObserverId++;
    // Stored before the call, so the listener is in place when the first change event is drained.
    // Nothing is awaited: values arrive later through handlePropertyChange.
    m_observers.emplace(id, std::move(listener));
    const int rc = LibMpv::get().observeProperty(handle, id, name.toUtf8().constData(), MPV_FORMAT_STRING);
    if (rc < 0) {
        m_observers.erase(id);
        throw AppError(QStringLiteral("observing %1 failed: %2").arg(name, mpvErrorText(rc)));
    }
    co_return;
}

// Ends at the signal or at the timeout, whichever comes first. After an early signal the timer
// still fires and calls finish() a second time, so Completion has to accept repeated calls.
QCoro::Task<> MpvPlayer::waitForVideoOutput(QPointer<MpvPlayer> self, int timeoutMs) {
    auto done = std::make_shared<Completion>();
    const QMetaObject::Connection ready =
        QObject::connect(self.data(), &MpvPlayer::videoOutputReady, self.data(), [done] { done->finish(); });
    QTimer::singleShot(timeoutMs, self.data(), [done] { done->finish(); });
    QFuture<void> finished = done->future();
    co_await finished;
    QObject::disconnect(ready);
}

QCoro::Task<> MpvPlayer::open(QString url, std::optional<qint64> startMs, bool play) {
    // libmpv's video output fails the whole file when it starts before the
    // video item has made its render context; give the item a moment.
    if (m_config.videoOutput == QLatin1String("libmpv") && !m_videoOutputReady) {
        // The player may be destroyed during the wait, so no member may be touched afterwards
        // until this pointer has been checked.
        QPointer<MpvPlayer> self(this);
        QCoro::Task<> waiting = waitForVideoOutput(self, kVideoOutputWaitMs);
        co_await waiting;
        if (!self)
            throw AppError(kDisposed);
    }
    // Set before loadfile, so the new file starts in the wanted state and a paused open does not
    // play for a moment first.
    QCoro::Task<> pausing =
        setMpvProperty(QStringLiteral("pause"), play ? QStringLiteral("no") : QStringLiteral("yes"));
    co_await pausing;
    QVariantMap args;
    args.insert(QStringLiteral("name"), QStringLiteral("loadfile"));
    args.insert(QStringLiteral("url"), url);
    args.insert(QStringLiteral("flags"), QStringLiteral("replace"));
    // No start, zero and negative values all play from the beginning. 90500 ms becomes
    // start=90.500.
    if (startMs && *startMs > 0)
        args.insert(QStringLiteral("options"),
                    QStringLiteral("start=%1").arg(static_cast<double>(*startMs) / 1000.0, 0, 'f', 3));
    // The reply only says that libmpv took the command. Whether the stream opens shows later, in
    // MPV_EVENT_FILE_LOADED or MPV_EVENT_END_FILE.
    QCoro::Task<QVariant> loading = command(args);
    co_await loading;
}

QCoro::Task<> MpvPlayer::play() {
    QCoro::Task<> setting = setMpvProperty(QStringLiteral("pause"), QStringLiteral("no"));
    co_await setting;
}

QCoro::Task<> MpvPlayer::pause() {
    QCoro::Task<> setting = setMpvProperty(QStringLiteral("pause"), QStringLiteral("yes"));
    co_await setting;
}

QCoro::Task<> MpvPlayer::seek(qint64 positionMs) {
    // (The argument list is built first: GCC 12 cannot keep an initializer
    // list alive across co_await.)
    QVariantList args;
    // libmpv counts in seconds, so 90500 ms is sent as 90.5, measured from the start of the file
    // and not from the current position.
    args << QStringLiteral("seek") << static_cast<double>(positionMs) / 1000.0 << QStringLiteral("absolute");
    QCoro::Task<QVariant> seeking = command(args);
    co_await seeking;
}

QCoro::Task<> MpvPlayer::stop() {
    QVariantList args;
    args << QStringLiteral("stop");
    QCoro::Task<QVariant> stopping = command(args);
    co_await stopping;
}

QCoro::Task<> MpvPlayer::setVolume(double volume) {
    // Written with three decimals and a dot whatever the locale, so 55.5 becomes "55.500".
    // m_state.volume follows only when libmpv reports the change.
    QCoro::Task<> setting = setMpvProperty(QStringLiteral("volume"), QString::number(volume, 'f', 3));
    co_await setting;
}

QCoro::Task<> MpvPlayer::setRate(double rate) {
    QCoro::Task<> setting = setMpvProperty(QStringLiteral("speed"), QString::number(rate, 'f', 3));
    co_await setting;
}

QCoro::Task<> MpvPlayer::setAudioTrack(PlayerTrack track) {
    // m_state.audioTrack is not set here; it follows when libmpv reports the new "aid", and
    // subtitles work the same way through "sid".
    QCoro::Task<> setting = setMpvProperty(QStringLiteral("aid"), track.id);
    co_await setting;
}

QCoro::Task<> MpvPlayer::setSubtitleTrack(PlayerTrack track) {
    QCoro::Task<> setting = setMpvProperty(QStringLiteral("sid"), track.id);
    co_await setting;
}

QCoro::Task<std::optional<QImage>> MpvPlayer::screenshot() {
    QVariant result;
    try {
        QVariantList args;
        args << QStringLiteral("screenshot-raw") << QStringLiteral("video");
        QCoro::Task<QVariant> shooting = command(args);
        result = co_await shooting;
    } catch (const AppError &e) {
        // Disposal is passed on, while any other failure counts as having no frame to show.
        if (e.message() == kDisposed)
            throw;
        co_return std::nullopt; // no frame shown now
    }
    QImage image = imageFromScreenshot(result);
    // Also covers an unknown pixel format and sizes that do not fit the data.
    if (image.isNull())
        co_return std::nullopt;
    co_return image;
}

QCoro::Task<> MpvPlayer::dispose() {
    // A second dispose returns at once, even if the first is still waiting for the core to end.
    if (!m_core)
        co_return;
    try {
        // Stops playback first, so sound and picture end now even when the video item keeps the
        // core alive for longer.
        QCoro::Task<> stopping = stop();
        co_await stopping;
    } catch (const AppError &) {
        // Nothing was playing, or libmpv is already shutting down.
    }
    if (!m_core)
        co_return; // a concurrent dispose finished first
    detach();
    // Comes after detach(), and frees requests whose replies will never be read, because
    // drainEvents stops once m_core is empty.
    failAllReplies();
    m_observers.clear();
    // Emptying m_core before the signal makes handleOrThrow() refuse new requests, including any
    // made by a slot of coreReleased.
    std::shared_ptr<MpvCore> core = std::move(m_core);
    m_core.reset();
    Q_EMIT coreReleased();
    // The blocking end of the core runs on a worker; when the video item still
    // holds the core it ends when the item lets go.
    QFuture<void> ending = QtConcurrent::run(&releaseCore, std::move(core));
    // Waits without blocking the event loop until the worker has dropped its reference.
    co_await ending;
}

} // namespace morvet
