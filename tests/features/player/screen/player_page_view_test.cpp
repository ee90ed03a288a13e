// The player page as a person drives it: real key and pointer events on its
// window reach the screen, whichever control was clicked last, with the fake
// player and the manual scheduler.
#include "core/l10n/locale_notifier.h"
#include "core/router/router.h"
#include "features/player/engine/player_session.h"
#include "features/player/screen/player_view_model.h"

#include "support/async.h"
#include "support/fake_player_screen.h"
#include "support/library_fixture.h"

#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace morvet;
using morvet::test::await;

namespace {

PlayerArgs movie() {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("src");
    f.streamId = QStringLiteral("42");
    f.name = QStringLiteral("Film");
    f.streamUrl = QStringLiteral("http://panel.example:8080/movie/john/s3cret/42.mp4");
    f.kind = MediaKind::Movie;
    return {MediaItem(std::move(f)), false, 0, std::nullopt};
}

// The first item at or below `from` that `match` accepts.
QQuickItem *findItem(QQuickItem *from, const std::function<bool(QQuickItem *)> &match) {
    // A null start is allowed, so a page that failed to load shows up as a failed assertion in the
    // test and not as a crash here.
    if (!from)
        return nullptr;
    // The item itself is tried before its children, and one branch is searched to its end before
    // the next. A match that returns false throughout therefore visits the whole tree, which the
    // side panel test uses to collect controls.
    if (match(from))
        return from;
    for (QQuickItem *child : from->childItems()) {
        if (QQuickItem *found = findItem(child, match))
            return found;
    }
    return nullptr;
}

// Scene coordinates are what the window's mouse events expect, and mapping through the parents
// keeps the point right wherever the page hangs.
QPoint centreOf(QQuickItem *item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Whether a person sees the item: it and every item above it visible and at
// full opacity (the controls fade in on the window's animation clock, which
// a loaded machine runs late).
bool fullyShown(const QQuickItem *item) {
    // An item's own opacity stays 1 while a parent fades, so the whole chain up to the root has to
    // be looked at. The small margin below 1 absorbs rounding at the end of an animation.
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() < 0.999)
            return false;
    }
    return true;
}

// A click on the item's centre once it is fully shown.
void click(QQuickWindow &window, QQuickItem *item) {
    // The wait runs the event loop so the fade can progress. A timeout is recorded but doesn't
    // stop the test, and the click is still sent.
    EXPECT_TRUE(QTest::qWaitFor([item] { return fullyShown(item); }, 5000)) << "the item never showed";
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centreOf(item));
}

