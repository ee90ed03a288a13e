/*
 * Pins down what a key event means for the player: playerKeyOutcome takes the event and the
 * player's current state and returns an action together with its target. Seek and volume targets
 * are absolute values already kept within their range, so the receiver has no arithmetic left to
 * do. The table covers one event at a time, while the Escape test applies each outcome to the
 * state before asking again.
 */
#include "features/player/screen/player_keys.h"

#include <gtest/gtest.h>

using namespace morvet;

namespace {

constexpr qint64 kMinute = 60'000;

// A duration of 0 stands for an unknown length: a seek to the right then has no upper limit, and
// the digit keys have nothing to take a share of.
PlayerKeyState movieAt(qint64 positionMs, qint64 durationMs) {
    PlayerKeyState s;
    s.positionMs = positionMs;
    s.durationMs = durationMs;
    return s;
}

// The last two fields are the auto-repeat and the release flag. The single release in the table is
// written out by hand.
PlayerKeyEvent press(int key, Qt::KeyboardModifiers modifiers = {}) { return {key, modifiers, false, false}; }
PlayerKeyEvent repeat(int key, Qt::KeyboardModifiers modifiers = {}) { return {key, modifiers, true, false}; }

// The fourth field is the seek target in milliseconds and the fifth the volume; the one an action
// doesn't use stays 0.
PlayerKeyOutcome seekTo(qint64 ms) { return {true, true, PlayerKeyAction::Seek, ms, 0}; }
PlayerKeyOutcome volumeTo(double v) { return {true, true, PlayerKeyAction::SetVolume, 0, v}; }
PlayerKeyOutcome does(PlayerKeyAction a) { return {true, true, a, 0, 0}; }
// The first flag stays true although no action follows, because a press without effect still
// brings the controls back. A key release differs: it expects the default outcome.
const PlayerKeyOutcome kIgnored{true, false, PlayerKeyAction::None, 0, 0};

} // namespace

