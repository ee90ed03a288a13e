#pragma once

// Drives a Qt Quick window the way a person does: it reads what is on the
// screen (items that are visible, not transparent, inside the window and
// inside every clipping item above them) and acts with real mouse and key
// events at the centre of items found by their objectName. Every wait runs
// the event loop until the screen shows what is asked, or a generous time-out
// passes.
//
//   ScreenDriver screen(window);
//   ASSERT_TRUE(screen.waitForRoute("home"));
//   screen.click("rail:/settings");
//   screen.typeInto("tmdbKey", "a1b2...");
//   EXPECT_TRUE(screen.waitForText("TMDB active"));

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include <functional>

namespace morvet::test {

class ScreenDriver {
public:
    // Time-out of the waits: long, as the machine running the tests may be
    // busy; a wait that succeeds returns as soon as the screen shows it.
    static constexpr int kWaitMs = 30000;

    explicit ScreenDriver(QQuickWindow &window);

    QQuickWindow &window() { return m_window; }

    // Whether a person sees the item: it and its parents are visible and not
    // fully transparent, and some of it lies inside the window and inside
    // every clipping item above it.
    bool isShown(const QQuickItem *item) const;
    // The shown items named `name`, under `root` (the whole window when null),
    // in the order of the item tree.
    QList<QQuickItem *> shown(const QString &name, QQuickItem *root = nullptr) const;
    QQuickItem *firstShown(const QString &name, QQuickItem *root = nullptr) const;
    // The texts of the shown Text, Label and text field items under root, in
    // the order of the item tree.
    QStringList texts(QQuickItem *root = nullptr) const;
    // The shown items under root whose text is exactly `text`.
    QList<QQuickItem *> withText(const QString &text, QQuickItem *root = nullptr) const;

    // The name of the route whose page is on top: the full-screen page when
    // one is shown, else the one page of the shell; empty while a transition
    // shows two.
    QString currentRoute() const;
    // The shown item of the route page on top (null while there is none).
    QQuickItem *currentPage() const;

    // Waits until the condition holds; false after kWaitMs. An item found
    // before a wait may be gone after it (views make their delegates again):
    // look items up inside the condition, or hold them in a QPointer.
    bool waitFor(const std::function<bool()> &condition, int timeoutMs = kWaitMs) const;
    bool waitForRoute(const QString &route) const;
    QQuickItem *waitForShown(const QString &name, QQuickItem *root = nullptr) const;
    bool waitForText(const QString &text, QQuickItem *root = nullptr) const;
    bool waitUntilGone(const QString &name, QQuickItem *root = nullptr) const;
    // A popup (dialog, menu, sheet) is an object beside the items: the item
    // that draws the open popup named `name`, or null.
    QQuickItem *shownPopup(const QString &name) const;
    QQuickItem *waitForPopup(const QString &name) const;

    // A left click at the centre of the item that `find` gives, once it is
    // shown. A person does not click twice within the double-click guard of
    // the router, so a click comes at least that long after the one before;
    // the item is looked up again after that pause. False when none was
    // found in time.
    bool click(const std::function<QQuickItem *()> &find);
    // The same for the first shown item named `name` under root (the whole
    // window when null).
    bool click(const QString &name, QQuickItem *root = nullptr);
    // Clicks the field and types the text into it.
    bool typeInto(const std::function<QQuickItem *()> &find, const QString &text);
    bool typeInto(const QString &name, const QString &text, QQuickItem *root = nullptr);
    void typeText(const QString &text);
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Turns the mouse wheel over the item (negative: towards the end).
    void wheel(QQuickItem *item, int steps);

    // Scrolls the Flickable (or a view) with the wheel until the item named
    // `name` under it lies wholly inside the window; that item, or null.
    QQuickItem *scrollTo(QQuickItem *view, const QString &name);

    // A description of the screen for failure messages: the route on top and
    // the shown texts.
    std::string describe() const;

private:
    QPointF centreOf(QQuickItem *item) const;
    void paceClicks();
    // Finds the item named `name` under root while root lives.
    std::function<QQuickItem *()> finder(const QString &name, QQuickItem *root) const;

    QQuickWindow &m_window;
    QElapsedTimer m_sinceClick;
    quint64 m_wheelTimestamp = 0;
};

} // namespace morvet::test
