/*
 * Converts the remembered track choice between a JSON section and a record of optional fields, and
 * stores each new pick. Loading runs readSection and then fromJson; a missing section gives an
 * empty record, while a wrongly typed value throws. A pick goes the other way: current() supplies
 * the record in hand, withAudioChoice or withSubtitleChoice returns a changed copy, and persist
 * publishes that copy before writing it. Both kinds of pick share one record, so each must carry
 * the other's fields through untouched.
 */
#include "features/player/subtitles/track_prefs.h"

#include "core/prefs/app_prefs_store.h"
#include "core/state/app_scope.h"
#include "core/utils/app_error.h"
#include "shared/widgets/notices/save_notice.h"

#include <QJsonValue>

#include <cmath>

namespace morvet {

namespace {

const QString kSection = QStringLiteral("tracks");

[[noreturn]] void wrongType(const QString &key) {
    throw AppError(QStringLiteral("track preferences: \"%1\" has the wrong type").arg(key));
}

std::optional<QString> readText(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        wrongType(key);
    return value.toString();
}

std::optional<int> readIndex(const QJsonObject &json, const QString &key) {
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // The finite test has to come before the range test: comparisons with NaN are false, so NaN
    // would pass both bounds and reach the cast.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        wrongType(key);
    const double truncated = std::trunc(value.toDouble());
    // Casting a double outside the range of int is undefined. The truncated value is tested, so
    // 2147483647.9 passes as 2147483647 while 2147483648 throws.
    if (truncated < -2147483648.0 || truncated > 2147483647.0)
        wrongType(key);
    return static_cast<int>(truncated);
}

void putText(QJsonObject &json, const QString &key, const std::optional<QString> &value) {
    // An absent value writes no key, and readText turns a missing key back into nullopt, so the
    // round trip keeps the difference between absent and empty.
    if (value)
        json.insert(key, *value);
}

void putIndex(QJsonObject &json, const QString &key, const std::optional<int> &value) {
    if (value)
        json.insert(key, *value);
}

// A track's language or title as it is remembered: an empty one is none.
std::optional<QString> present(const std::optional<QString> &text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

QCoro::Task<TrackPrefs> loadTrackPrefs(AppPrefsStore *store) {
    QCoro::Task<std::optional<QJsonObject>> reading = store->readSection(kSection);
    const std::optional<QJsonObject> section = co_await reading;
    if (!section)
        co_return TrackPrefs{};
    // A wrongly typed field leaves this task as an AppError, which takeRecord in the applier
    // treats as having no record; that differs from the empty record above.
    co_return TrackPrefs::fromJson(*section);
}

} // namespace

QJsonObject TrackPrefs::toJson() const {
    QJsonObject json;
    putText(json, QStringLiteral("audioLang"), audioLang);
    putText(json, QStringLiteral("audioTitle"), audioTitle);
    putIndex(json, QStringLiteral("audioIndex"), audioIndex);
    putText(json, QStringLiteral("subtitleLang"), subtitleLang);
    putText(json, QStringLiteral("subtitleTitle"), subtitleTitle);
    putText(json, QStringLiteral("subtitleId"), subtitleId);
    putIndex(json, QStringLiteral("subtitleIndex"), subtitleIndex);
    return json;
}

TrackPrefs TrackPrefs::fromJson(const QJsonObject &json) {
    TrackPrefs p;
    p.audioLang = readText(json, QStringLiteral("audioLang"));
    p.audioTitle = readText(json, QStringLiteral("audioTitle"));
    p.audioIndex = readIndex(json, QStringLiteral("audioIndex"));
    p.subtitleLang = readText(json, QStringLiteral("subtitleLang"));
    p.subtitleTitle = readText(json, QStringLiteral("subtitleTitle"));
    p.subtitleId = readText(json, QStringLiteral("subtitleId"));
    p.subtitleIndex = readIndex(json, QStringLiteral("subtitleIndex"));
    return p;
}

TrackPrefs TrackPrefs::withAudioChoice(const PlayerTrack &track) const {
    TrackPrefs next = *this;
    // For a pseudo-track the copy is returned unchanged. A real track with language "eng" and an
    // empty title gives audioLang "eng" and clears audioTitle.
    if (!track.isPseudo()) {
        next.audioLang = present(track.language);
        next.audioTitle = present(track.title);
    }
    return next;
}

TrackPrefs TrackPrefs::withSubtitleChoice(const PlayerTrack &track) const {
    TrackPrefs next = *this;
    if (track.isPseudo()) {
        next.subtitleId = track.id;
    } else {
        // pickSubtitle looks at subtitleId before the language, so an id left over from an earlier
        // "no" would win over the real track picked here.
        next.subtitleId.reset();
        next.subtitleLang = present(track.language);
        next.subtitleTitle = present(track.title);
    }
    return next;
}

// The base class is constructed before m_store, so the loader captures the parameter's address.
// The store must outlive this notifier.
TrackPrefsNotifier::TrackPrefsNotifier(AppPrefsStore &store, QObject *parent)
    : AsyncProvider<TrackPrefs>([s = &store] { return loadTrackPrefs(s); }, parent), m_store(store) {}

TrackPrefs TrackPrefsNotifier::current() {
    const AsyncValue<TrackPrefs> &now = state();
    return now.hasData() ? *now.valueOrNull() : TrackPrefs{};
}

QCoro::Task<> TrackPrefsNotifier::persist(TrackPrefs value) {
    // Publishing before the wait lets a second pick made during the write build on this record
    // through current(), so an audio pick followed at once by a subtitle pick keeps both.
    setData(value);
    try {
        QCoro::Task<> writing = m_store.writeSection(kSection, value.toJson());
        co_await writing;
    } catch (const AppError &) {
        // The record stays for the rest of the run; the window says it was
        // not saved.
        reportSaveFailure(QStringLiteral("tracks"), std::current_exception());
    }
}

QCoro::Task<> TrackPrefsNotifier::setAudio(PlayerTrack track) {
    return persist(current().withAudioChoice(track));
}

QCoro::Task<> TrackPrefsNotifier::setSubtitle(PlayerTrack track) {
    return persist(current().withSubtitleChoice(track));
}

TrackPrefsNotifier &trackPrefsProvider() {
    return AppScope::current().service<TrackPrefsNotifier>(
        [] { return std::make_unique<TrackPrefsNotifier>(appPrefsStore()); });
}

} // namespace morvet
