/*
 * Maps one key event and the screen's state to an outcome, without carrying anything out itself.
 * Releases drop out first, then the seek arrows are handled, then repeats are turned away, and
 * only then come the keys that act once per press. The order matters: a key that should act while
 * held must be handled before the repeat check.
 */
#include "features/player/screen/player_keys.h"

#include <algorithm>
#include <cmath>

namespace morvet {

namespace {

PlayerKeyOutcome act(PlayerKeyAction action) { return {true, true, action, 0, 0}; }
PlayerKeyOutcome seek(qint64 targetMs) { return {true, true, PlayerKeyAction::Seek, targetMs, 0}; }
// Clamping here lets callers add or subtract freely: 98 + 5 gives 100, and 3 - 5 gives 0.
PlayerKeyOutcome volume(double level) { return {true, true, PlayerKeyAction::SetVolume, 0, std::clamp(level, 0.0, 100.0)}; }

} // namespace

PlayerKeyOutcome playerKeyOutcome(const PlayerKeyEvent &event, const PlayerKeyState &state) {
    // The default outcome neither shows the controls nor claims the event.
    if (event.isRelease)
        return {};
    // Brings the controls back but leaves the event unhandled, so it can travel on.
    const PlayerKeyOutcome ignored{true, false, PlayerKeyAction::None, 0, 0};
    const qint64 step = event.modifiers.testFlag(Qt::ShiftModifier) ? 30000 : 10000;

    switch (event.key) {
    case Qt::Key_Left:
        return seek(std::max<qint64>(state.positionMs - step, 0));
    case Qt::Key_Right: {
        qint64 target = state.positionMs + step;
        // The end limits the target only when a duration is known; without one, the seek goes
        // ahead unbounded.
        if (state.durationMs >= 1 && target > state.durationMs)
            target = state.durationMs;
        return seek(target);
    }
    default:
        break;
    }
    if (event.isRepeat)
        return ignored;

    switch (event.key) {
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
        return act(PlayerKeyAction::TogglePlayPause);
    case Qt::Key_Up:
        return volume(state.volume + 5);
    case Qt::Key_Down:
        return volume(state.volume - 5);
    case Qt::Key_M:
        // Unmuting goes to full volume, since the level before muting is not part of the state.
        return volume(state.volume == 0 ? 100 : 0);
    case Qt::Key_F:
        return act(PlayerKeyAction::ToggleFullscreen);
    case Qt::Key_I:
        return act(PlayerKeyAction::ToggleInfo);
    case Qt::Key_S:
        return act(PlayerKeyAction::Screenshot);
    case Qt::Key_Z:
        return act(PlayerKeyAction::CycleZoom);
    case Qt::Key_B:
        return act(PlayerKeyAction::DetectBlackBars);
    case Qt::Key_N:
        // Without a next episode the key counts as unhandled.
        return state.hasNextEpisode ? act(PlayerKeyAction::NextEpisode) : ignored;
    case Qt::Key_P:
        return state.hasPreviousEpisode ? act(PlayerKeyAction::PreviousEpisode) : ignored;
    case Qt::Key_Escape:
        // One press closes one thing: with the settings and full screen both open, the first
        // Escape closes the settings and the second leaves full screen.
        if (state.settingsOpen)
            return act(PlayerKeyAction::CloseSettings);
        if (state.infoOpen)
            return act(PlayerKeyAction::CloseInfo);
        if (state.upNextShown)
            return act(PlayerKeyAction::CloseUpNext);
        if (state.fullscreen)
            return act(PlayerKeyAction::ToggleFullscreen);
        return act(PlayerKeyAction::Back);
    default:
        break;
    }
    // The digits of the main block (the keypad's carry the keypad modifier).
    if (event.key >= Qt::Key_0 && event.key <= Qt::Key_9 && !event.modifiers.testFlag(Qt::KeypadModifier)) {
        if (state.durationMs < 1)
            return ignored;
        const int n = event.key - Qt::Key_0;
        // With a duration of 3,600,000 ms, the digit 3 seeks to 1,080,000; 0 seeks to the start.
        return seek(std::llround(double(state.durationMs) * n / 10.0));
    }
    return ignored;
}

} // namespace morvet
