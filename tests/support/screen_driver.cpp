/*
 * Finds items by walking the window's item tree and acts on them with synthesized mouse, key and
 * wheel events. Lookups go through one recursive walk, and most of them keep just what isShown()
 * accepts. Waits repeat a lookup until it succeeds, because running the event loop can destroy
 * items found earlier. Clicking and typing therefore take a finder function instead of an item,
 * and call it again after each pause.
 */
#include "support/screen_driver.h"

#include "core/router/nav_throttle.h"
#include "support/async.h"

#include <QCoreApplication>
#include <QTest>
#include <QWheelEvent>

namespace morvet::test {

namespace {

// Route pages carry this prefix in their objectName: currentPage() looks for it and currentRoute()
// cuts it off, so "route:home" gives "home".
const QString kRoutePrefix = QStringLiteral("route:");

// Visits a parent before its children, hidden items included; leaving those out is up to the
// visitor.
void collect(QQuickItem *item, const std::function<void(QQuickItem *)> &visit) {
    visit(item);
    for (QQuickItem *child : item->childItems())
        collect(child, visit);
}

QRectF sceneRect(const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// What of the item lies inside the window and inside every clipping item
// above it, in scene coordinates.
QRectF visiblePart(const QQuickItem *item, const QQuickWindow &window) {
    QRectF part = sceneRect(item).intersected(QRectF(0, 0, window.width(), window.height()));
    // Only ancestors that clip can cut the item down; the walk stops early once nothing is left.
    for (const QQuickItem *above = item->parentItem(); above && !part.isEmpty(); above = above->parentItem()) {
        if (above->clip())
            part = part.intersected(sceneRect(above));
    }
    return part;
}

} // namespace

ScreenDriver::ScreenDriver(QQuickWindow &window) : m_window(window) {}

bool ScreenDriver::isShown(const QQuickItem *item) const {
    if (!item || !item->isVisible() || item->window() != &m_window)
        return false;
    // An item's visible flag already reflects its parents, but its opacity does not, so the
    // opacities are multiplied up the tree: 0.1 inside a parent of 0.05 gives 0.005 and counts as
    // not shown.
    qreal opacity = 1;
    for (const QQuickItem *i = item; i; i = i->parentItem())
        opacity *= i->opacity();
    if (opacity < 0.01)
        return false;
    // An item without width or height has an empty part, so it is never shown.
    return !visiblePart(item, m_window).isEmpty();
}

QList<QQuickItem *> ScreenDriver::shown(const QString &name, QQuickItem *root) const {
    QList<QQuickItem *> found;
    collect(root ? root : m_window.contentItem(), [&](QQuickItem *item) {
        if (item->objectName() == name && isShown(item))
            found.append(item);
    });
    return found;
}

QQuickItem *ScreenDriver::firstShown(const QString &name, QQuickItem *root) const {
    const QList<QQuickItem *> found = shown(name, root);
    return found.isEmpty() ? nullptr : found.first();
}

QStringList ScreenDriver::texts(QQuickItem *root) const {
    QStringList result;
    collect(root ? root : m_window.contentItem(), [&](QQuickItem *item) {
        // A field shows its display text: dots for a password.
        QVariant text = item->property("displayText");
        // An item without displayText gives an invalid variant, and its plain text is read
        // instead.
        if (text.typeId() != QMetaType::QString)
            text = item->property("text");
        if (text.typeId() != QMetaType::QString || text.toString().isEmpty())
            return;
        // A button's text is drawn by a Text inside it.
        if (!item->inherits("QQuickText") && !item->inherits("QQuickTextInput") && !item->inherits("QQuickTextEdit"))
            return;
        if (isShown(item))
            result.append(text.toString());
    });
    return result;
}

QList<QQuickItem *> ScreenDriver::withText(const QString &text, QQuickItem *root) const {
    QList<QQuickItem *> found;
    collect(root ? root : m_window.contentItem(), [&](QQuickItem *item) {
        // Unlike texts(), this compares the text property itself and accepts any type of item: a
        // button and the Text inside it can both match, and a password field matches by its real
        // content.
        const QVariant value = item->property("text");
        if (value.typeId() == QMetaType::QString && value.toString() == text && isShown(item))
            found.append(item);
    });
    return found;
}

QQuickItem *ScreenDriver::currentPage() const {
    const auto pagesUnder = [this](const QString &stackName) {
        QList<QQuickItem *> pages;
        for (QQuickItem *stack : shown(stackName)) {
            collect(stack, [&](QQuickItem *item) {
                if (item->objectName().startsWith(kRoutePrefix) && isShown(item))
                    pages.append(item);
            });
        }
        return pages;
    };
    const QList<QQuickItem *> fullScreen = pagesUnder(QStringLiteral("fullScreenPages"));
    // Full-screen pages settle the answer even when two of them are shown in a transition: the
    // result is then null, not the shell page behind them.
    if (!fullScreen.isEmpty())
        return fullScreen.size() == 1 ? fullScreen.first() : nullptr;
    const QList<QQuickItem *> shell = pagesUnder(QStringLiteral("shellContent"));
    return shell.size() == 1 ? shell.first() : nullptr;
}

QString ScreenDriver::currentRoute() const {
    const QQuickItem *page = currentPage();
    return page ? page->objectName().mid(kRoutePrefix.size()) : QString();
}

bool ScreenDriver::waitFor(const std::function<bool()> &condition, int timeoutMs) const {
    return waitUntil(condition, timeoutMs);
}

bool ScreenDriver::waitForRoute(const QString &route) const {
    // The page has settled once its entrance has ended: fully opaque.
    return waitFor([&] {
        const QQuickItem *page = currentPage();
        return page && currentRoute() == route && page->opacity() >= 1 && page->scale() == 1;
    });
}

// A root item given to a wait may go while it waits (a view makes its
// delegates again): then nothing is under it any more.
QQuickItem *ScreenDriver::waitForShown(const QString &name, QQuickItem *root) const {
    // The guard turns null when root is destroyed, and a null root means the whole window. Testing
    // both root and guard keeps a search under a dead root from spreading to the whole window.
    const QPointer<QQuickItem> guard(root);
    QQuickItem *found = nullptr;
    waitFor([&] {
        found = !root || guard ? firstShown(name, guard) : nullptr;
        return found != nullptr;
    });
    return found;
}

bool ScreenDriver::waitForText(const QString &text, QQuickItem *root) const {
    const QPointer<QQuickItem> guard(root);
    return waitFor([&] { return (!root || guard) && !withText(text, guard).isEmpty(); });
}

bool ScreenDriver::waitUntilGone(const QString &name, QQuickItem *root) const {
    const QPointer<QQuickItem> guard(root);
    // A root that was given and has since been destroyed counts as gone, with everything under it.
    return waitFor([&] { return (root && !guard) || firstShown(name, guard) == nullptr; });
}

QQuickItem *ScreenDriver::shownPopup(const QString &name) const {
    QQuickItem *found = nullptr;
    collect(m_window.contentItem(), [&](QQuickItem *item) {
        // Popups are QObject children, which childItems() does not list, so each item's object
        // children are searched too.
        for (QObject *child : item->children()) {
            if (found || !child->inherits("QQuickPopup") || child->objectName() != name)
                continue;
            // The content item's parent is the item that draws the whole popup. The opened
            // property is true only once the enter transition has ended, so a popup still moving
            // is not returned.
            auto *content = qvariant_cast<QQuickItem *>(child->property("contentItem"));
            QQuickItem *drawn = content ? content->parentItem() : nullptr;
            if (child->property("opened").toBool() && isShown(drawn))
                found = drawn;
        }
    });
    return found;
}

QQuickItem *ScreenDriver::waitForPopup(const QString &name) const {
    QQuickItem *found = nullptr;
    waitFor([&] {
        found = shownPopup(name);
        return found != nullptr;
    });
    return found;
}

// Taking the centre of the visible part keeps the point on screen: if only the first 40 of 100
// pixels show, the point is at 20, not at 50.
QPointF ScreenDriver::centreOf(QQuickItem *item) const { return visiblePart(item, m_window).center(); }

void ScreenDriver::paceClicks() {
    // The first click has no predecessor and does not wait.
    if (m_sinceClick.isValid())
        waitFor([&] { return m_sinceClick.elapsed() > NavThrottle::kWindowMs + 50; });
    m_sinceClick.start();
}

std::function<QQuickItem *()> ScreenDriver::finder(const QString &name, QQuickItem *root) const {
    const QPointer<QQuickItem> guard(root);
    // Recorded separately because a null guard alone cannot tell "no root given" from "root
    // destroyed". The finder also captures this driver, which must outlive it.
    const bool whole = root == nullptr;
    return [this, name, guard, whole]() -> QQuickItem * {
        return whole || guard ? firstShown(name, guard) : nullptr;
    };
}

bool ScreenDriver::click(const std::function<QQuickItem *()> &find) {
    if (!waitFor([&] { return find() != nullptr; }))
        return false;
    paceClicks();
    QQuickItem *item = nullptr;
    // The pause ran the event loop, so the item found before it may have been replaced.
    if (!waitFor([&] { return (item = find()) != nullptr; }))
        return false;
    const QPoint at = centreOf(item).toPoint();
    QTest::mouseMove(&m_window, at);
    QTest::mouseClick(&m_window, Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

bool ScreenDriver::click(const QString &name, QQuickItem *root) { return click(finder(name, root)); }

bool ScreenDriver::typeInto(const std::function<QQuickItem *()> &find, const QString &text) {
    if (!click(find))
        return false;
    // Key events go to the window, which passes them to the item with active focus; typing earlier
    // could lose letters.
    if (!waitFor([&] {
            QQuickItem *field = find();
            return field && field->hasActiveFocus();
        }))
        return false;
    typeText(text);
    return true;
}

bool ScreenDriver::typeInto(const QString &name, const QString &text, QQuickItem *root) {
    return typeInto(finder(name, root), text);
}

void ScreenDriver::typeText(const QString &text) {
    // QTest's own typing takes Latin-1 only; other letters (Turkish, Arabic,
    // CJK titles) arrive as key events that carry the text, as an input
    // method sends them.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            QTest::keyClick(&m_window, c.toLatin1());
            continue;
        }
        QString letter(c);
        // A character outside the 16-bit range takes two QChars; both go in one event, as half a
        // pair is not a letter.
        if (c.isHighSurrogate() && i + 1 < text.size())
            letter += text.at(++i);
        QTest::sendKeyEvent(QTest::Click, &m_window, Qt::Key_unknown, letter, Qt::NoModifier);
    }
}

void ScreenDriver::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(&m_window, key, modifiers); }

void ScreenDriver::wheel(QQuickItem *item, int steps) {
    if (!item)
        return;
    const QPointF at = centreOf(item);
    // One step is the usual 120 units of angle, so -1 sends -120 and moves towards the end.
    QWheelEvent event(at, m_window.mapToGlobal(at), QPoint(), QPoint(0, steps * QWheelEvent::DefaultDeltasPerStep),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // Flickable ignores a wheel event whose time stamp is not later than the
    // one before.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    // Each stamp is at least 100 ms after the last: after 500, a clock at 530 gives 600, and one
    // at 900 gives 900.
    m_wheelTimestamp = std::max<quint64>(m_wheelTimestamp + 100, quint64(clock.elapsed()));
    event.setTimestamp(m_wheelTimestamp);
    QCoreApplication::sendEvent(&m_window, &event);
}

QQuickItem *ScreenDriver::scrollTo(QQuickItem *view, const QString &name) {
    const QPointer<QQuickItem> area(view);
    if (!area)
        return nullptr;
    const auto find = [&] {
        QQuickItem *target = nullptr;
        if (!area)
            return target;
        collect(area, [&](QQuickItem *item) {
            // isShown() would not do here, since the target may still lie outside the view.
            if (!target && item->objectName() == name && item->isVisible() && item->height() > 0)
                target = item;
        });
        return target;
    };
    // The item may come a little later (a list rebuilt after a change); one
    // that does not is looked for towards the end of the view, which makes
    // a delegate once it comes close.
    QQuickItem *target = nullptr;
    // The result is not checked: when the time runs out, the loop below starts scrolling to look
    // for the item.
    waitFor([&] { return (target = find()) != nullptr; });
    const QRectF window(0, 0, m_window.width(), m_window.height());
    for (int turn = 0; turn < 200 && area; ++turn) {
        target = find();
        if (target) {
            const QRectF rect = sceneRect(target);
            // The first test fails if a clipping ancestor cuts the item, the second if it crosses
            // the window's edge. An item larger than the window never passes, and the search ends
            // with null after 200 turns.
            if (visiblePart(target, m_window) == rect.intersected(window) && window.contains(rect))
                return target;
            // An item starting above the window turns the wheel back; any other misfit goes on
            // towards the end.
            wheel(area, rect.top() < 0 ? 1 : -1);
        } else {
            wheel(area, -1);
        }
        // Let the view move and make the delegates that come into view.
        waitFor([&] { return !area || !area->property("moving").toBool(); }, 2000);
        drainEvents();
    }
    return nullptr;
}

std::string ScreenDriver::describe() const {
    // During a page transition the route is empty, but the texts are still listed.
    return ("route \"" + currentRoute() + "\", texts: " + texts().join(QStringLiteral(" | "))).toStdString();
}

} // namespace morvet::test
