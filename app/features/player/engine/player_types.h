#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace morvet {

// One audio, video or subtitle track as the player reports it. Every track
// list begins with the two pseudo-tracks "auto" (the player's own choice) and
// "no" (no track), followed by the stream's tracks in libmpv's order.
struct PlayerTrack {
    QString id; // "auto", "no" or libmpv's track id
    std::optional<QString> title;
    std::optional<QString> language;
    std::optional<QString> codec; // as libmpv names it: "aac", "ac3", "subrip"
    int channels = 0;             // an audio track's channel count; 0 when not known

    static PlayerTrack autoTrack() { return {QStringLiteral("auto"), {}, {}}; }
    static PlayerTrack noTrack() { return {QStringLiteral("no"), {}, {}}; }
    bool isPseudo() const { return id == QLatin1String("auto") || id == QLatin1String("no"); }

    bool operator==(const PlayerTrack &) const = default;
};

struct PlayerTracks {
    QList<PlayerTrack> video{PlayerTrack::autoTrack(), PlayerTrack::noTrack()};
    QList<PlayerTrack> audio{PlayerTrack::autoTrack(), PlayerTrack::noTrack()};
    QList<PlayerTrack> subtitle{PlayerTrack::autoTrack(), PlayerTrack::noTrack()};

    bool operator==(const PlayerTracks &) const = default;
};

// The decoded picture's parameters (libmpv's "video-params").
struct VideoParams {
    int width = 0;
    int height = 0;
    double aspect = 0.0;
    QString pixelFormat;
    int rotate = 0;

    bool operator==(const VideoParams &) const = default;
};

// A stretch of the stream that the player's cache holds, in milliseconds.
struct SeekRange {
    qint64 startMs = 0;
    qint64 endMs = 0;

    bool operator==(const SeekRange &) const = default;
};

// The state the player last reported. Positions and durations in milliseconds.
struct PlayerState {
    bool playing = false;
    bool completed = false;
    bool buffering = false;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    qint64 bufferMs = 0; // how far ahead of the start the demuxer has cached
    double volume = 100.0;
    double rate = 1.0;
    PlayerTracks tracks;
    PlayerTrack audioTrack = PlayerTrack::autoTrack();
    PlayerTrack subtitleTrack = PlayerTrack::autoTrack();
    QStringList subtitle; // the subtitle lines shown now
    int width = 0;        // video width in pixels, 0 while unknown
    int height = 0;
    VideoParams videoParams;
    // The stream cannot seek by itself (its server ignores range requests):
    // a seek is served only inside what the cache holds, seekableRanges.
    // Elsewhere libmpv would read the stream up to the point, or refuse to
    // go back, while it reports the point as its position.
    bool cacheOnlySeeking = false;
    QList<SeekRange> seekableRanges;

    bool canSeekTo(qint64 positionMs) const {
        if (!cacheOnlySeeking)
            return true;
        for (const SeekRange &range : seekableRanges) {
            if (positionMs >= range.startMs && positionMs <= range.endMs)
                return true;
        }
        return false;
    }
};

// How a player is made. Anything not listed here is libmpv's default, apart
// from the fixed safety options the libmpv player always sets.
struct PlayerConfiguration {
    QString logLevel = QStringLiteral("error");
    qint64 bufferSize = 32 * 1024 * 1024; // libmpv's demuxer cache, bytes
    // Protocols libavformat may open below a stream (HLS segments, keys).
    // "file" is deliberately absent: a remote playlist must not reach local files.
    QStringList protocolWhitelist{QStringLiteral("udp"), QStringLiteral("rtp"), QStringLiteral("tcp"),
                                  QStringLiteral("tls"), QStringLiteral("data"), QStringLiteral("http"),
                                  QStringLiteral("https"), QStringLiteral("crypto")};
    QString videoOutput = QStringLiteral("libmpv"); // drawn by the video item; "null" for tests
    QString audioOutput;                             // empty: libmpv's default; "null" for tests
    bool muted = false;
};

} // namespace morvet

Q_DECLARE_METATYPE(morvet::PlayerTracks)
Q_DECLARE_METATYPE(morvet::VideoParams)
