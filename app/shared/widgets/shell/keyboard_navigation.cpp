#include "shared/widgets/shell/keyboard_navigation.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace morvet {

namespace {

// Room left between the focused item and the edges of a view it is scrolled
// into (a raised card grows by 5 % and casts a shadow).
constexpr qreal kEdgeRoom = 12;

// ListView.StrictlyEnforceRange: the view always shows its current item.
constexpr int kStrictlyEnforceRange = 2;

bool isFlickable(const QQuickItem *item) { return item && item->inherits("QQuickFlickable"); }

bool isPager(const QQuickItem *view) {
    return isFlickable(view) && view->property("highlightRangeMode").toInt() == kStrictlyEnforceRange;
}

QQuickItem *contentOf(const QQuickItem *flickable) { return flickable->property("contentItem").value<QQuickItem *>(); }

bool isTextInput(const QQuickItem *item) { return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"); }

bool inPopup(const QQuickItem *item) {
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (at->inherits("QQuickPopupItem"))
            return true;
    }
    return false;
}

// Which way the lines of a view's content run.
bool readsFromRight(const QQuickItem *view, bool windowRightToLeft) {
    const QVariant direction = view->property("effectiveLayoutDirection");
    return direction.isValid() ? direction.toInt() == Qt::RightToLeft : windowRightToLeft;
}

// The children of an item in reading order: the tree's order, or for the
// content of a scrolling view their places, line by line.
QList<QQuickItem *> childrenInReadingOrder(QQuickItem *item, bool windowRightToLeft) {
    QList<QQuickItem *> children = item->childItems();
    QQuickItem *view = item->parentItem();
    if (!isFlickable(view) || contentOf(view) != item)
        return children;
    const bool fromRight = readsFromRight(view, windowRightToLeft);
    if (isPager(view)) {
        const QRectF shown(0, 0, view->width(), view->height());
        children.removeIf([&](QQuickItem *child) {
            const QRectF at = child->mapRectToItem(view, QRectF(0, 0, child->width(), child->height()));
            return at.intersected(shown).isEmpty();
        });
    }
    // Line by line (the items of one line of a grid share their top), each
    // line from the side the reading starts at.
    const auto place = [fromRight](const QQuickItem *item) {
        return std::make_pair(std::round(item->y()), fromRight ? -(item->x() + item->width()) : item->x());
    };
    std::stable_sort(children.begin(), children.end(),
                     [&place](const QQuickItem *a, const QQuickItem *b) { return place(a) < place(b); });
    return children;
}

bool isHidden(const QQuickItem *item) { return !item->isVisible() || !item->isEnabled() || item->opacity() <= 0; }

// Walks the tree below root in reading order: every item met, and which of
// them take the focus.
struct Walk {
    bool rightToLeft = false;
    QRectF window;
    QList<QQuickItem *> met;
    QList<bool> takesFocus;

    void from(QQuickItem *item, bool inView) {
        if (isHidden(item))
            return;
        met.append(item);
        bool focusable = item->activeFocusOnTab() && item->width() > 0 && item->height() > 0;
        // Outside every scrolling view an item must be in the window to be
        // reached; inside one, scrolling brings it there.
        if (focusable && !inView) {
            const QRectF at = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            focusable = at.intersects(window);
        }
        takesFocus.append(focusable);
        const bool below = inView || isFlickable(item);
        for (QQuickItem *child : childrenInReadingOrder(item, rightToLeft))
            from(child, below);
    }
};

Walk walk(QQuickItem *root, bool rightToLeft) {
    Walk w;
    w.rightToLeft = rightToLeft;
    if (root && root->window())
        w.window = QRectF(QPointF(0, 0), QSizeF(root->window()->size()));
    else if (root)
        w.window = root->mapRectToScene(QRectF(0, 0, root->width(), root->height()));
    if (root)
        w.from(root, false);
    return w;
}

// Scrolls one view so that `item` shows whole in it; whether it moved.
void scrollInto(QQuickItem *view, QQuickItem *item) {
    const QRectF at = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
    if (isPager(view)) {
        QQuickItem *content = contentOf(view);
        const QPointF centre = item->mapToItem(content, QPointF(item->width() / 2, item->height() / 2));
        int index = -1;
        QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, centre.x()),
                                  Q_ARG(qreal, centre.y()));
        if (index >= 0 && view->property("currentIndex").toInt() != index)
            view->setProperty("currentIndex", index);
        return;
    }
    const auto shift = [](qreal low, qreal high, qreal start, qreal end) -> qreal {
        // The least move that brings [low, high] into [start, end]; its
        // start first when it is longer.
        if (high - low > end - start || low < start)
            return low - start;
        if (high > end)
            return high - end;
        return 0;
    };
    const auto move = [view](const char *position, const char *origin, const char *size, const char *marginBefore,
                             const char *marginAfter, qreal extent, qreal by) {
        if (by == 0)
            return;
        const qreal now = view->property(position).toReal();
        const qreal least = view->property(origin).toReal() - view->property(marginBefore).toReal();
        const qreal most = std::max(least, view->property(origin).toReal() + view->property(size).toReal() +
                                               view->property(marginAfter).toReal() - extent);
        const qreal target = std::clamp(now + by, least, most);
        if (target != now)
            view->setProperty(position, target);
    };
    const qreal inset = view->property("keyboardTopInset").toReal();
    move("contentY", "originY", "contentHeight", "topMargin", "bottomMargin", view->height(),
         shift(at.top(), at.bottom(), inset + kEdgeRoom, view->height() - kEdgeRoom));
    move("contentX", "originX", "contentWidth", "leftMargin", "rightMargin", view->width(),
         shift(at.left(), at.right(), kEdgeRoom, view->width() - kEdgeRoom));
}

} // namespace