class PlayerPageTest : public test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the rest would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        // The manual scheduler goes in before any page exists, so the timers a page starts later
        // run on the time that advance() hands out.
        m_scheduler = &useManualScheduler();
        m_env.install();
        await(localeProvider().future());
        // Lets the engine find the QML modules compiled into the program's resources.
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_window.resize(1280, 720);
        m_window.show();
        // The page can only hold active focus, and so receive keys, in an active window.
        m_window.requestActivate();
    }
    void TearDown() override {
        // The page was given a plain pointer to the router, so it goes first. Events left over
        // from its destruction are handled while the router still exists.
        m_page.reset();
        test::drainEvents();
        m_router.reset();
        LibraryTest::TearDown();
    }

    // The route page of "/player" over "/movies", as the router shows it.
    PlayerViewModel *open(const PlayerArgs &args) {
        // This destroys the router of an earlier call, so a test that opens a second page must
        // reset m_page beforehand.
        m_router = std::make_unique<Router>(m_throttle);
        // The page below gives Back somewhere to go: leaving the player must end at "/movies".
        m_router->go(QStringLiteral("/movies"));
        m_router->pushLocation(QStringLiteral("/player"), QVariant::fromValue(args.location()));
        QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Morvet/shared/widgets/shell/RoutePage.qml")));
        // The properties are set during creation, so bindings in the page see its route and router
        // from the start and not after a first pass without them.
        auto *page = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("page"), Router::describe(m_router->stack().last())},
             {QStringLiteral("router"), QVariant::fromValue<QObject *>(m_router.get())}}));
        // ASSERT_TRUE can't be used in a function that returns a value, so the failure is recorded
        // here and the null result stops the caller.
        EXPECT_TRUE(page) << component.errorString().toStdString();
        if (!page)
            return nullptr;
        // m_page is the owner. The parent item set next only places the page in the window's scene
        // and doesn't delete it.
        m_page.reset(page);
        page->setParentItem(m_window.contentItem());
        page->setSize(QSizeF(m_window.size()));
        page->forceActiveFocus();
        test::drainEvents();
        // The view model is created inside the QML page, so it is looked up among the page's
        // descendants. The result is null if there is none, and the tests assert on it.
        return page->findChild<PlayerViewModel *>();
    }

    // A movie of 90 minutes playing at 10:00.
    PlayerViewModel *openPlayingMovie() {
        PlayerViewModel *screen = open(movie());
        if (!screen)
            return nullptr;
        // The numbers behind the expected seeks: 5,400,000 ms is 90 minutes and 600,000 ms is
        // 10:00, so one press of Right must ask for 610,000.
        player().setDuration(5'400'000);
        player().setPosition(600'000);
        player().setPlaying(true);
        test::drainEvents();
        return screen;
    }

    // Sent to the window and not to an item, so the key takes the normal route to whatever holds
    // the focus. A repeat has no release, as with a key that is still held down.
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers, QString(), repeat);
        QCoreApplication::sendEvent(&m_window, &press);
        if (!repeat) {
            QKeyEvent release(QEvent::KeyRelease, code, modifiers);
            QCoreApplication::sendEvent(&m_window, &release);
        }
        test::drainEvents();
    }

    void advance(qint64 ms) {
        // Time moves in slices of at most 100 ms with the events handled in between, so a timer
        // started by such an event still gets its share of the remaining time. For 250 ms the
        // slices are 100, 100 and 50.
        for (qint64 done = 0; done < ms; done += 100) {
            m_scheduler->advance(std::min<qint64>(100, ms - done));
            test::drainEvents();
        }
    }

    // The targets of the fake player's seek calls in the order they came, as text in milliseconds.
    QStringList seeks() const {
        QStringList out;
        for (const FakePlayer::Call &c : m_env.player->calls())
            if (c.name == QLatin1String("seek"))
                out.append(c.args.value(0));
        return out;
    }

    FakePlayer &player() { return *m_env.player; }

    ManualScheduler *m_scheduler = nullptr;
    test::FakePlayerScreen m_env;
    ManualClock m_navClock;
    // Members are initialised in the order of declaration, so this has to stay below the clock it
    // is built from.
    NavThrottle m_throttle{m_navClock};
    std::unique_ptr<Router> m_router;
    QQmlEngine m_engine;
    QQuickWindow m_window;
    // Declared last and so destroyed first, before the window, the engine and the router the page
    // depends on, even if TearDown didn't get to it.
    std::unique_ptr<QQuickItem> m_page;
};

} // namespace

