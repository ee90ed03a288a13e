/*
 * Selects the saved audio and subtitle tracks once an item's lists hold a real track. The
 * constructor starts takeRecord, which loads the record and finishes a shared completion even if
 * loading fails with AppError. handleTracks marks the item as applied and starts applyTrackPrefs,
 * which waits for that completion and then sets audio before subtitles. The applier or the player
 * can be destroyed during a wait, so the coroutines hold guarded pointers and test them after
 * resuming.
 */
#include "features/player/subtitles/track_prefs_applier.h"

#include "core/utils/app_error.h"
#include "core/utils/log.h"

#include <QCoroFuture>

namespace morvet {

namespace {

void logTracks(const QString &text) { log::tagged(QStringLiteral("Tracks"), text); }

QString orNull(const std::optional<QString> &value) { return value ? *value : QStringLiteral("null"); }
QString orNull(const std::optional<int> &value) { return value ? QString::number(*value) : QStringLiteral("null"); }

// A list that holds just "auto" and "no" counts as 0, which handleTracks takes to mean that no
// real tracks have been reported yet.
int realCount(const QList<PlayerTrack> &list) {
    int n = 0;
    for (const PlayerTrack &track : list)
        n += track.isPseudo() ? 0 : 1;
    return n;
}

// " ENG " becomes "eng". A blank text becomes an empty one rather than nullopt, so callers have to
// test for both.
std::optional<QString> normalised(const std::optional<QString> &value) {
    if (!value)
        return std::nullopt;
    return value->trimmed().toLower();
}

// "en" matches "eng" and "eng" matches "en" (one starts with the other);
// "de" does not match "ger".
bool langMatches(const std::optional<QString> &trackLang, const std::optional<QString> &wanted) {
    const std::optional<QString> a = normalised(trackLang);
    const std::optional<QString> b = normalised(wanted);
    // Any text starts with the empty text, so without the isEmpty tests a blank code would match
    // whatever it is compared with.
    if (!a || !b || a->isEmpty() || b->isEmpty())
        return false;
    // The prefix test also joins regional codes to their base: "pt-BR" is lowercased to "pt-br",
    // which starts with "pt".
    return *a == *b || a->startsWith(*b) || b->startsWith(*a);
}

// Language, else title, else position; nothing when none of them is saved.
std::optional<PlayerTrack> pickByPreference(const QList<PlayerTrack> &list, const std::optional<QString> &lang,
                                            const std::optional<QString> &title, const std::optional<int> &index) {
    if (!lang && !title && !index)
        return std::nullopt;
    for (const PlayerTrack &track : list) {
        // The first language match ends the search, so list order decides between two tracks in
        // the same language and the title is not consulted.
        if (langMatches(track.language, lang))
            return track;
    }
    if (title) {
        const QString wanted = title->trimmed().toLower();
        for (const PlayerTrack &track : list) {
            if (track.title && track.title->trimmed().toLower() == wanted)
                return track;
        }
    }
    // The position counts the pseudo-tracks: with "auto" and "no" at the head, 2 is the first real
    // track. A position outside this item's list selects nothing.
    if (index && *index >= 0 && *index < list.size())
        return list.at(*index);
    return std::nullopt;
}

std::optional<PlayerTrack> pickAudio(const QList<PlayerTrack> &list, const TrackPrefs &prefs) {
    return pickByPreference(list, prefs.audioLang, prefs.audioTitle, prefs.audioIndex);
}

std::optional<PlayerTrack> pickSubtitle(const QList<PlayerTrack> &list, const TrackPrefs &prefs) {
    // The id goes first because the record keeps the language beside it: "no" saved with "tr" must
    // select "no". An id that is not in the list falls through to the other fields.
    if (prefs.subtitleId) {
        for (const PlayerTrack &track : list) {
            if (track.id == *prefs.subtitleId)
                return track;
        }
    }
    return pickByPreference(list, prefs.subtitleLang, prefs.subtitleTitle, prefs.subtitleIndex);
}

} // namespace

TrackPrefsApplier::TrackPrefsApplier(IPlayer &player, TrackPrefsNotifier &prefs, QObject *parent)
    : QObject(parent), m_player(&player), m_recordReady(std::make_shared<Completion>()) {
    // The task is started and not awaited. By now the members are initialised, so takeRecord can
    // copy m_recordReady even though it begins running inside the constructor.
    takeRecord(&prefs);
}

QCoro::Task<> TrackPrefsApplier::takeRecord(TrackPrefsNotifier *prefs) {
    QPointer<TrackPrefsApplier> self(this);
    // This copy keeps the completion alive if the applier is destroyed during the load, so it can
    // still be finished at the end.
    std::shared_ptr<Completion> ready = m_recordReady;
    std::optional<TrackPrefs> record;
    try {
        QCoro::Task<TrackPrefs> loading = prefs->future();
        record = co_await loading;
    } catch (const AppError &) {
        // A broken "tracks" section: nothing is selected automatically.
    }
    // The record must be stored before finish(), which releases applyTrackPrefs to read m_record.
    if (self)
        self->m_record = std::move(record);
    ready->finish();
}

void TrackPrefsApplier::handleTracks(const PlayerTracks &tracks) {
    const int realAudio = realCount(tracks.audio);
    const int realSubs = realCount(tracks.subtitle);
    logTracks(QStringLiteral("event audio=%1 (real=%2) subs=%3 (real=%4) applied=%5")
                  .arg(tracks.audio.size())
                  .arg(realAudio)
                  .arg(tracks.subtitle.size())
                  .arg(realSubs)
                  .arg(m_applied ? QStringLiteral("true") : QStringLiteral("false")));
    // One real track of either kind is enough: audio with 3 entries (real 1) and subtitles with 2
    // (real 0) apply now and use up the item.
    if (m_applied || (realAudio == 0 && realSubs == 0))
        return;
    m_applied = true; // before the first wait: later lists do not apply again
    applyTrackPrefs(tracks);
}

// The lists are taken by value because the caller's reference may be gone by the time the wait
// ends.
QCoro::Task<> TrackPrefsApplier::applyTrackPrefs(PlayerTracks tracks) {
    QPointer<TrackPrefsApplier> self(this);
    std::shared_ptr<Completion> ready = m_recordReady;
    if (!ready->isFinished()) {
        QFuture<void> loaded = ready->future();
        co_await loaded;
    }
    if (!self || !self->m_record || !self->m_player)
        co_return; // the screen closed, or the record could not be read
    // A copy in the coroutine's own frame stays valid if the applier is destroyed while the audio
    // track is being set.
    const TrackPrefs prefs = *self->m_record;

    logTracks(QStringLiteral("apply prefs(lang=") + orNull(prefs.audioLang) + QStringLiteral(", title=") +
              orNull(prefs.audioTitle) + QStringLiteral(", idx=") + orNull(prefs.audioIndex) + QLatin1Char(')'));
    const std::optional<PlayerTrack> audio = pickAudio(tracks.audio, prefs);
    logTracks(QStringLiteral("audio pick=") +
              (audio ? audio->id + QLatin1Char(':') + orNull(audio->language) + QLatin1Char('/') + orNull(audio->title)
                     : QStringLiteral("null")));
    if (audio) {
        // A failed audio selection is logged and caught here so that the subtitle choice is still
        // tried.
        try {
            QCoro::Task<> selecting = self->m_player->setAudioTrack(*audio);
            co_await selecting;
            logTracks(QStringLiteral("setAudioTrack ok id=") + audio->id);
        } catch (const AppError &e) {
            logTracks(QStringLiteral("setAudioTrack FAILED: ") + e.message());
        }
    }
    // The wait above may have outlasted the screen or the player, so both are tested again before
    // the next call.
    if (!self || !self->m_player)
        co_return;

    if (const std::optional<PlayerTrack> subtitle = pickSubtitle(tracks.subtitle, prefs)) {
        try {
            QCoro::Task<> selecting = self->m_player->setSubtitleTrack(*subtitle);
            co_await selecting;
        } catch (const AppError &) {
            // Ignored: the player keeps its own subtitle choice.
        }
    }
}

} // namespace morvet
