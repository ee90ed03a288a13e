#pragma once

#include "core/state/provider.h"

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

    // Replaces the four text fields that are given (a missing one keeps its
    // value); keeps subtitleId and both indexes.
    TrackPrefs copyWith(std::optional<QString> audioLang, std::optional<QString> audioTitle,
                        std::optional<QString> subtitleLang, std::optional<QString> subtitleTitle) const;

    bool operator==(const TrackPrefs &) const = default;
};

// The saved track choice. Each save puts the new record in place at once and
// completes when the section has been written.
class TrackPrefsNotifier : public AsyncProvider<TrackPrefs> {
public:
    explicit TrackPrefsNotifier(AppPrefsStore &store, QObject *parent = nullptr);

    // From the audio list: a null language or title leaves the saved one.
    QCoro::Task<> setAudio(std::optional<QString> language, std::optional<QString> title);
    // From the subtitle list: id is "no" or "auto" for those pseudo-tracks and
    // null for a real track (which removes the saved id).
    QCoro::Task<> setSubtitle(std::optional<QString> id, std::optional<QString> language,
                              std::optional<QString> title);

private:
    TrackPrefs current();
    QCoro::Task<> persist(TrackPrefs value);

    AppPrefsStore &m_store;
};

TrackPrefsNotifier &trackPrefsProvider();

} // namespace morvet