TEST_F(PlayerPageTest, TheKeyboardDrivesAPlayingMovie) {
    PlayerViewModel *screen = openPlayingMovie();
    ASSERT_TRUE(screen);

    struct Step {
        const char *what;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool repeat;
        std::function<bool()> holds;
    };
    // The steps build on each other: the position runs 600,000, 610,000, 620,000, 650,000,
    // 640,000, 610,000, and then 4 jumps to 0.4 x 5,400,000 = 2,160,000. Adding or moving a step
    // changes what the later ones must expect.
    const Step steps[] = {
        {"Space pauses", Qt::Key_Space, Qt::NoModifier, false,
         [&] { return !player().state().playing && screen->session()->userPaused(); }},
        {"Space plays again", Qt::Key_Space, Qt::NoModifier, false, [&] { return player().state().playing; }},
        {"Right seeks 10 s on", Qt::Key_Right, Qt::NoModifier, false, [&] { return seeks().last() == "610000"; }},
        {"a held Right goes on seeking", Qt::Key_Right, Qt::NoModifier, true,
         [&] { return seeks().last() == "620000"; }},
        {"Shift+Right seeks 30 s on", Qt::Key_Right, Qt::ShiftModifier, false,
         [&] { return seeks().last() == "650000"; }},
        {"Left seeks 10 s back", Qt::Key_Left, Qt::NoModifier, false, [&] { return seeks().last() == "640000"; }},
        {"Shift+Left seeks 30 s back", Qt::Key_Left, Qt::ShiftModifier, false,
         [&] { return seeks().last() == "610000"; }},
        {"4 jumps to 40 %", Qt::Key_4, Qt::NoModifier, false, [&] { return seeks().last() == "2160000"; }},
        {"M mutes", Qt::Key_M, Qt::NoModifier, false, [&] { return player().state().volume == 0; }},
        {"a held M does nothing more", Qt::Key_M, Qt::NoModifier, true, [&] { return player().state().volume == 0; }},
        {"M again sounds at full volume", Qt::Key_M, Qt::NoModifier, false,
         [&] { return player().state().volume == 100; }},
        {"F goes full screen", Qt::Key_F, Qt::NoModifier, false,
         [&] { return screen->fullscreen() && m_env.fullScreenRequests == QList<bool>({true}); }},
        {"Escape in full screen leaves it, not the screen", Qt::Key_Escape, Qt::NoModifier, false,
         [&] {
             // The list keeps the requests made so far, so leaving full screen adds false after
             // the earlier true. The unchanged location shows that Escape didn't also go back.
             return !screen->fullscreen() && m_env.fullScreenRequests == QList<bool>({true, false}) &&
                    m_router->location() == "/player";
         }},
    };
    for (const Step &step : steps) {
        key(step.key, step.modifiers, step.repeat);
        EXPECT_TRUE(step.holds()) << step.what;
    }

    // The settings panel first, then the screen itself.
    QQuickItem *settingsButton = findItem(m_page.get(), [](QQuickItem *item) {
        // An item without a glyph property yields an invalid value, which turns into empty text
        // and doesn't match.
        return item->property("glyph").toString() == QStringLiteral("\ue8b8");
    });
    ASSERT_TRUE(settingsButton);
    click(m_window, settingsButton);
    test::drainEvents();
    ASSERT_TRUE(screen->settingsOpen());
    key(Qt::Key_Escape);
    EXPECT_FALSE(screen->settingsOpen());
    EXPECT_EQ(m_router->location(), "/player");
    key(Qt::Key_Escape);
    EXPECT_EQ(m_router->location(), "/movies");
}

// The pointer rests on the gear until the controls start to fade; a click
// then opens the settings, it does not fall through to the picture and pause.
TEST_F(PlayerPageTest, AClickOnTheGearWhileTheControlsFadeOpensTheSettings) {
    PlayerViewModel *screen = openPlayingMovie();
    ASSERT_TRUE(screen);
    QQuickItem *settingsButton = findItem(m_page.get(), [](QQuickItem *item) {
        return item->property("glyph").toString() == QStringLiteral("\ue8b8");
    });
    QQuickItem *overlay = findItem(m_page.get(), [](QQuickItem *item) {
        return QByteArray(item->metaObject()->className()).startsWith("ControlsOverlay");
    });
    ASSERT_TRUE(settingsButton && overlay);
    // The pointer must arrive while the gear is fully shown, so that it already rests on the
    // button when the fade begins.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fullyShown(settingsButton); }, 5000));
    QTest::mouseMove(&m_window, centreOf(settingsButton));
    test::drainEvents();

    // Three seconds without movement hide the controls. controlsShown() turns false at once, while
    // the overlay is still drawn and fading.
    advance(3000);
    ASSERT_FALSE(screen->controlsShown());
    // The fade caught half-way, however slowly the window's clock runs.
    overlay->setProperty("opacity", 0.5);
    // The written value may still have to be reached through an animation, so the click waits
    // until the overlay really stands at one half.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(overlay->opacity(), 0.5); }, 5000));
    QTest::mouseClick(&m_window, Qt::LeftButton, Qt::NoModifier, centreOf(settingsButton));
    test::drainEvents();
    // A click that fell through to the picture would only pause after this delay; without the wait
    // the check on playing would pass too early.
    advance(400); // past the double-click time of a click on the picture
    EXPECT_TRUE(screen->settingsOpen());
    EXPECT_TRUE(player().state().playing) << "the click reached the picture";
    EXPECT_TRUE(screen->controlsShown());
}

