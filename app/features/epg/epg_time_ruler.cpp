/*
 * Paints one horizontal slice of the timeline's hour ruler. recompute() works out the marks for
 * the whole window when the window start, the slice position or the language changes, and keeps
 * them in window x; painting picks those that touch the slice and subtracts m_segmentX. Colours
 * and the font are read only while painting, so changing them just asks for a repaint.
 */
#include "features/epg/epg_time_ruler.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace morvet {

namespace tl = epgtimeline;

namespace {

// A label may reach this far to the right of its hour's tick, into the next
// piece of the ruler.
constexpr int kLabelReach = 160;

// Draws text with every digit centred in a cell as wide as the widest digit;
// the rest goes in runs, so that a month's name is shaped as a word (Arabic
// letters join).
void drawTabular(QPainter &painter, const QFontMetricsF &metrics, QPointF at, const QString &text) {
    qreal digitWidth = 0;
    for (char c = '0'; c <= '9'; ++c)
        digitWidth = std::max(digitWidth, metrics.horizontalAdvance(QLatin1Char(c)));
    qreal x = at.x();
    const qreal baseline = at.y() + metrics.ascent();
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c.isDigit()) {
            const qreal advance = metrics.horizontalAdvance(c);
            // The digit is centred in its cell: with an 8-pixel cell, a digit 5 pixels wide starts
            // 1.5 pixels in, and x still moves on by 8.
            painter.drawText(QPointF(x + (digitWidth - advance) / 2, baseline), QString(c));
            x += digitWidth;
            ++i;
            continue;
        }
        // A run of blanks, or of other characters up to the next blank or
        // digit (a right-to-left word would take its blanks to its far end).
        const bool blank = c.isSpace();
        // The character at i meets the loop's own conditions, so a run holds at least one
        // character and the outer loop always advances. "15:00  1 Mar" splits into two digits,
        // ":", two digits, a blank run, a digit, a blank and "Mar".
        qsizetype end = i;
        while (end < text.size() && !text.at(end).isDigit() && text.at(end).isSpace() == blank)
            ++end;
        const QString run = text.mid(i, end - i);
        if (!blank)
            painter.drawText(QPointF(x, baseline), run);
        x += metrics.horizontalAdvance(run);
        i = end;
    }
}

} // namespace

EpgTimeRuler::EpgTimeRuler(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(tl::kGridWidth, tl::kHeaderHeight);
    // The marks hold finished label text, so a change of language has to rebuild them, not just
    // repaint.
    connect(&localeProvider(), &ProviderBase::changed, this, &EpgTimeRuler::recompute);
}

void EpgTimeRuler::setWindowStartMs(double ms) {
    // Compared after truncation to whole milliseconds, so a change in the fraction alone neither
    // recomputes nor signals.
    if (qint64(ms) == m_windowStartMs)
        return;
    m_windowStartMs = qint64(ms);
    recompute();
    Q_EMIT windowStartMsChanged();
}

void EpgTimeRuler::setSegmentX(int x) {
    if (x == m_segmentX)
        return;
    m_segmentX = x;
    recompute();
    Q_EMIT segmentXChanged();
}

void EpgTimeRuler::setLabelColor(const QColor &color) {
    if (color == m_labelColor)
        return;
    m_labelColor = color;
    update();
    Q_EMIT colorsChanged();
}

void EpgTimeRuler::setDatedColor(const QColor &color) {
    if (color == m_datedColor)
        return;
    m_datedColor = color;
    update();
    Q_EMIT colorsChanged();
}

void EpgTimeRuler::setTickColor(const QColor &color) {
    if (color == m_tickColor)
        return;
    m_tickColor = color;
    update();
    Q_EMIT colorsChanged();
}

void EpgTimeRuler::setFontFamily(const QString &family) {
    if (family == m_fontFamily)
        return;
    m_fontFamily = family;
    update();
    Q_EMIT colorsChanged();
}

void EpgTimeRuler::recompute() {
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(m_windowStartMs);
    m_marks = tl::hourMarks(start, LocaleFormat::current());
    m_halfTicks = tl::halfHourTicks(start);
    update();
}

QList<tl::HourMark> EpgTimeRuler::hourMarksDrawn() const {
    const int from = m_segmentX - kLabelReach;
    const int to = m_segmentX + int(width());
    QList<tl::HourMark> drawn;
    // A piece at 480 that is 480 wide takes marks from 320 up to, but not including, 960. The mark
    // at 400 has its tick in the previous piece, but its label may run past 480, so both pieces
    // draw it and each shows its own part.
    for (const tl::HourMark &mark : m_marks) {
        if (mark.x >= from && mark.x < to)
            drawn.append(mark);
    }
    return drawn;
}

QList<int> EpgTimeRuler::halfHourTicksDrawn() const {
    QList<int> drawn;
    for (int x : m_halfTicks) {
        if (x >= m_segmentX && x < m_segmentX + int(width()))
            drawn.append(x);
    }
    return drawn;
}

void EpgTimeRuler::paint(QPainter *painter) {
    const qreal bottom = height();
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setPen(QPen(m_tickColor, 1));
    for (const tl::HourMark &mark : hourMarksDrawn()) {
        // Half a pixel puts the one-pixel line on the centre of a pixel column; on the boundary,
        // antialiasing would smear it over two.
        const qreal x = mark.x - m_segmentX + 0.5;
        painter->drawLine(QPointF(x, bottom - tl::kHourTickHeight), QPointF(x, bottom));
    }
    for (int tick : halfHourTicksDrawn()) {
        const qreal x = tick - m_segmentX + 0.5;
        painter->drawLine(QPointF(x, bottom - tl::kHalfHourTickHeight), QPointF(x, bottom));
    }

    QFont font(m_fontFamily);
    font.setPixelSize(kLabelPixelSize);
    for (const tl::HourMark &mark : hourMarksDrawn()) {
        // Set before the metrics are taken, since the digit cells are measured anew for each
        // label's weight.
        font.setWeight(mark.dated ? QFont::DemiBold : QFont::Normal);
        painter->setFont(font);
        painter->setPen(mark.dated ? m_datedColor : m_labelColor);
        drawTabular(*painter, QFontMetricsF(font), QPointF(mark.x - m_segmentX + kLabelX, kLabelY), mark.label);
    }
}

} // namespace morvet
