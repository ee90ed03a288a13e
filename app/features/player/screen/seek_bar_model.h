#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace morvet {

class Clock;

// The seek bar of the controls overlay (ProgressBarWithPreview), without
// pixels. Position mode (movies and episodes): the played and buffered share
// of the duration, the position and duration as times, and a click or drag
// seeks. Live mode: the seekable window the player holds, drawn as the span
// of wall-clock time that ends now, with a pill back to the live edge. In both
// modes a bubble over the pointer (or the drag) tells the time at that point.
//
// The view reports pointer fractions (0 to 1 along the bar); the model asks
// for seeks through seekRequested and for the live edge through
// goLiveRequested (when hasGoLive), and every figure it shows is a property.
class SeekBarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player screen")
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(bool hasBar READ hasBar NOTIFY changed)
    Q_PROPERTY(double playedFraction READ playedFraction NOTIFY changed)
    Q_PROPERTY(double bufferedFraction READ bufferedFraction NOTIFY changed)
    Q_PROPERTY(bool hovering READ hovering NOTIFY changed)
    Q_PROPERTY(double hoverFraction READ hoverFraction NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
    Q_PROPERTY(QString bubbleText READ bubbleText NOTIFY changed)
    Q_PROPERTY(double barWidth READ barWidth WRITE setBarWidth NOTIFY changed)
    Q_PROPERTY(double bubbleCenter READ bubbleCenter NOTIFY changed)
    Q_PROPERTY(QString startText READ startText NOTIFY changed)
    Q_PROPERTY(QString middleText READ middleText NOTIFY changed)
    Q_PROPERTY(QString endText READ endText NOTIFY changed)
    Q_PROPERTY(bool atLiveEdge READ atLiveEdge NOTIFY changed)
public:
    static constexpr qint64 kMinLiveWindowMs = 60'000;

    explicit SeekBarModel(const Clock &clock, QObject *parent = nullptr);

    // What the overlay feeds it; announced only while the controls are shown.
    void setValues(qint64 positionMs, qint64 bufferedMs, qint64 durationMs);
    void setLive(bool live);
    void setHasGoLive(bool has) { m_hasGoLive = has; }
    // The controls are shown; hiding them ends a hover or drag without a seek.
    void setShown(bool shown);
    void setBarWidth(double width);

    bool live() const { return m_live; }
    // Position mode: a duration of at least 1 ms. Live mode: a window of at
    // least a minute; a shorter one (what a plain live stream's cache holds)
    // would read the same clock minute at start, playhead and end, so only
    // the live badge shows.
    bool hasBar() const { return m_durationMs >= (m_live ? kMinLiveWindowMs : 1); }
    double playedFraction() const;
    double bufferedFraction() const;
    bool hovering() const { return m_hover.has_value(); }
    double hoverFraction() const { return m_hover.value_or(0.0); }
    bool dragging() const { return m_dragging; }
    double barWidth() const { return m_barWidth; }
    // The time at the hover point: within the item, or the clock time (live).
    QString bubbleText() const;
    // Where the bubble's centre lies, kept 60 px from both ends.
    double bubbleCenter() const;
    // Position mode: position | (nothing) | duration. Live mode: window
    // start | playhead | now, as clock times.
    QString startText() const;
    QString middleText() const;
    QString endText() const;
    // Live mode: the playhead is at the live edge (the pill reads "live").
    bool atLiveEdge() const { return !m_liveFraction.has_value(); }
    std::optional<double> liveFraction() const { return m_liveFraction; }

    // Pointer input (fractions along the bar, clamped to 0..1).
    Q_INVOKABLE void hover(double fraction);
    Q_INVOKABLE void leave();
    Q_INVOKABLE void press(double fraction);
    Q_INVOKABLE void startDrag();
    Q_INVOKABLE void moveDrag(double fraction);
    Q_INVOKABLE void endDrag();
    // The live pill: back to the live edge.
    Q_INVOKABLE void goLive();

Q_SIGNALS:
    void changed();
    void seekRequested(qint64 positionMs);
    void goLiveRequested();

private:
    void seekLive(double fraction);
    qint64 nowMs() const;
    qint64 atFraction(double fraction) const;

    const Clock &m_clock;
    qint64 m_positionMs = 0;
    qint64 m_bufferedMs = 0;
    qint64 m_durationMs = 0;
    bool m_live = false;
    bool m_hasGoLive = false;
    bool m_shown = true;
    double m_barWidth = 0;
    std::optional<double> m_hover;
    bool m_dragging = false;
    std::optional<double> m_liveFraction;
};

// "HH:mm" of a wall-clock time (local, 24-hour clock).
QString clockTimeText(qint64 epochMs);

} // namespace morvet
