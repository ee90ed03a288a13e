/*
 * Lets a window without a system title bar be moved, resized, maximized and closed by the
 * program's own strip and edges. WindowChrome turns pointer positions into edges, cursors and
 * requests, and passes the requests to a ChromeTarget, which forwards them to the QWindow. The
 * moving and resizing itself is done by the window system. When it refuses, fallBack gives the
 * window its system title bar again, and from then on the strip and the edge handling are off. The
 * free functions tell beforehand whether the window system is likely to cooperate.
 */
#include "core/platform/window_chrome.h"

#include "core/utils/log.h"

#include <QGuiApplication>
#include <QLineF>
#include <QStyleHints>
#include <QWindow>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace morvet {

// ---- WindowChromeTarget

WindowChromeTarget::WindowChromeTarget(QWindow *window, QObject *parent) : ChromeTarget(parent), m_window(window) {
    // Without a window nothing is connected, and the methods below do nothing or answer false, no
    // state or an invalid size.
    if (window)
        connect(window, &QWindow::windowStateChanged, this, &ChromeTarget::statesChanged);
}

// False means either that there is no window or that the window system refused; WindowChrome
// treats both as a reason to fall back.
bool WindowChromeTarget::startSystemMove() { return m_window && m_window->startSystemMove(); }

bool WindowChromeTarget::startSystemResize(Qt::Edges edges) { return m_window && m_window->startSystemResize(edges); }

Qt::WindowStates WindowChromeTarget::states() const { return m_window ? m_window->windowStates() : Qt::WindowNoState; }

QSizeF WindowChromeTarget::size() const { return m_window ? QSizeF(m_window->size()) : QSizeF(); }

void WindowChromeTarget::setFrameless(bool frameless) {
    if (m_window)
        m_window->setFlag(Qt::FramelessWindowHint, frameless);
}

void WindowChromeTarget::showMinimized() {
    if (m_window)
        m_window->showMinimized();
}

void WindowChromeTarget::showMaximized() {
    if (m_window)
        m_window->showMaximized();
}

void WindowChromeTarget::showNormal() {
    if (m_window)
        m_window->showNormal();
}

void WindowChromeTarget::close() {
    if (m_window)
        m_window->close();
}

// ---- what the window system offers

namespace {

#if QT_CONFIG(xcb)
// Waits for the server's reply. The reply is allocated by xcb and belongs to the caller, hence the
// free; a failed request gives no reply and counts as XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The window manager lists what it does in _NET_SUPPORTED on the root window;
// Qt starts a system move or resize only when _NET_WM_MOVERESIZE is there.
bool x11WindowManagerMovesWindows() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // Without a window manager the atoms were never made (only_if_exists).
    const xcb_atom_t supported = internAtom(connection, "_NET_SUPPORTED");
    const xcb_atom_t moveResize = internAtom(connection, "_NET_WM_MOVERESIZE");
    if (supported == XCB_ATOM_NONE || moveResize == XCB_ATOM_NONE)
        return false;
    bool found = false;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem && !found;
         xcb_screen_next(&it)) {
        // The length is in units of 32 bits, so up to 4096 atoms are read from each root window.
        const xcb_get_property_cookie_t cookie =
            xcb_get_property(connection, 0, it.data->root, supported, XCB_ATOM_ATOM, 0, 4096);
        xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
        if (!reply)
            continue;
        // The format is 0 when the root window lacks the property, and the value is then not an
        // atom list.
        if (reply->format == 32) {
            const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            // The value length is in bytes: 80 bytes make 20 atoms.
            const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
            for (int i = 0; i < count && !found; ++i)
                found = atoms[i] == moveResize;
        }
        std::free(reply);
    }
    return found;
}
#endif

} // namespace

// The prefix test also takes names such as wayland-egl.
bool platformMayMoveFramelessWindows(const QString &platformName) {
    return platformName == QLatin1String("xcb") || platformName.startsWith(QLatin1String("wayland"));
}

bool windowSystemMovesFramelessWindows() {
    const QString platform = QGuiApplication::platformName();
    if (!platformMayMoveFramelessWindows(platform))
        return false;
#if QT_CONFIG(xcb)
    if (platform == QLatin1String("xcb"))
        return x11WindowManagerMovesWindows();
#endif
    // Wayland is not asked here. A refusal shows only when a move or resize is tried, and fallBack
    // deals with it then.
    return true;
}

// ---- WindowChrome

WindowChrome::WindowChrome(std::unique_ptr<ChromeTarget> target, bool frameless, QObject *parent)
    : QObject(parent), m_target(std::move(target)), m_frameless(frameless) {
    m_target->setFrameless(m_frameless);
    connect(m_target.get(), &ChromeTarget::statesChanged, this, [this] {
        // A press made before the state change must not start a move afterwards, since the window
        // may have a new place and size.
        m_pressed = false;
        Q_EMIT changed();
    });
}

WindowChrome::~WindowChrome() = default;

bool WindowChrome::fullScreen() const { return m_target->states().testFlag(Qt::WindowFullScreen); }

bool WindowChrome::stripShown() const { return m_frameless && !fullScreen(); }

bool WindowChrome::maximized() const { return m_target->states().testFlag(Qt::WindowMaximized); }

bool WindowChrome::resizable() const { return stripShown() && !maximized(); }