TEST(PlayerKeys, TheTable) {
    PlayerKeyState withVolume = movieAt(0, 0);
    withVolume.volume = 35;
    PlayerKeyState muted = movieAt(0, 0);
    muted.volume = 0;
    PlayerKeyState loud = movieAt(0, 0);
    loud.volume = 98;
    PlayerKeyState lastEpisode = movieAt(0, 0);
    lastEpisode.hasPreviousEpisode = true;
    // Copied from the last episode, so it has neighbours on both sides; the last one has only a
    // previous episode, and N must be ignored there.
    PlayerKeyState middleEpisode = lastEpisode;
    middleEpisode.hasNextEpisode = true;

    struct Case {
        const char *what;
        PlayerKeyEvent event;
        PlayerKeyState state;
        PlayerKeyOutcome expected;
    };
    // Steps start from the position or volume in the state: 115,000 + 10,000 would pass the end
    // and stops at 120,000, 12,000 - 30,000 stops at 0, and 98 + 5 stops at 100. A digit d means d
    // tenths of the duration, so 3 of 1001 ms is 300.3 and gives 300. Seeks go on while a key is
    // held, but toggles ignore repeats, or a held key would flip them back and forth.
    const Case cases[] = {
        {"right seeks 10 s", press(Qt::Key_Right), movieAt(60'000, 0), seekTo(70'000)},
        {"right keeps seeking while held", repeat(Qt::Key_Right), movieAt(70'000, 0), seekTo(80'000)},
        {"shift makes it 30 s", repeat(Qt::Key_Right, Qt::ShiftModifier), movieAt(70'000, 0), seekTo(100'000)},
        {"near the end it stops at the duration", press(Qt::Key_Right), movieAt(115'000, 120'000), seekTo(120'000)},
        {"left never below zero", repeat(Qt::Key_Left, Qt::ShiftModifier), movieAt(12'000, 0), seekTo(0)},
        {"space toggles playback", press(Qt::Key_Space), movieAt(0, 0), does(PlayerKeyAction::TogglePlayPause)},
        {"space held does not toggle again", repeat(Qt::Key_Space), movieAt(0, 0), kIgnored},
        {"media key too", press(Qt::Key_MediaTogglePlayPause), movieAt(0, 0), does(PlayerKeyAction::TogglePlayPause)},
        {"up: volume + 5", press(Qt::Key_Up), withVolume, volumeTo(40)},
        {"up stops at 100", press(Qt::Key_Up), loud, volumeTo(100)},
        {"down stops at 0", press(Qt::Key_Down), muted, volumeTo(0)},
        {"M at 35 mutes", press(Qt::Key_M), withVolume, volumeTo(0)},
        {"M at 0 gives 100, not the old level", press(Qt::Key_M), muted, volumeTo(100)},
        {"M held does not toggle on every repeat", repeat(Qt::Key_M), withVolume, kIgnored},
        {"F", press(Qt::Key_F), movieAt(0, 0), does(PlayerKeyAction::ToggleFullscreen)},
        {"Z", press(Qt::Key_Z), movieAt(0, 0), does(PlayerKeyAction::CycleZoom)},
        {"B", press(Qt::Key_B), movieAt(0, 0), does(PlayerKeyAction::DetectBlackBars)},
        {"digit 5 of a 90-minute movie", press(Qt::Key_5), movieAt(0, 90 * kMinute), seekTo(45 * kMinute)},
        {"digit 0 goes to the start", press(Qt::Key_0), movieAt(5000, 90 * kMinute), seekTo(0)},
        {"digit 3 rounds to the millisecond", press(Qt::Key_3), movieAt(0, 1001), seekTo(300)},
        {"digit on a live stream without duration", press(Qt::Key_5), movieAt(30'000, 0), kIgnored},
        {"keypad digits are not the main block's", press(Qt::Key_5, Qt::KeypadModifier), movieAt(0, 90 * kMinute),
         kIgnored},
        {"N on the last episode", press(Qt::Key_N), lastEpisode, kIgnored},
        {"N on a movie", press(Qt::Key_N), movieAt(0, 0), kIgnored},
        {"N with a next episode", press(Qt::Key_N), middleEpisode, does(PlayerKeyAction::NextEpisode)},
        {"P with a previous episode", press(Qt::Key_P), lastEpisode, does(PlayerKeyAction::PreviousEpisode)},
        {"I opens and closes the information panel", press(Qt::Key_I), movieAt(0, 0), does(PlayerKeyAction::ToggleInfo)},
        {"I held does not flip it again", repeat(Qt::Key_I), movieAt(0, 0), kIgnored},
        {"S takes a screenshot, of a live stream too", press(Qt::Key_S), movieAt(0, 0), does(PlayerKeyAction::Screenshot)},
        {"an unmapped key still brings the controls", press(Qt::Key_Q), movieAt(0, 0), kIgnored},
        {"a key release does nothing", {Qt::Key_Space, {}, false, true}, movieAt(0, 0), PlayerKeyOutcome{}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(playerKeyOutcome(c.event, c.state), c.expected) << c.what;
}

TEST(PlayerKeys, EscapeClosesTheFirstOfSettingsInfoUpNextFullScreenThenLeaves) {
    PlayerKeyState s;
    // Everything is open at once, so the order of the answers shows the priority and not just that
    // each case works alone.
    s.settingsOpen = s.infoOpen = s.upNextShown = s.fullscreen = true;
    const PlayerKeyAction order[] = {PlayerKeyAction::CloseSettings, PlayerKeyAction::CloseInfo,
                                     PlayerKeyAction::CloseUpNext, PlayerKeyAction::ToggleFullscreen,
                                     PlayerKeyAction::Back};
    // Each round closes one thing, so the next Escape finds the next in line. After four rounds
    // nothing is open, and the fifth press leaves the screen.
    for (const PlayerKeyAction expected : order) {
        EXPECT_EQ(playerKeyOutcome(press(Qt::Key_Escape), s), does(expected));
        // What the screen then does: the first open thing closes.
        if (s.settingsOpen)
            s.settingsOpen = false;
        else if (s.infoOpen)
            s.infoOpen = false;
        else if (s.upNextShown)
            s.upNextShown = false;
        else
            s.fullscreen = false;
    }
}
