#pragma once

#include "features/epg/epg_timeline.h"

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QString>

namespace morvet {

// One piece of the guide timeline's time ruler: the full-hour ticks with
// their labels and the half-hour ticks of the window that fall within
// [segmentX, segmentX + width), drawn as lines and text in one painting
// step. The ruler is a row of these pieces (a single 11,760-pixel texture
// is more than some graphics drivers take); each repaints only when the
// window start or a colour changes. Digits stand in cells of one width, so
// the labels read as tabular figures.
class EpgTimeRuler : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double windowStartMs READ windowStartMs WRITE setWindowStartMs NOTIFY windowStartMsChanged)
    Q_PROPERTY(int segmentX READ segmentX WRITE setSegmentX NOTIFY segmentXChanged)
    Q_PROPERTY(QColor labelColor READ labelColor WRITE setLabelColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor datedColor READ datedColor WRITE setDatedColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor tickColor READ tickColor WRITE setTickColor NOTIFY colorsChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY colorsChanged)
public:
    static constexpr int kLabelX = 4;
    static constexpr int kLabelY = 8;
    static constexpr int kLabelPixelSize = 12;

    explicit EpgTimeRuler(QQuickItem *parent = nullptr);

    double windowStartMs() const { return double(m_windowStartMs); }
    void setWindowStartMs(double ms);
    int segmentX() const { return m_segmentX; }
    void setSegmentX(int x);
    QColor labelColor() const { return m_labelColor; }
    void setLabelColor(const QColor &color);
    QColor datedColor() const { return m_datedColor; }
    void setDatedColor(const QColor &color);
    QColor tickColor() const { return m_tickColor; }
    void setTickColor(const QColor &color);
    QString fontFamily() const { return m_fontFamily; }
    void setFontFamily(const QString &family);

    // The marks this piece draws (for tests): full hours whose tick or label
    // reaches into it, and its half-hour ticks, in window x.
    QList<epgtimeline::HourMark> hourMarksDrawn() const;
    QList<int> halfHourTicksDrawn() const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void windowStartMsChanged();
    void segmentXChanged();
    void colorsChanged();

private:
    void recompute();

    qint64 m_windowStartMs = 0;
    int m_segmentX = 0;
    QColor m_labelColor = QColor(0x77, 0x77, 0x77);
    QColor m_datedColor = Qt::white;
    QColor m_tickColor = QColor(0x2A, 0x2A, 0x33);
    QString m_fontFamily;
    QList<epgtimeline::HourMark> m_marks;
    QList<int> m_halfTicks;
};

} // namespace morvet
