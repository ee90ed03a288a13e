#pragma once

#include <Qt>
#include <QtGlobal>

namespace morvet {

// The player screen's keyboard map as a pure table: what one key event does
// given the screen's state. The screen runs the action.
enum class PlayerKeyAction {
    None,
    Seek,             // seekByUser(seekMs)
    TogglePlayPause,  // pauseByUser while playing, else playByUser
    SetVolume,        // the player's volume := volume
    ToggleFullscreen,
    ToggleInfo,
    Screenshot,
    CycleZoom,
    DetectBlackBars,
    NextEpisode,
    PreviousEpisode,
    CloseSettings,
    CloseInfo,
    CloseUpNext,
    Back,
};

struct PlayerKeyEvent {
    int key = 0;                          // Qt::Key
    Qt::KeyboardModifiers modifiers;      // Shift makes the seek step 30 s
    bool isRepeat = false;                // a key held down
    bool isRelease = false;
};

struct PlayerKeyState {
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    bool playing = false;
    double volume = 100.0;
    bool hasNextEpisode = false;     // a queue with a next episode
    bool hasPreviousEpisode = false; // a queue with a previous episode
    bool settingsOpen = false;
    bool infoOpen = false;
    bool upNextShown = false;
    bool fullscreen = false;
};

struct PlayerKeyOutcome {
    bool showControls = false; // every press and repeat brings the controls back
    bool handled = false;      // ignored events travel on to the enclosing handlers
    PlayerKeyAction action = PlayerKeyAction::None;
    qint64 seekMs = 0;         // Seek: the target
    double volume = 0;         // SetVolume: the new volume

    bool operator==(const PlayerKeyOutcome &) const = default;
};

// Left and Right act on presses and repeats; every other key on its press
// only. Escape closes the first of: settings panel, information panel,
// up-next overlay, full screen; else leaves the screen. The digits seek to
// tenths of the duration (nothing without one).
PlayerKeyOutcome playerKeyOutcome(const PlayerKeyEvent &event, const PlayerKeyState &state);

} // namespace morvet
