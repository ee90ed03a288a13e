#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace morvet {

// How a live channel is doing: playing, being reopened, or given up.
enum class LiveStatus { Ok, Reconnecting, Ended };
// How a movie or episode is opening: playing, waiting for the stream, or failed.
enum class VodStatus { Ok, Opening, Failed };

// The number of watchdog retries before a movie or episode counts as failed.
inline constexpr int kMaxVodAttempts = 3;

// What the status layer shows over the video: nothing, a light veil with a
// small spinner that lets the pointer through, or a card over a blurred,
// darkened backdrop that takes the pointer. The texts are fixed, not
// translated.
struct StatusView {
    enum class Layer { None, Veil, Card };
    enum class Icon { None, NoSignal, Error };

    Layer layer = Layer::None;
    bool spinner = false;
    Icon icon = Icon::None;
    QString title;
    QString message;
    QString backText;  // the button that leaves the screen; empty: none
    QString retryText; // the button that tries again; empty: none

    bool operator==(const StatusView &) const = default;
};

StatusView statusViewFor(bool isLive, LiveStatus live, VodStatus vod, int vodAttempts);

// What a completion report means for the item playing.
enum class CompletionAction {
    Reconnect,     // a live stream ended: reopen it
    MidFile,       // more than 15 s left (or no duration): libmpv recovers by itself
    SeekOvershoot, // within 5 s of a seek by the user: not a real end
    Complete,      // the item played to its end
};

struct CompletionDecision {
    CompletionAction action;
    QString logLine; // after "[Player] "
};

// msSinceUserSeek: how long ago the user last sought, none when never.
CompletionDecision decideCompletion(bool isLive, qint64 positionMs, qint64 durationMs,
                                    std::optional<qint64> msSinceUserSeek);

} // namespace morvet
