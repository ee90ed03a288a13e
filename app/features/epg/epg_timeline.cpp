/*
 * Turns times into pixel positions for the guide timeline and keeps the window in step with the
 * clock. The free functions hold no state: tiles, ruler marks and the now line are measured in
 * whole minutes from the window start they are given, so they line up when given the same one.
 * EpgTimelineClock holds that start and the current time; after a one-shot wait to the minute
 * boundary it ticks periodically, and a tick may move the window before it signals.
 */
#include "features/epg/epg_timeline.h"

#include "features/library/adult_content.h"

#include <algorithm>
#include <cmath>

namespace morvet {

namespace epgtimeline {

QDateTime floorMinute(const QDateTime &time) {
    const QDateTime local = time.toLocalTime();
    return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()));
}

QDateTime windowStartFor(const QDateTime &now) { return floorMinute(now).addSecs(-kLeadMinutes * 60); }

qint64 wholeMinutes(qint64 fromMs, qint64 toMs) { return (toMs - fromMs) / kMinuteMs; }

qint64 wholeMinutes(const QDateTime &from, const QDateTime &to) {
    return wholeMinutes(from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch());
}

Tile placeProgram(qint64 windowStartMs, qint64 startMs, qint64 stopMs, qint64 nowMs) {
    // Both edges are measured from the window start, so a tile normally ends just where a
    // programme starting at its stop begins. One that began 30 minutes before the window and stops
    // 45 minutes into it gets left 0 and width 45 * 4 = 180.
    const qint64 leftMinutes = std::max<qint64>(0, wholeMinutes(windowStartMs, startMs));
    const qint64 width = (wholeMinutes(windowStartMs, stopMs) - leftMinutes) * kPixelsPerMinute;
    Tile tile;
    tile.left = int(leftMinutes * kPixelsPerMinute);
    // The lower bound keeps a programme of less than a minute visible; the upper one is applied in
    // 64 bits, before the width is narrowed to int.
    tile.width = int(std::clamp<qint64>(width, kMinTileWidth, kGridWidth + kMinTileWidth));
    tile.live = startMs <= nowMs && nowMs < stopMs;
    return tile;
}

QList<RowTile> rowTiles(const EpgSnapshot &snapshot, const QString &sourceId, const QString &channelId,
                        const QDateTime &windowStart, const QDateTime &now) {
    const qint64 startMs = windowStart.toMSecsSinceEpoch();
    const qint64 endMs = startMs + qint64(kWindowMinutes) * kMinuteMs;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    QList<RowTile> tiles;
    for (EpgProgram &program : snapshot.rangeFor(sourceId, channelId, startMs, endMs)) {
        const Tile tile = placeProgram(startMs, program.startMs(), program.stopMs(), nowMs);
        tiles.append({std::move(program), tile});
    }
    return tiles;
}

PixelSpan spanFor(qreal x, qreal width) {
    const qreal right = x + std::max<qreal>(0, width);
    // A viewport at x 1000 and 800 wide touches the steps from 960 to 1920; one more on each side
    // gives 480 to 2400.
    const int from = (int(std::floor(x / kSpanStepPx)) - 1) * kSpanStepPx;
    const int to = (int(std::ceil(right / kSpanStepPx)) + 1) * kSpanStepPx;
    return {std::clamp(from, 0, kGridWidth), std::clamp(to, 0, kGridWidth)};
}

IndexRange tilesInSpan(const QList<Tile> &tiles, PixelSpan span) {
    qsizetype first = 0;
    // The result is one unbroken run, so where tiles overlap it may include a later one that ends
    // before span.from. The second loop relies on left edges that never decrease.
    while (first < tiles.size() && tiles[first].left + tiles[first].width <= span.from)
        ++first;
    qsizetype last = first;
    while (last < tiles.size() && tiles[last].left < span.to)
        ++last;
    return {first, last};
}

QString timeRangeText(qint64 startMs, qint64 stopMs) {
    return clockText(QDateTime::fromMSecsSinceEpoch(startMs)) + QStringLiteral(" \u2013 ") +
           clockText(QDateTime::fromMSecsSinceEpoch(stopMs));
}

QString guideChannelOf(const MediaItem &item) {
    return item.epgChannelId().isEmpty() ? item.streamId() : item.epgChannelId();
}

