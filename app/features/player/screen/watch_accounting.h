#pragma once

#include <QtGlobal>

#include <optional>

namespace morvet {

// What the user did with the picture between two history writes, read from
// the player's position reports: time really watched, and forward and
// backward seeks with the distance they jumped. Two reports more than 2 s of
// wall-clock time apart count nothing.
class WatchAccounting {
public:
    struct Totals {
        qint64 actualWatchMs = 0;
        qint64 seekForwardCount = 0;
        qint64 seekBackwardCount = 0;
        qint64 seekForwardJumpMs = 0;
        qint64 seekBackwardJumpMs = 0;

        bool operator==(const Totals &) const = default;
    };

    // One position report at the wall-clock time nowMs. Against the previous
    // report: a jump more than 1.5 s beyond the time that passed is a forward
    // seek, a step back of more than 0.5 s a backward seek, a smaller step
    // back nothing, anything else watching for the time that passed.
    void report(qint64 positionMs, qint64 nowMs);

    // The sums so far; they start again from zero.
    Totals take();
    const Totals &totals() const { return m_totals; }

    // A new item starts: its first report is compared with nothing.
    void forgetLastReport() { m_last.reset(); }

private:
    struct Report {
        qint64 positionMs;
        qint64 atMs;
    };
    std::optional<Report> m_last;
    Totals m_totals;
};

} // namespace morvet