// With a side panel open, at the narrowest and the widest common window and
// in either reading direction (the panels stand at the right in both), every
// control the overlay draws lies beside the panel, not under it, and the
// centre forward button still seeks.
TEST_F(PlayerPageTest, AnOpenSidePanelCoversNoControl) {
    // A window mirrored for a right-to-left language, as the application's
    // root mirrors it.
    QQmlComponent mirroring(&m_engine);
    mirroring.setData("import QtQuick\nItem { LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true }",
                      QUrl());
    std::unique_ptr<QQuickItem> mirrored(qobject_cast<QQuickItem *>(mirroring.create()));
    ASSERT_TRUE(mirrored) << mirroring.errorString().toStdString();
    mirrored->setParentItem(m_window.contentItem());
    // The class name of a type defined in QML carries a generated suffix, so the callers compare
    // the beginning or a part of it.
    const auto className = [](const QQuickItem *item) { return QByteArray(item->metaObject()->className()); };
    const auto sceneRect = [](const QQuickItem *item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    // Eight combinations, each with a new page, so no open panel or scroll of the layout carries
    // over from the one before.
    for (const bool rightToLeft : {false, true}) {
        for (const QSize size : {QSize(1024, 720), QSize(1920, 1080)}) {
            for (const char *panelClass : {"InfoPanel", "PlayerSettingsPanel"}) {
                SCOPED_TRACE(std::to_string(size.width()) + " " + panelClass + (rightToLeft ? " mirrored" : ""));
                // The old page must be gone before openPlayingMovie() replaces the router it
                // points to, and the new page takes its size from the window set here.
                m_page.reset();
                test::drainEvents();
                m_window.resize(size);
                mirrored->setSize(QSizeF(size));
                PlayerViewModel *screen = openPlayingMovie();
                ASSERT_TRUE(screen);
                // The mirroring reaches a page through its parent item, so hanging it below this
                // item is enough to turn its layout round.
                if (rightToLeft)
                    m_page->setParentItem(mirrored.get());
                QQuickItem *panel = findItem(m_page.get(), [&](QQuickItem *item) {
                    return className(item).startsWith(panelClass);
                });
                QQuickItem *overlay = findItem(m_page.get(), [&](QQuickItem *item) {
                    return className(item).startsWith("ControlsOverlay");
                });
                ASSERT_TRUE(panel && overlay);
                const bool info = className(panel).startsWith("InfoPanel");
                info ? screen->toggleInfo() : screen->toggleSettings();
                test::drainEvents();
                // The panel slides in, so being opaque isn't enough: its right edge must also have
                // come inside the window, with half a pixel allowed for rounding. Measuring
                // earlier would give a place where it doesn't stay.
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return fullyShown(panel) && sceneRect(panel).right() <= size.width() + 0.5; }, 5000));
                ASSERT_TRUE(QTest::qWaitFor([&] { return fullyShown(overlay); }, 5000));
                test::drainEvents();

                const QRectF covered = sceneRect(panel);
                // A panel outside the window would overlap nothing and let the checks below pass
                // without meaning anything.
                ASSERT_TRUE(QRectF(QPointF(0, 0), QSizeF(size)).contains(covered.center()));
                QList<QQuickItem *> controls;
                findItem(overlay, [&](QQuickItem *item) {
                    const bool control = item->property("glyph").isValid() || className(item).contains("Slider") ||
                                         className(item).startsWith("ProgressBarWithPreview");
                    // Hidden controls and those without width take up no room on the screen, so
                    // they can't be covered.
                    if (control && fullyShown(item) && item->width() > 0)
                        controls.append(item);
                    return false;
                });
                // A lower limit, so that a search that finds too little fails here and doesn't
                // leave the loop with nothing to compare.
                EXPECT_GE(controls.size(), 12); // the transport, the seek bar, the bottom row, back and heart
                for (QQuickItem *control : controls) {
                    // Rectangles that merely touch don't intersect, so a control may end exactly
                    // where the panel begins.
                    EXPECT_FALSE(sceneRect(control).intersects(covered))
                        << className(control).toStdString() << " "
                        << control->property("glyph").toString().toStdString()
                        << " lies under the panel";
                }

                QQuickItem *forward = findItem(overlay, [&](QQuickItem *item) {
                    return className(item).startsWith("FrostedCircleButton") &&
                           item->property("glyph").toString() == QStringLiteral("\ue056");
                });
                ASSERT_TRUE(forward);
                click(m_window, forward);
                test::drainEvents();
                // value() gives empty text for an index outside the list, so a missing seek fails
                // the comparison and doesn't stop the whole program.
                EXPECT_EQ(seeks().value(seeks().size() - 1), "610000");
                EXPECT_TRUE(info ? screen->infoOpen() : screen->settingsOpen()) << "the click reached the picture";
            }
        }
    }
    // The page may still hang below the mirroring item, which is local and goes at the end of this
    // function, before TearDown would release the page.
    m_page.reset();
}

