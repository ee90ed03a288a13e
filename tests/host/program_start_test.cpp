// The morvet program itself, started as a user starts it (headless, with a
// home folder of its own): the player step's check of libmpv runs in a copy
// of the process made at the start of main, and its outcome still decides
// whether start-up goes past that step.
#include "support/files.h"
#include "support/xvfb_server.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Outcome {
    QString output;
    bool ended = false;
    int exitCode = -1;
};

// Runs morvet until `until` shows in its output (empty: until it ends), it
// ends, or 60 s pass; then, while it still runs, calls `meanwhile` (when
// given) and ends it.
Outcome runMorvet(const QProcessEnvironment &env, const QString &until,
                  const std::function<void()> &meanwhile = {}) {
    QProcess morvet;
    morvet.setProcessEnvironment(env);
    morvet.setProcessChannelMode(QProcess::MergedChannels);
    morvet.start(QStringLiteral(MORVET_BINARY_DIR "/bin/morvet"), {});
    Outcome run;
    if (!morvet.waitForStarted(10'000))
        return run;
    QDeadlineTimer deadline(60'000);
    while ((until.isEmpty() || !run.output.contains(until)) && morvet.state() == QProcess::Running &&
           !deadline.hasExpired()) {
        morvet.waitForReadyRead(100);
        run.output += QString::fromUtf8(morvet.readAll());
    }
    if (morvet.state() == QProcess::Running) {
        if (meanwhile)
            meanwhile();
        morvet.terminate();
        if (!morvet.waitForFinished(15'000))
            morvet.kill();
    } else {
        run.ended = true;
        run.exitCode = morvet.exitCode();
    }
    morvet.waitForFinished(5'000);
    run.output += QString::fromUtf8(morvet.readAll());
    return run;
}

} // namespace

TEST(ProgramStart, ThePlayerStepFailsStartUpWhenLibmpvCannotStart) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A library by libmpv's name that cannot be loaded, found first.
    morvet::test::writeFile(dir.filePath("broken/libmpv.so.2"), "not a library");
    QProcessEnvironment env = morvet::test::programEnvironment();
    env.insert("HOME", dir.filePath("home"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus"));
    env.remove("DISPLAY");

    const Outcome started = runMorvet(env, "[TrailerServer] listening on http://127.0.0.1:");
    EXPECT_TRUE(started.output.contains("[TrailerServer] listening on http://127.0.0.1:")) << started.output.toStdString();
    EXPECT_FALSE(started.output.contains("libmpv initialisation failed")) << started.output.toStdString();

    env.insert("LD_LIBRARY_PATH", dir.filePath("broken"));
    const Outcome failed = runMorvet(env, QString());
    ASSERT_TRUE(failed.ended) << failed.output.toStdString();
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.output.contains("[Morvet] QEventDispatcher error: libmpv initialisation failed: cannot open "
                                       "libmpv.so.2: "))
        << failed.output.toStdString();
    EXPECT_FALSE(failed.output.contains("[TrailerServer]")) << "no step after the player step runs";
}

// On a display, a start that cannot open libmpv does not end silently: a
// window says why and what to install (its button in the accent colour), and
// the program waits for the user to close it.
TEST(ProgramStart, AFailedStartShowsWhyInAWindow) {
    morvet::test::XvfbServer screen;
    ASSERT_TRUE(screen.isRunning());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    morvet::test::writeFile(dir.filePath("broken/libmpv.so.2"), "not a library");
    QProcessEnvironment env = morvet::test::programEnvironment();
    env.insert("HOME", dir.filePath("home"));
    env.insert("XDG_DATA_HOME", dir.filePath("home/.local/share"));
    env.insert("XDG_CACHE_HOME", dir.filePath("home/.cache"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("home/.config"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", screen.display());
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus"));
    env.insert("LD_LIBRARY_PATH", dir.filePath("broken"));

    QImage shown;
    const Outcome failed = runMorvet(env, "the reason is shown in a window", [&] {
        shown = screen.grabUntil([](const QImage &image) { return morvet::test::containsColour(image, qRgb(0x14, 0xB8, 0xA6)); });
    });
    EXPECT_FALSE(failed.ended) << "it waits for the user: " << failed.output.toStdString();
    EXPECT_TRUE(failed.output.contains("[Morvet] QEventDispatcher error: libmpv initialisation failed: cannot open "))
        << failed.output.toStdString();
    EXPECT_TRUE(morvet::test::containsColour(shown, qRgb(0x14, 0xB8, 0xA6))) << "no window with its button on screen";
}

// A second start on the same data folder brings the running Morvet's window
// to the front and ends at once with status 0; the first goes on.
TEST(ProgramStart, ASecondStartHandsOverToTheRunningOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = morvet::test::programEnvironment();
    env.insert("HOME", dir.filePath("home"));
    env.insert("XDG_DATA_HOME", dir.filePath("home/.local/share"));
    env.insert("XDG_CACHE_HOME", dir.filePath("home/.cache"));
    env.insert("XDG_CONFIG_HOME", dir.filePath("home/.config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus"));
    env.remove("DISPLAY");

    Outcome second;
    const Outcome first = runMorvet(env, "[TrailerServer] listening on http://127.0.0.1:", [&] {
        second = runMorvet(env, QString());
    });
    EXPECT_FALSE(first.ended) << first.output.toStdString();
    ASSERT_TRUE(second.ended) << second.output.toStdString();
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_TRUE(second.output.contains("its window is brought to the front")) << second.output.toStdString();
    EXPECT_FALSE(second.output.contains("libmpv")) << second.output.toStdString();
    EXPECT_TRUE(first.output.contains("another start on this data folder asked for the window")) << first.output.toStdString();
}
