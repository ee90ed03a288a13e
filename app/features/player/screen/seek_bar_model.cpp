#include "features/player/screen/seek_bar_model.h"

#include "core/l10n/locale_format.h"
#include "core/state/clock.h"
#include "core/utils/format.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace morvet {

namespace {

double unit(double fraction) { return std::clamp(fraction, 0.0, 1.0); }

QString durationText(qint64 ms) { return formatDuration(std::chrono::milliseconds(ms)); }

} // namespace

QString clockTimeText(qint64 epochMs) { return LocaleFormat::current().clockAt(epochMs); }

SeekBarModel::SeekBarModel(const Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

void SeekBarModel::setValues(qint64 positionMs, qint64 bufferedMs, qint64 durationMs) {
    m_positionMs = positionMs;
    m_bufferedMs = bufferedMs;
    m_durationMs = durationMs;
    // Hidden, the bar keeps its values without announcing them: every
    // announcement makes the window synchronise its scene, and it comes with
    // every frame of the video. Shown again, it announces them at once.
    if (!m_shown)
        return;
    // The live bar's clock times move with every redraw.
    Q_EMIT changed();
}

void SeekBarModel::setLive(bool live) {
    if (live == m_live)
        return;
    m_live = live;
    m_liveFraction.reset();
    Q_EMIT changed();
}

void SeekBarModel::setShown(bool shown) {
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (!shown && (m_hover || m_dragging)) {
        m_hover.reset();
        m_dragging = false;
    }
    Q_EMIT changed();
}

void SeekBarModel::setBarWidth(double width) {
    if (width == m_barWidth)
        return;
    m_barWidth = width;
    Q_EMIT changed();
}

qint64 SeekBarModel::nowMs() const { return m_clock.nowMs(); }

qint64 SeekBarModel::atFraction(double fraction) const { return std::llround(fraction * double(m_durationMs)); }

double SeekBarModel::playedFraction() const {
    if (!hasBar())
        return 0.0;
    if (m_live)
        return m_liveFraction.value_or(1.0);
    return double(std::clamp(m_positionMs, qint64(0), m_durationMs)) / double(m_durationMs);
}

double SeekBarModel::bufferedFraction() const {
    if (!hasBar() || m_live)
        return 0.0;
    return double(std::clamp(m_bufferedMs, qint64(0), m_durationMs)) / double(m_durationMs);
}

QString SeekBarModel::bubbleText() const {
    if (!m_hover || !hasBar())
        return QString();
    if (m_live)
        return clockTimeText(nowMs() - std::llround(double(m_durationMs) * (1.0 - *m_hover)));
    return durationText(atFraction(*m_hover));
}

double SeekBarModel::bubbleCenter() const {
    const double x = m_hover.value_or(0.0) * m_barWidth;
    if (m_barWidth < 120)
        return m_barWidth / 2;
    return std::clamp(x, 60.0, m_barWidth - 60.0);
}

QString SeekBarModel::startText() const {
    if (!hasBar())
        return QString();
    return m_live ? clockTimeText(nowMs() - m_durationMs) : durationText(m_positionMs);
}

QString SeekBarModel::middleText() const {
    if (!hasBar() || !m_live)
        return QString();
    const qint64 now = nowMs();
    if (!m_liveFraction)
        return clockTimeText(now);
    return clockTimeText(now - std::llround((1.0 - *m_liveFraction) * double(m_durationMs)));
}

QString SeekBarModel::endText() const {
    if (!hasBar())
        return QString();
    return m_live ? clockTimeText(nowMs()) : durationText(m_durationMs);
}

void SeekBarModel::hover(double fraction) {
    m_hover = unit(fraction);
    Q_EMIT changed();
}

void SeekBarModel::leave() {
    if (m_dragging || !m_hover)
        return;
    m_hover.reset();
    Q_EMIT changed();
}

void SeekBarModel::press(double fraction) {
    if (!hasBar())
        return;
    const double f = unit(fraction);
    if (m_live)
        seekLive(f);
    else
        Q_EMIT seekRequested(atFraction(f));
}

void SeekBarModel::startDrag() {
    if (!hasBar() || m_dragging)
        return;
    m_dragging = true;
    Q_EMIT changed();
}

void SeekBarModel::moveDrag(double fraction) {
    if (!m_dragging)
        return;
    m_hover = unit(fraction);
    Q_EMIT changed();
}

void SeekBarModel::endDrag() {
    if (!m_dragging)
        return;
    const std::optional<double> target = m_hover;
    m_dragging = false;
    m_hover.reset();
    if (target && hasBar()) {
        if (m_live)
            seekLive(*target);
        else
            Q_EMIT seekRequested(atFraction(*target));
    }
    Q_EMIT changed();
}

void SeekBarModel::seekLive(double fraction) {
    if (fraction >= 0.995) {
        goLive();
        return;
    }
    m_liveFraction = fraction;
    Q_EMIT changed();
    Q_EMIT seekRequested(atFraction(fraction));
}

void SeekBarModel::goLive() {
    m_liveFraction.reset();
    Q_EMIT changed();
    if (m_hasGoLive)
        Q_EMIT goLiveRequested();
    else
        Q_EMIT seekRequested(std::max<qint64>(m_durationMs - 2000, 0));
}

} // namespace morvet
