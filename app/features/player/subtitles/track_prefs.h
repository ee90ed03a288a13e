#pragma once

#include "core/state/provider.h"
#include "features/player/engine/player_types.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace morvet {

class AppPrefsStore;

// The audio and subtitle track the user chose last, stored in the section
// "tracks" of the sectioned settings file. Positions count from 0 and include
// the two pseudo-tracks "auto" and "no" at the head of every list.
struct TrackPrefs {
    std::optional<QString> audioLang;
    std::optional<QString> audioTitle;
    std::optional<int> audioIndex;       // never set by the program; read, kept and written back
    std::optional<QString> subtitleLang;
    std::optional<QString> subtitleTitle;
    std::optional<QString> subtitleId;   // "no" or "auto" when the user chose one of those
    std::optional<int> subtitleIndex;    // as audioIndex

    // Only the fields that are present; the empty record is {}.
    QJsonObject toJson() const;
    // Texts must be JSON texts or null, indexes numbers or null (a fraction
    // is truncated toward zero); anything else fails with AppError.
    static TrackPrefs fromJson(const QJsonObject &json);

    // The record once the user picked track in the audio list: a real track
    // is remembered as it is, its language and its title, each left out when
    // the track has none (an untitled pick keeps no title of an earlier
    // one); "auto" and "no", which have neither, leave the saved choice.
    TrackPrefs withAudioChoice(const PlayerTrack &track) const;
    // The same for the subtitle list: "auto" and "no" are kept as subtitleId
    // beside the saved language and title; a real track removes the id and
    // is remembered as it is.
    TrackPrefs withSubtitleChoice(const PlayerTrack &track) const;

    bool operator==(const TrackPrefs &) const = default;
};

// The saved track choice. Each save puts the new record in place at once and
// completes when the section has been written.
class TrackPrefsNotifier : public AsyncProvider<TrackPrefs> {
public:
    explicit TrackPrefsNotifier(AppPrefsStore &store, QObject *parent = nullptr);

    // The track the user picked in the audio or the subtitle list
    // (TrackPrefs::withAudioChoice, withSubtitleChoice).
    QCoro::Task<> setAudio(PlayerTrack track);
    QCoro::Task<> setSubtitle(PlayerTrack track);

private:
    TrackPrefs current();
    QCoro::Task<> persist(TrackPrefs value);

    AppPrefsStore &m_store;
};

TrackPrefsNotifier &trackPrefsProvider();

} // namespace morvet
