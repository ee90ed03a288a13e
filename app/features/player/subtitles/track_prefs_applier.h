#pragma once

#include "core/state/turn_queue.h"
#include "features/player/engine/i_player.h"
#include "features/player/subtitles/track_prefs.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace morvet {

// Applies the saved track choice once to every item a player screen opens.
// The record is taken once, when the applier is made (the screen opening);
// choices saved while the screen is open count from the next screen.
class TrackPrefsApplier : public QObject {
    Q_OBJECT
public:
    TrackPrefsApplier(IPlayer &player, TrackPrefsNotifier &prefs, QObject *parent = nullptr);

    // Call on every change of the player's track lists (IPlayer::tracksChanged).
    // The first lists of an item that hold a real audio or subtitle track
    // use up the application for that item.
    void handleTracks(const PlayerTracks &tracks);

    // The next item opens (an episode change): the record applies again.
    void resetForNextItem() { m_applied = false; }
    bool applied() const { return m_applied; }

private:
    QCoro::Task<> applyTrackPrefs(PlayerTracks tracks);
    QCoro::Task<> takeRecord(TrackPrefsNotifier *prefs);

    QPointer<IPlayer> m_player;
    std::shared_ptr<Completion> m_recordReady;
    std::optional<TrackPrefs> m_record; // nothing when loading it failed
    bool m_applied = false;
};

} // namespace morvet
