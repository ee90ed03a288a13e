#pragma once

#include "features/player/engine/i_player.h"

#include <QHash>
#include <QSet>

#include <functional>

namespace morvet {

// A player for tests: records every call, answers at once, and lets the test
// set what the player reports (each setter emits the matching signal).
class FakePlayer final : public IPlayer {
    Q_OBJECT
public:
    struct Call {
        QString name;  // "open", "play", "pause", "seek", "stop", "setVolume", "setRate",
                       // "setAudioTrack", "setSubtitleTrack", "setMpvProperty", "observe",
                       // "screenshot", "dispose"
        QStringList args;
        bool operator==(const Call &) const = default;
    };

    explicit FakePlayer(QObject *parent = nullptr);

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
    bool isDisposed() const override { return m_disposed; }

    // What the test sees.
    const QList<Call> &calls() const { return m_calls; }
    QStringList callNames() const;
    int count(const QString &name) const;
    void clearCalls() { m_calls.clear(); }
    // The setMpvProperty calls as "name=value", in order.
    QStringList propertyWrites() const;
    QStringList observedNames() const;
    // How many connections listen to the playing state.
    int playingListeners() const { return receivers(SIGNAL(playingChanged(bool))); }

    // What the test controls.
    QSet<QString> failingCalls;      // call names that fail with AppError
    QSet<QString> failingProperties; // property names whose write fails
    QSet<QString> failingObservers;  // property names that cannot be observed
    bool playReportsPlaying = true;  // play() (and open with play) makes the state playing
    std::function<std::optional<QImage>()> screenshotSource; // nothing: no frame

    void setPlaying(bool playing);
    void setCompleted(bool completed);
    void setPosition(qint64 ms);
    void setDuration(qint64 ms);
    void setBuffering(bool buffering);
    void setTracks(const PlayerTracks &tracks);
    void setSubtitle(const QStringList &lines);
    void setVideoSize(int width, int height);
    // A stream that can only seek in what its cache holds (cacheOnly), or one
    // that seeks by itself.
    void setSeeking(bool cacheOnly, QList<SeekRange> cached = {});
    void reportError(const QString &message);
    // libmpv ended the file with an error: the error report, then openFailed.
    void reportOpenFailure(const QString &message = QStringLiteral("Failed to open the stream: loading failed"));
    // Calls the observers of name as libmpv would on a change.
    void reportProperty(const QString &name, const QString &value);

private:
    void record(const QString &name, QStringList args = {});

    PlayerState m_state;
    QList<Call> m_calls;
    QHash<QString, QString> m_properties;
    QList<std::pair<QString, std::function<void(const QString &)>>> m_observers;
    bool m_disposed = false;
};

} // namespace morvet
