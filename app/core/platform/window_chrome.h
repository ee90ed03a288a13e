#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlEngine>
#include <QSizeF>
#include <QString>

#include <memory>

class QWindow;

namespace morvet {

// What the window chrome asks of the window system: over the main QWindow in
// the program, a fake in tests. The two start calls answer whether the window
// system took over (false: it cannot move or resize this window).
class ChromeTarget : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool startSystemMove() = 0;
    virtual bool startSystemResize(Qt::Edges edges) = 0;
    virtual Qt::WindowStates states() const = 0;
    virtual QSizeF size() const = 0;
    // With or without the window system's title bar and borders.
    virtual void setFrameless(bool frameless) = 0;
    virtual void showMinimized() = 0;
    virtual void showMaximized() = 0;
    virtual void showNormal() = 0;
    virtual void close() = 0;

Q_SIGNALS:
    // The window was maximised, restored, minimised or put in full screen.
    void statesChanged();
};

// The target over a real window.
class WindowChromeTarget final : public ChromeTarget {
    Q_OBJECT
public:
    explicit WindowChromeTarget(QWindow *window, QObject *parent = nullptr);

    bool startSystemMove() override;
    bool startSystemResize(Qt::Edges edges) override;
    Qt::WindowStates states() const override;
    QSizeF size() const override;
    void setFrameless(bool frameless) override;
    void showMinimized() override;
    void showMaximized() override;
    void showNormal() override;
    void close() override;

private:
    QPointer<QWindow> m_window;
};

// Whether this window system lets a window without its title bar be moved and
// resized by the program (QWindow::startSystemMove / startSystemResize): on X11
// only while the window manager offers it, on Wayland always; never on the
// platforms without windows of their own (offscreen, minimal, eglfs, ...).
bool windowSystemMovesFramelessWindows();
// The part of it decided by the platform's name alone: false where the
// platform is known to have no such moves, true where it may.
bool platformMayMoveFramelessWindows(const QString &platformName);

// Morvet's own window frame: the top strip that drags the window and maximises
// it on a double click, the grab areas along the edges that resize it, and the
// minimise, maximise/restore and close buttons. Where the window system cannot
// move a frameless window, the system title bar stays (frameless false) and
// QML draws none of it. In full screen the strip hides; maximised, the edges
// do not resize.
//
// The strip and the edge area hand their mouse events in; the object decides.
// It is also the containment mask of the edge area (`contains`).
class WindowChrome : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the start-up sequence")
    Q_PROPERTY(bool frameless READ frameless NOTIFY changed)
    Q_PROPERTY(bool stripShown READ stripShown NOTIFY changed)
    Q_PROPERTY(bool maximized READ maximized NOTIFY changed)
    Q_PROPERTY(bool resizable READ resizable NOTIFY changed)
    Q_PROPERTY(int stripHeight READ stripHeight CONSTANT)
    Q_PROPERTY(Qt::CursorShape edgeCursor READ edgeCursor NOTIFY edgeCursorChanged)
public:
    // The strip's height and the width of the grab area on each edge; a
    // corner takes the last kCornerReach pixels of the edges that meet there.
    static constexpr int kStripHeight = 36;
    static constexpr qreal kEdgeGrab = 6;
    static constexpr qreal kCornerReach = 18;

    // frameless: start without the system title bar (the caller has asked
    // windowSystemMovesFramelessWindows()). The target's window takes that
    // state at once.
    WindowChrome(std::unique_ptr<ChromeTarget> target, bool frameless, QObject *parent = nullptr);
    ~WindowChrome() override;

    bool frameless() const { return m_frameless; }
    bool stripShown() const;
    bool maximized() const;
    bool resizable() const;
    int stripHeight() const { return kStripHeight; }
    Qt::CursorShape edgeCursor() const { return m_edgeCursor; }

    // The edges whose grab area holds the point of a window of that size
    // (none inside, none outside the window).
    static Qt::Edges edgesAt(QPointF point, QSizeF windowSize);
    // The resize cursor over those edges (the arrow over none).
    static Qt::CursorShape cursorFor(Qt::Edges edges);

    // The edge area's mask: true on the grab areas while the window resizes.
    Q_INVOKABLE bool contains(const QPointF &point) const;
    // The pointer over the edge area: the cursor follows.
    Q_INVOKABLE void hoverEdge(const QPointF &point);
    // A press on the edge area starts the window system's resize.
    Q_INVOKABLE void pressEdge(const QPointF &point);

    // The strip: a press and a move past the drag distance start the window
    // system's move (a press alone does not, so that a double click stays
    // ours); a double click maximises or restores.
    Q_INVOKABLE void pressStrip(const QPointF &point);
    Q_INVOKABLE void moveStrip(const QPointF &point);
    Q_INVOKABLE void releaseStrip();
    Q_INVOKABLE void doubleClickStrip();

    // The buttons.
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void toggleMaximized();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();
    void edgeCursorChanged();

private:
    bool fullScreen() const;
    // The window system refused a move or resize: the system title bar comes
    // back for the rest of the run.
    void fallBack(const QString &what);
    void setEdgeCursor(Qt::CursorShape shape);

    std::unique_ptr<ChromeTarget> m_target;
    bool m_frameless = false;
    bool m_pressed = false;
    QPointF m_pressedAt;
    Qt::CursorShape m_edgeCursor = Qt::ArrowCursor;
};

} // namespace morvet