// Gives the edges a press at this point would drag: none in the middle or outside, one along a
// side, two at a corner. The window is half open: at a width of 800, x = 799 is inside and x = 800
// is not.
Qt::Edges WindowChrome::edgesAt(QPointF point, QSizeF windowSize) {
    const qreal x = point.x();
    const qreal y = point.y();
    const qreal w = windowSize.width();
    const qreal h = windowSize.height();
    if (x < 0 || y < 0 || x >= w || y >= h)
        return {};
    const bool left = x < kEdgeGrab;
    const bool right = x >= w - kEdgeGrab;
    const bool top = y < kEdgeGrab;
    const bool bottom = y >= h - kEdgeGrab;
    if (!left && !right && !top && !bottom)
        return {};
    Qt::Edges edges;
    // On an edge, the last pixels before a corner belong to the corner.
    if (left || right) {
        edges |= left ? Qt::LeftEdge : Qt::RightEdge;
        if (y < kCornerReach)
            edges |= Qt::TopEdge;
        else if (y >= h - kCornerReach)
            edges |= Qt::BottomEdge;
    }
    // Both blocks can run for one point. At (0, 0) each of them sets left and top, and joining the
    // flags gives the same corner.
    if (top || bottom) {
        edges |= top ? Qt::TopEdge : Qt::BottomEdge;
        if (x < kCornerReach)
            edges |= Qt::LeftEdge;
        else if (x >= w - kCornerReach)
            edges |= Qt::RightEdge;
    }
    // A window narrower than two grab areas: one side only.
    if (edges.testFlag(Qt::LeftEdge) && edges.testFlag(Qt::RightEdge))
        edges &= ~Qt::Edges(Qt::RightEdge);
    // The same for a very low window, where top wins. Opposite edges together would be no valid
    // resize direction.
    if (edges.testFlag(Qt::TopEdge) && edges.testFlag(Qt::BottomEdge))
        edges &= ~Qt::Edges(Qt::BottomEdge);
    return edges;
}

Qt::CursorShape WindowChrome::cursorFor(Qt::Edges edges) {
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Top left and bottom right share one diagonal cursor; the other two corners take the
        // mirrored one.
        const bool mainDiagonal = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return mainDiagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal)
        return Qt::SizeHorCursor;
    if (vertical)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

// Uses the same test as hoverEdge and pressEdge, so the three agree on where the edges are.
bool WindowChrome::contains(const QPointF &point) const {
    return resizable() && edgesAt(point, m_target->size()) != Qt::Edges();
}

void WindowChrome::hoverEdge(const QPointF &point) {
    // When the window cannot be resized the arrow is set explicitly, which clears a resize cursor
    // left from before.
    setEdgeCursor(resizable() ? cursorFor(edgesAt(point, m_target->size())) : Qt::ArrowCursor);
}

void WindowChrome::pressEdge(const QPointF &point) {
    if (!resizable())
        return;
    const Qt::Edges edges = edgesAt(point, m_target->size());
    if (edges == Qt::Edges())
        return;
    if (!m_target->startSystemResize(edges))
        fallBack(QStringLiteral("resize"));
}

// A press only remembers where it began. The move starts in moveStrip, so that a plain click or a
// double click does not drag the window.
void WindowChrome::pressStrip(const QPointF &point) {
    m_pressed = stripShown();
    m_pressedAt = point;
}

void WindowChrome::moveStrip(const QPointF &point) {
    if (!m_pressed || !stripShown())
        return;
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    // The distance is the sum of both axes: with a drag distance of 10, 6 across and 4 down starts
    // the move, 5 and 4 does not.
    if ((point - m_pressedAt).manhattanLength() < distance)
        return;
    // One move per press: the window system has the pointer from here on.
    m_pressed = false;
    if (!m_target->startSystemMove())
        fallBack(QStringLiteral("move"));
}

void WindowChrome::releaseStrip() { m_pressed = false; }

void WindowChrome::doubleClickStrip() {
    // Forgets the press that belongs to the double click, or a small movement after it could start
    // a move.
    m_pressed = false;
    if (stripShown())
        toggleMaximized();
}

void WindowChrome::minimize() { m_target->showMinimized(); }

void WindowChrome::toggleMaximized() {
    // Full screen is left alone, because either call below would end it.
    if (fullScreen())
        return;
    if (maximized())
        m_target->showNormal();
    else
        m_target->showMaximized();
}

void WindowChrome::close() { m_target->close(); }

// The flags are cleared before changed() goes out, so listeners already read stripShown() and
// resizable() as false. A second refusal returns early and is not logged again.
void WindowChrome::fallBack(const QString &what) {
    if (!m_frameless)
        return;
    m_frameless = false;
    m_pressed = false;
    setEdgeCursor(Qt::ArrowCursor);
    m_target->setFrameless(false);
    log::app(QStringLiteral("window: the window system cannot %1 a window without its title bar; "
                            "the system title bar is used")
                 .arg(what));
    Q_EMIT changed();
}

void WindowChrome::setEdgeCursor(Qt::CursorShape shape) {
    // Hovering calls this for each point, so the signal goes out only when the shape differs.
    if (shape == m_edgeCursor)
        return;
    m_edgeCursor = shape;
    Q_EMIT edgeCursorChanged();
}

} // namespace morvet
