/*
 * Imitates a player in memory, so that a test can script its answers and inspect what was asked of
 * it. Most commands first pass through record(), which logs the call and then throws if the player
 * is disposed or the test wants that call to fail; after that they update m_state and emit
 * signals. The coroutines await nothing, so their bodies have run by the time the call returns.
 * The test drives the other direction through the public setters and report functions.
 */
#include "features/player/engine/fake_player.h"

#include "core/utils/app_error.h"

namespace morvet {

FakePlayer::FakePlayer(QObject *parent) : IPlayer(parent) {}

// The call is logged before either throw, so failed calls count in calls() and count() too.
// "dispose" passes the disposed check, which lets it be repeated. Inside a coroutine the exception
// is kept in the task and reaches the caller when it awaits.
void FakePlayer::record(const QString &name, QStringList args) {
    m_calls.append(Call{name, std::move(args)});
    if (m_disposed && name != QLatin1String("dispose"))
        throw AppError(QStringLiteral("fake player has been disposed"));
    if (failingCalls.contains(name))
        throw AppError(QStringLiteral("fake ") + name + QStringLiteral(" failed"));
}

QStringList FakePlayer::callNames() const {
    QStringList names;
    for (const Call &call : m_calls)
        names.append(call.name);
    return names;
}

int FakePlayer::count(const QString &name) const {
    int n = 0;
    for (const Call &call : m_calls)
        n += call.name == name ? 1 : 0;
    return n;
}

// Writes that failed are included, since they are recorded before they fail.
// setMpvProperty("pause", "no") is listed as "pause=no".
QStringList FakePlayer::propertyWrites() const {
    QStringList writes;
    for (const Call &call : m_calls) {
        if (call.name == QLatin1String("setMpvProperty"))
            writes.append(call.args.value(0) + QLatin1Char('=') + call.args.value(1));
    }
    return writes;
}

QStringList FakePlayer::observedNames() const {
    QStringList names;
    for (const Call &call : m_calls) {
        if (call.name == QLatin1String("observe"))
            names.append(call.args.value(0));
    }
    return names;
}

// Both optional choices are recorded as words: a start of 5000 opened paused gives {url, "5000",
// "paused"}. The start is recorded but not applied, so the position becomes 0 whatever startMs is.
QCoro::Task<> FakePlayer::open(QString url, std::optional<qint64> startMs, bool play) {
    record(QStringLiteral("open"), {url, startMs ? QString::number(*startMs) : QStringLiteral("none"),
                                    play ? QStringLiteral("play") : QStringLiteral("paused")});
    setCompleted(false);
    setPosition(0);
    setDuration(0);
    // Playing changes last, so a listener to playingChanged already reads the reset position and
    // duration. Opening while already playing emits no playingChanged.
    setPlaying(play && playReportsPlaying);
    co_return;
}

QCoro::Task<> FakePlayer::play() {
    record(QStringLiteral("play"));
    // With playReportsPlaying off the command succeeds but the state stays as it was, as with a
    // player that has not yet begun.
    if (playReportsPlaying)
        setPlaying(true);
    co_return;
}

QCoro::Task<> FakePlayer::pause() {
    record(QStringLiteral("pause"));
    setPlaying(false);
    co_return;
}

QCoro::Task<> FakePlayer::seek(qint64 positionMs) {
    record(QStringLiteral("seek"), {QString::number(positionMs)});
    // The position is taken as given, without a check against the duration.
    setPosition(positionMs);
    co_return;
}

QCoro::Task<> FakePlayer::stop() {
    record(QStringLiteral("stop"));
    setPlaying(false);
    co_return;
}

QCoro::Task<> FakePlayer::setVolume(double volume) {
    // The text has six significant digits, so 12.3456789 is recorded as "12.3457" while the state
    // keeps the full value.
    record(QStringLiteral("setVolume"), {QString::number(volume)});
    if (m_state.volume != volume) {
        m_state.volume = volume;
        Q_EMIT volumeChanged(volume);
    }
    co_return;
}

QCoro::Task<> FakePlayer::setRate(double rate) {
    record(QStringLiteral("setRate"), {QString::number(rate)});
    if (m_state.rate != rate) {
        m_state.rate = rate;
        Q_EMIT rateChanged(rate);
    }
    co_return;
}

QCoro::Task<> FakePlayer::setAudioTrack(PlayerTrack track) {
    record(QStringLiteral("setAudioTrack"), {track.id});
    m_state.audioTrack = track;
    // Emitted even when the same track is chosen again, unlike the volume and rate signals.
    Q_EMIT selectedTracksChanged();
    co_return;
}

QCoro::Task<> FakePlayer::setSubtitleTrack(PlayerTrack track) {
    record(QStringLiteral("setSubtitleTrack"), {track.id});
    m_state.subtitleTrack = track;
    Q_EMIT selectedTracksChanged();
    co_return;
}

QCoro::Task<std::optional<QImage>> FakePlayer::screenshot() {
    record(QStringLiteral("screenshot"));
    // Calling an empty std::function would throw std::bad_function_call, so an unset source is
    // answered as no frame.
    co_return screenshotSource ? screenshotSource() : std::nullopt;
}

QCoro::Task<> FakePlayer::setMpvProperty(QString name, QString value) {
    record(QStringLiteral("setMpvProperty"), {name, value});
    // A refused write leaves the value stored earlier in place, though the call has been recorded.
    if (failingProperties.contains(name))
        throw AppError(QStringLiteral("setting ") + name + QStringLiteral(" failed"));
    m_properties.insert(name, value);
    // Writing "pause" drives the playing state as well: "no" starts it if playReportsPlaying is
    // set, and other texts stop it. play() and pause() do not touch the stored text in return.
    if (name == QLatin1String("pause"))
        setPlaying(value == QLatin1String("no") && playReportsPlaying);
    co_return;
}

// Reads are not recorded, so they do not show in calls() and failingCalls has no effect on them;
// hence the disposed check of its own. A name that was not written gives an empty string.
QCoro::Task<QString> FakePlayer::mpvProperty(QString name) {
    if (m_disposed)
        throw AppError(QStringLiteral("fake player has been disposed"));
    co_return m_properties.value(name);
}

QCoro::Task<> FakePlayer::observeMpvProperty(QString name, std::function<void(const QString &)> listener) {
    record(QStringLiteral("observe"), {name});
    if (failingObservers.contains(name))
        throw AppError(QStringLiteral("observing ") + name + QStringLiteral(" failed"));
    // Observing a name twice adds two entries, and reportProperty() calls both.
    m_observers.append({name, std::move(listener)});
    co_return;
}

// If the test makes "dispose" fail, record() throws before the flag is set and the player stays
// usable.
QCoro::Task<> FakePlayer::dispose() {
    record(QStringLiteral("dispose"));
    m_disposed = true;
    m_observers.clear();
    co_return;
}

void FakePlayer::setPlaying(bool playing) {
    if (m_state.playing == playing)
        return;
    m_state.playing = playing;
    Q_EMIT playingChanged(playing);
}

void FakePlayer::setCompleted(bool completed) {
    if (m_state.completed == completed)
        return;
    m_state.completed = completed;
    Q_EMIT completedChanged(completed);
}

// Unlike setPlaying(), this emits even for an unchanged value, so a test can repeat a position
// report.
void FakePlayer::setPosition(qint64 ms) {
    m_state.positionMs = ms;
    Q_EMIT positionChanged(ms);
}

void FakePlayer::setDuration(qint64 ms) {
    m_state.durationMs = ms;
    Q_EMIT durationChanged(ms);
}

void FakePlayer::setBuffering(bool buffering) {
    m_state.buffering = buffering;
    Q_EMIT bufferingChanged(buffering);
}

void FakePlayer::setTracks(const PlayerTracks &tracks) {
    m_state.tracks = tracks;
    Q_EMIT tracksChanged(tracks);
}

void FakePlayer::setSubtitle(const QStringList &lines) {
    m_state.subtitle = lines;
    Q_EMIT subtitleChanged(lines);
}

// The sizes are stored before the first signal, so a slot on widthChanged already sees the new
// height in state().
void FakePlayer::setVideoSize(int width, int height) {
    m_state.width = width;
    m_state.height = height;
    m_state.videoParams.width = width;
    m_state.videoParams.height = height;
    Q_EMIT widthChanged(width);
    Q_EMIT heightChanged(height);
    Q_EMIT videoParamsChanged(m_state.videoParams);
}

// Emits no signal; code under test sees the change when it next reads state().
void FakePlayer::setSeeking(bool cacheOnly, QList<SeekRange> cached) {
    m_state.cacheOnlySeeking = cacheOnly;
    m_state.seekableRanges = std::move(cached);
}

void FakePlayer::reportError(const QString &message) { Q_EMIT errorOccurred(message); }

void FakePlayer::reportOpenFailure(const QString &message) {
    Q_EMIT errorOccurred(message);
    Q_EMIT openFailed();
}

// The value goes to the listeners without being stored, so mpvProperty() does not return it.
// Looping over a copy also keeps the iteration valid if a listener disposes the player; the
// remaining copied listeners are still called, and one added meanwhile waits for the next report.
void FakePlayer::reportProperty(const QString &name, const QString &value) {
    const auto observers = m_observers; // a listener may observe more
    for (const auto &[observed, listener] : observers) {
        if (observed == name)
            listener(value);
    }
}

} // namespace morvet
