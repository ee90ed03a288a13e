#pragma once

// The keyboard's way through the window: Tab and Shift+Tab move the focus
// through the rail and then the page's controls in reading order, the
// focused item is scrolled into view, and Enter (like Space) activates it,
// but never while it is off the screen.
//
// The reading order is the order of the item tree, except below the content
// of a scrolling view (a list, a grid, a Flickable), whose children follow
// their places on the screen: line by line, each line from the side the
// language reads from (for a list or grid, the side its own layout direction
// starts at). Of a pager (a list that always shows exactly its current page)
// only the page in view takes part. A focusable item is one with
// activeFocusOnTab that is visible, enabled and not fully transparent.
//
// Activation: a button or a drop-down takes Enter as the Space it already
// takes; any other focused item that offers a function activate() (a tile or
// card laid out in QML) has it called by Enter and Space. A text field keeps
// its keys. A focused item a person cannot see (scrolled away, or on a page
// below) takes neither key.
//
// Scrolling into view: whenever the focus moves after a key press, every
// scrolling view around the new focus item scrolls the least that shows it
// whole, 12 pixels from the edges; a view that pins a bar over its top
// (a section header, a collapsed page header) says how high it is in a
// property of its own, `keyboardTopInset`. A pager turns to the page
// instead.

#include <QList>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

namespace morvet {

class KeyboardNavigation : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // While set, the window's keys are left alone (a full-screen page with
    // keys of its own, the player, is on top).
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    // The window reads from the right: its lines run from right to left.
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY rightToLeftChanged)
public:
    explicit KeyboardNavigation(QQuickItem *parent = nullptr);
    ~KeyboardNavigation() override;

    bool paused() const { return m_paused; }
    void setPaused(bool paused);
    bool rightToLeft() const { return m_rightToLeft; }
    void setRightToLeft(bool rightToLeft);

    // The focusable items under root in reading order.
    static QList<QQuickItem *> chain(QQuickItem *root, bool rightToLeft);
    // The item after (or before) `from` in the chain under root, wrapping
    // around; the first (or last) when `from` is not under root. Null when
    // the chain is empty.
    static QQuickItem *neighbour(QQuickItem *root, QQuickItem *from, bool backward, bool rightToLeft);
    // Whether a person sees some of the item: it and its parents are visible
    // and not transparent, and some of it lies inside the window and inside
    // every clipping item above it.
    static bool isShown(const QQuickItem *item);
    // Scrolls every view around the item so that it shows whole.
    static void ensureVisible(QQuickItem *item);

    // Moves the focus as Tab (or Shift+Tab) does.
    Q_INVOKABLE void moveFocus(bool backward);

Q_SIGNALS:
    void pausedChanged();
    void rightToLeftChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void watch(QQuickWindow *window);
    void focusMoved();
    // Enter, Return or Space on the focus item; whether it was taken.
    bool activate(QQuickItem *focus, int key, bool autoRepeat);

    QPointer<QQuickWindow> m_window;
    bool m_paused = false;
    bool m_rightToLeft = false;
    bool m_byKeyboard = false; // the last input was a key press
};

} // namespace morvet
