#pragma once

// The arithmetic of the guide timeline: a 49-hour window of local time at 4
// pixels per minute, starting at the current minute less an hour; where each
// programme tile stands, the time ruler's marks, where "now" is, and the
// minute ticker that moves the window on. The screen only lays out what
// these give.

#include "core/l10n/locale_format.h"
#include "core/state/scheduler.h"
#include "features/epg/epg_snapshot.h"
#include "features/sources/media_item.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace morvet {

namespace epgtimeline {

inline constexpr int kPixelsPerMinute = 4;
inline constexpr int kWindowMinutes = 2940; // 49 hours
inline constexpr int kGridWidth = kWindowMinutes * kPixelsPerMinute;
inline constexpr int kLeadMinutes = 60;       // the window starts this long before now
inline constexpr int kScrollBackMinutes = 30; // "now" opens this far from the left edge
inline constexpr int kRowHeight = 64;
inline constexpr int kChannelColumnWidth = 200;
inline constexpr int kHeaderHeight = 40;
inline constexpr int kTileInset = 2;         // from the row's top and bottom
inline constexpr int kMinTileWidth = 2;
inline constexpr int kTileTitleMinWidth = 80; // narrower tiles show only the start time
inline constexpr int kHourTickHeight = 12;
inline constexpr int kHalfHourTickHeight = 6;
inline constexpr qint64 kMinuteMs = 60'000;

// Local time cut to the whole minute.
QDateTime floorMinute(const QDateTime &time);
// Where the window starts when the view opens at `now` (local time).
QDateTime windowStartFor(const QDateTime &now);
// Whole minutes from one instant to another, truncated toward zero.
qint64 wholeMinutes(const QDateTime &from, const QDateTime &to);
qint64 wholeMinutes(qint64 fromMs, qint64 toMs);

// One programme tile: left edge and width in pixels, and whether it is on
// air now.
struct Tile {
    int left = 0;
    int width = kMinTileWidth;
    bool live = false;
    bool operator==(const Tile &) const = default;
};
// A programme that began before the window starts at its left edge; one
// that runs past its end is cut by the row's edge.
Tile placeProgram(qint64 windowStartMs, qint64 startMs, qint64 stopMs, qint64 nowMs);

// The programmes of one channel that the row draws (stop after the window
// start, start before its end), in start order, with their tiles.
struct RowTile {
    EpgProgram program;
    Tile tile;
};
QList<RowTile> rowTiles(const EpgSnapshot &snapshot, const QString &sourceId, const QString &channelId,
                        const QDateTime &windowStart, const QDateTime &now);

// The tiles a row makes at a time: only those that reach into the grid's
// visible stretch and a margin beside it. The stretch moves in whole steps
// (kSpanStepPx), so scrolling changes it only now and then.
inline constexpr int kSpanStepPx = 480; // two hours
struct PixelSpan {
    int from = 0;
    int to = 0;
    bool operator==(const PixelSpan &) const = default;
};
// The stretch for a viewport at x of that width: the steps it touches, one
// more on each side, kept within the grid.
PixelSpan spanFor(qreal x, qreal width);
// Of tiles in start order, the positions [first, last) from the first that
// ends after span.from up to the first that begins at or after span.to.
struct IndexRange {
    qsizetype first = 0;
    qsizetype last = 0;
    bool operator==(const IndexRange &) const = default;
};
IndexRange tilesInSpan(const QList<Tile> &tiles, PixelSpan span);

// "14:00 – 15:30": a programme's local start and stop.
QString timeRangeText(qint64 startMs, qint64 stopMs);

// The guide channel a catalogue item is filed under: its guide channel id,
// or its stream id when it has none.
QString guideChannelOf(const MediaItem &item);
// The positions in `channels` of those the timeline shows: not adult
// (whatever the adult filter's setting) and with programmes in the
// snapshot under their own source and guide channel.
QList<qsizetype> visibleChannels(const EpgSnapshot &snapshot, const QList<MediaItem> &channels);

// One full hour on the ruler.
struct HourMark {
    int offsetMinutes = 0; // from the window start
    int x = 0;
    QString label;         // "15:00", or "00:00  1 Mar" for the first and every midnight
    bool dated = false;    // drawn white and heavier
    bool operator==(const HourMark &) const = default;
};
// The labels written as `format`'s language writes times and dates.
QList<HourMark> hourMarks(const QDateTime &windowStart, const LocaleFormat &format);
// The x of the short ticks, half an hour after each full hour, within the
// ruler.
QList<int> halfHourTicks(const QDateTime &windowStart);

// "09:05", local time, in the user's language.
QString clockText(const QDateTime &time);

// The grid's horizontal scroll position that shows `now` 30 minutes from
// the left edge, clamped to 0 ... maxScroll.
int scrollToNowX(const QDateTime &windowStart, const QDateTime &now, int maxScroll);
// The x of the current-minute line (its left edge), or none when the
// current minute lies outside the grid.
std::optional<int> nowLineX(const QDateTime &windowStart, const QDateTime &now);
// True when now lies more than 48 hours after the window start: the window
// moves on.
bool windowNeedsMove(const QDateTime &windowStart, const QDateTime &now);
// The wait before the first minute tick: to just after the next whole
// minute (60 - the current second, fractions ignored).
qint64 firstTickDelayMs(const QDateTime &now);

} // namespace epgtimeline

// The timeline's time: the current minute for drawing, the window, and the
// minute ticker on a Scheduler. The first tick comes just after the next
// whole minute, then one every 60 s; each sets `now`, moves the window when
// `now` has come within an hour of its end (and asks for a jump to now),
// and signals a redraw. stop() (or the destructor) cancels the ticker; a
// tick that was still waiting never arrives.
class EpgTimelineClock : public QObject {
    Q_OBJECT
public:
    explicit EpgTimelineClock(Scheduler &scheduler, QObject *parent = nullptr);

    QDateTime now() const { return m_now; }
    QDateTime windowStart() const { return m_windowStart; }

    // The jump to now has been made for this window (cleared when it moves).
    bool scrolledToNow() const { return m_scrolledToNow; }
    void setScrolledToNow() { m_scrolledToNow = true; }

    void start();
    void stop();

Q_SIGNALS:
    void ticked();
    void windowMoved();

private:
    void tick();

    Scheduler &m_scheduler;
    QDateTime m_now;
    QDateTime m_windowStart;
    bool m_scrolledToNow = false;
    TimerHandle m_first;
    TimerHandle m_every;
};

} // namespace morvet