KeyboardNavigation::KeyboardNavigation(QQuickItem *parent) : QQuickItem(parent) {}

KeyboardNavigation::~KeyboardNavigation() {
    if (m_window)
        m_window->removeEventFilter(this);
}

void KeyboardNavigation::setPaused(bool paused) {
    if (paused == m_paused)
        return;
    m_paused = paused;
    Q_EMIT pausedChanged();
}

void KeyboardNavigation::setRightToLeft(bool rightToLeft) {
    if (rightToLeft == m_rightToLeft)
        return;
    m_rightToLeft = rightToLeft;
    Q_EMIT rightToLeftChanged();
}

QList<QQuickItem *> KeyboardNavigation::chain(QQuickItem *root, bool rightToLeft) {
    const Walk w = walk(root, rightToLeft);
    QList<QQuickItem *> out;
    for (qsizetype i = 0; i < w.met.size(); ++i) {
        if (w.takesFocus.at(i))
            out.append(w.met.at(i));
    }
    return out;
}

QQuickItem *KeyboardNavigation::neighbour(QQuickItem *root, QQuickItem *from, bool backward, bool rightToLeft) {
    const Walk w = walk(root, rightToLeft);
    const qsizetype n = w.met.size();
    if (std::find(w.takesFocus.begin(), w.takesFocus.end(), true) == w.takesFocus.end())
        return nullptr;
    // Where the focus stands: the item itself when it takes the focus, else
    // the focusable item it belongs to (a field inside a control). Nothing
    // that shows the focus (a page or a scope holds it): the start.
    qsizetype at = -1;
    for (QQuickItem *item = from; item && at < 0; item = item->parentItem()) {
        const qsizetype i = w.met.indexOf(item);
        if (i >= 0 && w.takesFocus.at(i))
            at = i;
    }
    if (at < 0)
        at = backward ? n : -1;
    for (qsizetype step = 1; step <= n; ++step) {
        const qsizetype i = ((backward ? at - step : at + step) % n + n) % n;
        if (w.takesFocus.at(i))
            return w.met.at(i);
    }
    return nullptr;
}

bool KeyboardNavigation::isShown(const QQuickItem *item) {
    if (!item || !item->window() || !item->isVisible())
        return false;
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        if (at->opacity() <= 0)
            return false;
    }
    QRectF shown = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    shown &= QRectF(QPointF(0, 0), QSizeF(item->window()->size()));
    for (const QQuickItem *at = item->parentItem(); at && !shown.isEmpty(); at = at->parentItem()) {
        if (at->clip())
            shown &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
    }
    return !shown.isEmpty();
}

void KeyboardNavigation::ensureVisible(QQuickItem *item) {
    if (!item)
        return;
    for (QQuickItem *at = item->parentItem(); at; at = at->parentItem()) {
        if (isFlickable(at))
            scrollInto(at, item);
    }
}

void KeyboardNavigation::moveFocus(bool backward) {
    if (!m_window)
        return;
    QQuickItem *root = m_window->contentItem();
    QQuickItem *next = neighbour(root, m_window->activeFocusItem(), backward, m_rightToLeft);
    if (!next)
        return;
    m_byKeyboard = true;
    next->forceActiveFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    ensureVisible(next);
}

bool KeyboardNavigation::activate(QQuickItem *focus, int key, bool autoRepeat) {
    if (isTextInput(focus))
        return false;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool button = focus->inherits("QQuickAbstractButton");
    bool dropDown = false;
    if (focus->inherits("QQuickComboBox")) {
        const QObject *popup = focus->property("popup").value<QObject *>();
        dropDown = !popup || !popup->property("visible").toBool();
    }
    const bool ownActivation = !button && !dropDown && focus->metaObject()->indexOfMethod("activate()") >= 0;
    if (!button && !dropDown && !ownActivation)
        return false;
    // What is not on the screen is never activated.
    if (!isShown(focus))
        return true;
    if (button || dropDown) {
        if (!enter)
            return false; // they take Space themselves
        if (autoRepeat)
            return true;
        // Enter is the Space the control takes: pressed and released.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(focus, &press);
        QCoreApplication::sendEvent(focus, &release);
        return true;
    }
    if (!autoRepeat)
        QMetaObject::invokeMethod(focus, "activate");
    return true;
}

bool KeyboardNavigation::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        m_byKeyboard = false;
        break;
    case QEvent::KeyPress: {
        m_byKeyboard = true;
        if (m_paused)
            break;
        auto *key = static_cast<QKeyEvent *>(event);
        QQuickItem *focus = m_window->activeFocusItem();
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && modifiers == Qt::NoModifier) {
            // A dialog or sheet keeps the focus among its own controls, as
            // Qt does it.
            if (focus && inPopup(focus))
                break;
            moveFocus(key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space) &&
            modifiers == Qt::NoModifier && focus)
            return activate(focus, key->key(), key->isAutoRepeat());
        break;
    }
    default:
        break;
    }
    return false;
}

void KeyboardNavigation::itemChange(ItemChange change, const ItemChangeData &data) {
    if (change == ItemSceneChange)
        watch(data.window);
    QQuickItem::itemChange(change, data);
}

void KeyboardNavigation::watch(QQuickWindow *window) {
    if (m_window == window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_window, nullptr, this, nullptr);
    }
    m_window = window;
    if (!m_window)
        return;
    m_window->installEventFilter(this);
    connect(m_window, &QQuickWindow::activeFocusItemChanged, this, &KeyboardNavigation::focusMoved);
}

void KeyboardNavigation::focusMoved() {
    if (m_paused || !m_byKeyboard || !m_window)
        return;
    ensureVisible(m_window->activeFocusItem());
}

} // namespace morvet