QList<qsizetype> visibleChannels(const EpgSnapshot &snapshot, const QList<MediaItem> &channels) {
    QList<qsizetype> shown;
    if (snapshot.isEmpty())
        return shown;
    for (qsizetype i = 0; i < channels.size(); ++i) {
        const MediaItem &item = channels[i];
        if (!isAdult(item) && snapshot.hasPrograms(item.sourceId(), guideChannelOf(item)))
            shown.append(i);
    }
    return shown;
}

QString clockText(const QDateTime &time) { return LocaleFormat::current().clock(time); }

namespace {

// The minutes from the window start to its first full hour.
int firstHourOffset(const QDateTime &localStart) {
    const int minute = localStart.time().minute();
    return minute == 0 ? 0 : 60 - minute;
}

} // namespace

QList<HourMark> hourMarks(const QDateTime &windowStart, const LocaleFormat &format) {
    const QDateTime start = windowStart.toLocalTime();
    QList<HourMark> marks;
    // A window from 14:05 has its first mark at offset 55, x 220, for 15:00. The end is inclusive,
    // so a window that starts on a full hour gets 50 marks, any other 49.
    for (int offset = firstHourOffset(start); offset <= kWindowMinutes; offset += 60) {
        // Elapsed seconds are added and the local time read back, so labels follow a summer time
        // change while the spacing stays even.
        const QDateTime at = start.addSecs(qint64(offset) * 60);
        HourMark mark;
        mark.offsetMinutes = offset;
        mark.x = offset * kPixelsPerMinute;
        mark.dated = marks.isEmpty() || at.time().hour() == 0;
        mark.label = format.clock(at);
        if (mark.dated)
            mark.label += QStringLiteral("  ") + format.dayMonth(at.date());
        marks.append(mark);
    }
    return marks;
}

QList<int> halfHourTicks(const QDateTime &windowStart) {
    QList<int> ticks;
    for (int offset = firstHourOffset(windowStart.toLocalTime()); offset <= kWindowMinutes; offset += 60) {
        const int x = (offset + 30) * kPixelsPerMinute;
        if (x <= kGridWidth)
            ticks.append(x);
    }
    return ticks;
}

int scrollToNowX(const QDateTime &windowStart, const QDateTime &now, int maxScroll) {
    // With now 60 minutes into the window this gives (60 - 30) * 4 = 120. A negative maxScroll
    // counts as 0, because std::clamp needs its bounds in order.
    const qint64 x = (wholeMinutes(windowStart, now) - kScrollBackMinutes) * kPixelsPerMinute;
    return int(std::clamp<qint64>(x, 0, std::max(0, maxScroll)));
}

std::optional<int> nowLineX(const QDateTime &windowStart, const QDateTime &now) {
    const qint64 x = wholeMinutes(windowStart, now) * kPixelsPerMinute;
    if (x < 0 || x > kGridWidth)
        return std::nullopt;
    return int(x) - 1;
}

bool windowNeedsMove(const QDateTime &windowStart, const QDateTime &now) {
    return now > windowStart.addSecs(qint64(kWindowMinutes - kLeadMinutes) * 60);
}

// At second 0 the wait is a full 60 s, at second 59 it is 1 s. Ignoring the fraction makes the
// wait end on or after the boundary: from 12:00:30.400 it ends at 12:01:00.400.
qint64 firstTickDelayMs(const QDateTime &now) { return (60 - now.toLocalTime().time().second()) * 1000; }

} // namespace epgtimeline

// m_windowStart is computed from m_now, so m_now must stay declared before it in the class.
EpgTimelineClock::EpgTimelineClock(Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_now(scheduler.clock().nowLocal()),
      m_windowStart(epgtimeline::windowStartFor(m_now)) {}

void EpgTimelineClock::start() {
    if (m_first.isSet() || m_every.isSet())
        return;
    m_first = m_scheduler.singleShot(epgtimeline::firstTickDelayMs(m_scheduler.clock().nowLocal()), [this] {
        tick();
        m_every = m_scheduler.periodic(epgtimeline::kMinuteMs, [this] { tick(); });
    });
}

void EpgTimelineClock::stop() {
    m_first.cancel();
    m_every.cancel();
}

void EpgTimelineClock::tick() {
    m_now = m_scheduler.clock().nowLocal();
    if (epgtimeline::windowNeedsMove(m_windowStart, m_now)) {
        m_windowStart = epgtimeline::windowStartFor(m_now);
        // Cleared before the signal, so a windowMoved handler already sees the new window and that
        // a jump to now is due.
        m_scrolledToNow = false;
        Q_EMIT windowMoved();
    }
    Q_EMIT ticked();
}

} // namespace morvet