TEST_F(PlayerPageTest, KeysStillReachTheScreenAfterAControlWasClicked) {
    PlayerViewModel *screen = openPlayingMovie();
    ASSERT_TRUE(screen);

    // The volume slider would take the arrows for itself once clicked.
    QQuickItem *slider = findItem(m_page.get(), [](QQuickItem *item) {
        return QByteArray(item->metaObject()->className()).contains("Slider");
    });
    ASSERT_TRUE(slider);
    click(m_window, slider);
    test::drainEvents();
    // Read after the click, since clicking the slider can itself set the volume; only a change
    // made by the arrow key should count.
    const double volume = player().state().volume;
    key(Qt::Key_Right);
    EXPECT_EQ(seeks().value(seeks().size() - 1), "610000");
    EXPECT_EQ(player().state().volume, volume) << "the arrow moved the volume instead of seeking";
    key(Qt::Key_Space);
    EXPECT_FALSE(player().state().playing);

    // The same after the settings panel was opened and closed with the mouse.
    QQuickItem *settingsButton = findItem(m_page.get(), [](QQuickItem *item) {
        return item->property("glyph").toString() == QStringLiteral("\ue8b8");
    });
    ASSERT_TRUE(settingsButton);
    click(m_window, settingsButton);
    test::drainEvents();
    ASSERT_TRUE(screen->settingsOpen());
    click(m_window, settingsButton);
    test::drainEvents();
    advance(500); // the panel slides away
    ASSERT_FALSE(screen->settingsOpen());
    key(Qt::Key_Space);
    // The earlier Space had paused the film, so this one must start it again. Playing is also the
    // state in which the controls hide below.
    EXPECT_TRUE(player().state().playing);

    // And after the controls hid with the focus on one of them.
    advance(3000);
    ASSERT_FALSE(screen->controlsShown());
    key(Qt::Key_Left);
    // The film stood at 610,000 after the first seek, so 10 seconds back is 600,000.
    EXPECT_EQ(seeks().value(seeks().size() - 1), "600000");
    EXPECT_TRUE(screen->controlsShown()) << "a key brings the controls back";
}

TEST_F(PlayerPageTest, ThePointerShowsTheControlsAndTheyHideThreeSecondsLater) {
    PlayerViewModel *screen = open(movie());
    ASSERT_TRUE(screen);
    player().setDuration(5'400'000);
    player().setPlaying(true);
    test::drainEvents();
    // Lets the controls hide first, so that showing them afterwards can only come from the
    // pointer.
    advance(3000);
    ASSERT_FALSE(screen->controlsShown());

    QTest::mouseMove(&m_window, QPoint(300, 300));
    test::drainEvents();
    EXPECT_TRUE(screen->controlsShown());
    // Together with the next step this pins the limit: still shown at 2,900 ms, hidden at 3,000 ms
    // after the movement.
    advance(2900);
    EXPECT_TRUE(screen->controlsShown());
    advance(100);
    EXPECT_FALSE(screen->controlsShown());
    // Another point than before, so that the window sees a real movement.
    QTest::mouseMove(&m_window, QPoint(320, 310));
    test::drainEvents();
    EXPECT_TRUE(screen->controlsShown());
}
