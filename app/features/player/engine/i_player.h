#pragma once

#include "features/player/engine/player_types.h"

#include <QImage>
#include <QObject>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace morvet {

// The player binding: one media player, its state and its change
// notifications. MpvPlayer plays through libmpv; FakePlayer stands in for it
// in tests. Commands are asynchronous and fail with AppError; after dispose()
// every command fails with a message containing "has been disposed".
// All calls and signals belong to the thread that made the player.
class IPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~IPlayer() override = default;

    virtual const PlayerState &state() const = 0;

    // Opens url and replaces what plays. startMs, when given, is the media's
    // start position; play = false opens it paused.
    virtual QCoro::Task<> open(QString url, std::optional<qint64> startMs = std::nullopt, bool play = true) = 0;
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    virtual QCoro::Task<> seek(qint64 positionMs) = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual QCoro::Task<> setVolume(double volume) = 0; // 0 to 100
    virtual QCoro::Task<> setRate(double rate) = 0;
    virtual QCoro::Task<> setAudioTrack(PlayerTrack track) = 0;
    virtual QCoro::Task<> setSubtitleTrack(PlayerTrack track) = 0;

    // The current video frame at its own size, without subtitles; nothing when
    // no frame is shown.
    virtual QCoro::Task<std::optional<QImage>> screenshot() = 0;

    // Sets a libmpv property (or option) by name to a text.
    virtual QCoro::Task<> setMpvProperty(QString name, QString value) = 0;
    // Reads a libmpv property as text.
    virtual QCoro::Task<QString> mpvProperty(QString name) = 0;
    // Calls listener with the property's text on every change (and once with
    // its current value) until the player is disposed.
    virtual QCoro::Task<> observeMpvProperty(QString name, std::function<void(const QString &)> listener) = 0;

    // Stops everything and releases the player. Safe to call more than once.
    virtual QCoro::Task<> dispose() = 0;
    virtual bool isDisposed() const = 0;

Q_SIGNALS:
    void playingChanged(bool playing);
    void completedChanged(bool completed);
    void positionChanged(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    void bufferingChanged(bool buffering);
    void bufferChanged(qint64 bufferMs);
    void volumeChanged(double volume);
    void rateChanged(double rate);
    void tracksChanged(const morvet::PlayerTracks &tracks);
    void selectedTracksChanged(); // audioTrack or subtitleTrack of state()
    void subtitleChanged(const QStringList &lines);
    void errorOccurred(const QString &message); // already redacted
    // The stream could not be opened, or broke off with an error (libmpv
    // ended the file with an error), after its errorOccurred reports.
    void openFailed();
    void widthChanged(int width);
    void heightChanged(int height);
    void videoParamsChanged(const morvet::VideoParams &params);
};

} // namespace morvet
