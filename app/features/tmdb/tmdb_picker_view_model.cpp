/*
 * Drives a search-and-choose sheet whose slow steps are coroutines that can outlast it. Text runs
 * from start, edit or submit into search, which numbers the request and runs it detached; the
 * reply fills the hit list and the row model in the same order, so a row index picks its hit.
 * Choosing or removing writes the match, then adjusts the cached detail, then invalidates the
 * dependent providers, and finishAction reports the outcome. Values needed after a wait are copied
 * first, and a guarded pointer tells whether the view model is still there.
 */
#include "features/tmdb/tmdb_picker_view_model.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "core/state/app_scope.h"
#include "core/state/follow.h"
#include "core/utils/detached.h"
#include "core/utils/log.h"
#include "core/utils/redact.h"
#include "features/recommendations/recommendation_providers.h"
#include "features/series/series_detail_providers.h"
#include "features/sources/source_providers.h"
#include "features/sources/source_repository.h"
#include "features/tmdb/title_cleaning.h"
#include "features/tmdb/tmdb_merge.h"
#include "features/tmdb/tmdb_providers.h"
#include "features/vod/movie_detail_providers.h"
#include "shared/widgets/notices/save_notice.h"

#include <QPointer>

#include <algorithm>

namespace morvet {

namespace {

// The UI language code, "en" while it has none.
QString uiLanguageCode() {
    const AsyncValue<LocaleState> &state = localeProvider().peek();
    if (state.hasData() && !state.valueOrNull()->code.isEmpty())
        return state.valueOrNull()->code;
    return QStringLiteral("en");
}

// A missing service, one without a key and a failed build all come back as a null pointer, so
// callers need a single check.
QCoro::Task<TmdbServicePtr> serviceWithKey() {
    try {
        auto waiting = tmdbServiceProvider().future();
        TmdbServicePtr service = co_await waiting;
        if (service && service->hasKey())
            co_return service;
    } catch (...) {
        log::tagged(QStringLiteral("TMDB"), QStringLiteral("No TMDB service: ") + redact(currentExceptionText()));
    }
    co_return TmdbServicePtr();
}

QCoro::Task<QList<TmdbSearchHit>> searchTmdb(QString language, QString text) {
    auto finding = serviceWithKey();
    const TmdbServicePtr service = co_await finding;
    if (!service)
        co_return QList<TmdbSearchHit>();
    auto searching = service->searchMulti(language, text, TmdbPickerViewModel::kSearchLimit);
    co_return co_await searching;
}

// The chosen title becomes the item's cached detail: laid over the detail
// cached so far (TMDB values first), so the panel's own fields such as the
// running time stay. Without a key, an item or a TMDB detail nothing changes;
// a failure here is only logged (the lookup chain fetches the match by id).
QCoro::Task<> refreshCachedDetail(QString contentId, bool isMovie, qint64 tmdbId, QString code) {
    // Failures end in the catch below, so a match that is already stored does not turn into an
    // error for the user.
    try {
        auto finding = serviceWithKey();
        const TmdbServicePtr service = co_await finding;
        if (!service)
            co_return;
        const std::shared_ptr<AsyncProvider<std::optional<MediaItem>>> byId = mediaItemByIdProvider(contentId);
        auto waitingItem = byId->future();
        const std::optional<MediaItem> item = co_await waitingItem;
        if (!item)
            co_return;
        const QString language = tmdbPickerLanguage(code);
        const QString region = code.toUpper();
        auto fetching = isMovie ? service->fetchMovie(tmdbId, language, region)
                                : service->fetchTv(tmdbId, language, region);
        const std::optional<TmdbDetail> detail = co_await fetching;
        if (!detail)
            co_return;
        // Read after the fetch, so the merge starts from what the cache holds now and not from
        // before the network wait.
        auto reading = sourceRepository().cachedDetail(contentId);
        const std::optional<MediaDetail> cached = co_await reading;
        MediaDetail merged = mergeWithTmdb(cached.value_or(MediaDetail{}), detail, true);
        auto storing = sourceRepository().putDetail(*item, std::move(merged));
        co_await storing;
    } catch (...) {
        log::tagged(QStringLiteral("TMDB"),
                    QStringLiteral("The chosen title's detail was not stored: ") + redact(currentExceptionText()));
    }
}

} // namespace

QString tmdbPickerLanguage(const QString &code) {
    // Tested before the hyphen rule, so a regional code such as "tr-CY" also becomes "tr-TR".
    if (code.startsWith(QLatin1String("tr")))
        return QStringLiteral("tr-TR");
    if (code.contains(QLatin1Char('-')))
        return code;
    return code + QLatin1Char('-') + code.toUpper();
}

QList<TmdbSearchHit> ownKindFirst(QList<TmdbSearchHit> hits, bool isMovie) {
    // The stable form keeps the order inside both groups: for a movie, series A, movie B, series
    // C, movie D becomes B, D, A, C.
    std::stable_partition(hits.begin(), hits.end(),
                          [isMovie](const TmdbSearchHit &hit) { return hit.isMovie == isMovie; });
    return hits;
}

TmdbRowModel::Row hitRow(const TmdbSearchHit &hit) {
    TmdbRowModel::Row row;
    row.title = hit.title.isEmpty() ? hit.originalTitle : hit.title;
    if (!hit.originalTitle.isEmpty() && hit.originalTitle.toLower() != hit.title.toLower())
        row.detail = hit.originalTitle;
    row.poster = hit.posterUrl;
    row.badge = hit.isMovie ? morvet::tr(QStringLiteral("tmdbPicker.badgeMovie"))
                            : morvet::tr(QStringLiteral("tmdbPicker.badgeSeries"));
    if (hit.year)
        row.year = QString::number(*hit.year);
    if (hit.voteAverage && *hit.voteAverage > 0)
        row.vote = LocaleFormat::current().decimal(*hit.voteAverage, 1);
    row.pickable = hit.id.has_value();
    return row;
}

TmdbPickerViewModel::TmdbPickerViewModel(QObject *parent) : QObject(parent) {}

TmdbPickerViewModel::~TmdbPickerViewModel() = default;

void TmdbPickerViewModel::setSourceId(const QString &id) {
    if (id == m_sourceId)
        return;
    m_sourceId = id;
    Q_EMIT inputsChanged();
}

void TmdbPickerViewModel::setContentId(const QString &id) {
    if (id == m_contentId)
        return;
    m_contentId = id;
    Q_EMIT inputsChanged();
}

void TmdbPickerViewModel::setTitle(const QString &title) {
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT inputsChanged();
}

void TmdbPickerViewModel::setIsMovie(bool isMovie) {
    if (isMovie == m_isMovie)
        return;
    m_isMovie = isMovie;
    Q_EMIT inputsChanged();
}

// The flag lets an explicit call and componentComplete both come here, while the setup runs once.
void TmdbPickerViewModel::start() {
    if (m_started)
        return;
    m_started = true;
    TmdbOverridesNotifier &overrides = tmdbOverridesProvider();
    const QString id = m_contentId;
    // Read before following, so the sheet opens with the known state when the map is already in
    // memory; with no map it starts as false.
    const TmdbMatches *now = overrides.current();
    m_hasOverride = now && now->contains(id);
    follow(
        overrides, this, [id](const TmdbMatches &matches) { return matches.contains(id); },
        [this](bool has) {
            m_hasOverride = has;
            Q_EMIT stateChanged();
        },
        m_hasOverride);
    overrides.ensureBuilt();
    const QString cleaned = cleanTitle(m_title);
    m_query = cleaned.isEmpty() ? m_title : cleaned;
    Q_EMIT queryChanged();
    Q_EMIT stateChanged();
    search(m_query);
}

void TmdbPickerViewModel::edit(const QString &text) {
    if (m_closed)
        return;
    if (text != m_query) {
        m_query = text;
        Q_EMIT queryChanged();
    }
    m_debounce = appScheduler().singleShot(kDebounceMs, [this, text] { search(text); });
}

void TmdbPickerViewModel::submit() {
    if (m_closed)
        return;
    m_debounce.cancel();
    search(m_query);
}

void TmdbPickerViewModel::search(const QString &text) {
    m_debounce.cancel();
    // Replies are matched by this number: if search 1 answers after search 2 has started, 1 is no
    // longer m_searchNumber and its hits are dropped.
    const int number = ++m_searchNumber;
    runDetached(runSearch(text, number));
}

QCoro::Task<> TmdbPickerViewModel::runSearch(QString text, int number) {
    const QString trimmed = text.trimmed();
    // Empty text sends no request. The number has already moved on, so a reply still on its way
    // cannot refill the cleared list, and loading is switched off here because that reply will not
    // do it.
    if (trimmed.isEmpty()) {
        m_hits.clear();
        m_rows.setRows({});
        setLoading(false);
        co_return;
    }
    setLoading(true);
    const QPointer<TmdbPickerViewModel> self(this);
    // Copied before the wait, so the order of the hits follows the kind set when the search began.
    const bool isMovie = m_isMovie;
    auto searching = m_search ? m_search(tmdbPickerLanguage(uiLanguageCode()), trimmed)
                              : searchTmdb(tmdbPickerLanguage(uiLanguageCode()), trimmed);
    QList<TmdbSearchHit> found = co_await searching;
    // The guard comes first, because the other tests read members. A dropped reply leaves loading
    // alone, as that flag now belongs to the newer search.
    if (!self || self->m_closed || number != self->m_searchNumber)
        co_return; // closed, or a newer search decides
    self->m_hits = ownKindFirst(std::move(found), isMovie);
    QList<TmdbRowModel::Row> rows;
    rows.reserve(self->m_hits.size());
    for (const TmdbSearchHit &hit : std::as_const(self->m_hits))
        rows.append(hitRow(hit));
    self->m_rows.setRows(std::move(rows));
    self->setLoading(false);
}

void TmdbPickerViewModel::setLoading(bool loading) {
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT stateChanged();
}

void TmdbPickerViewModel::pick(int row) { runDetached(choose(row)); }

void TmdbPickerViewModel::clearOverride() { runDetached(removeMatch()); }

// A save or removal under way goes on; m_closed only keeps finishAction from emitting finished.
void TmdbPickerViewModel::dismiss() {
    m_closed = true;
    m_debounce.cancel();
}

QCoro::Task<> TmdbPickerViewModel::choose(int row) {
    // The index comes from the view and may be out of range; the id test here makes the later
    // *hit.id valid.
    if (row < 0 || row >= m_hits.size() || !m_hits.at(row).id)
        co_return;
    // A copy, since a search reply can replace m_hits during the waits below.
    const TmdbSearchHit hit = m_hits.at(row);
    const QString contentId = m_contentId;
    const QString sourceId = m_sourceId;
    const QPointer<TmdbPickerViewModel> self(this);
    m_busy = true;
    m_error.clear();
    Q_EMIT stateChanged();
    // Once the match is stored the rest runs also after the sheet is gone,
    // so the cached detail and the screens agree with it.
    QString error;
    QString shown;
    try {
        auto saving = tmdbOverridesProvider().save(contentId, hit.isMovie, sourceId, *hit.id);
        co_await saving;
    } catch (...) {
        error = redact(currentExceptionText());
        shown = saveFailureText(std::current_exception());
    }
    // Without a stored match there is nothing to refresh, so the cached detail and the screens
    // stay as they were. These steps use local copies and free or static functions, not the view
    // model.
    if (error.isEmpty()) {
        auto refreshing = refreshCachedDetail(contentId, hit.isMovie, *hit.id, uiLanguageCode());
        co_await refreshing;
        propagateOverrideChange();
    }
    if (self)
        self->finishAction(error, shown);
}

QCoro::Task<> TmdbPickerViewModel::removeMatch() {
    const QString contentId = m_contentId;
    const QString sourceId = m_sourceId;
    const QPointer<TmdbPickerViewModel> self(this);
    m_busy = true;
    m_error.clear();
    Q_EMIT stateChanged();
    QString error;
    QString shown;
    try {
        auto removing = tmdbOverridesProvider().remove(contentId, sourceId);
        co_await removing;
        // The cached detail may hold values of the removed match, laid in by refreshCachedDetail,
        // so it goes too.
        auto deleting = sourceRepository().deleteDetail(contentId);
        co_await deleting;
    } catch (...) {
        error = redact(currentExceptionText());
        shown = saveFailureText(std::current_exception());
    }
    // Runs after a failure as well: the match may be gone although deleting the detail failed, and
    // the screens must then follow.
    propagateOverrideChange();
    if (self)
        self->finishAction(error, shown);
}

// An empty error means success. After a failure the sheet stays open with its message; after
// success finished follows stateChanged, so busy is already off when the sheet closes.
void TmdbPickerViewModel::finishAction(const QString &error, const QString &shown) {
    m_busy = false;
    if (!error.isEmpty()) {
        log::tagged(QStringLiteral("TMDB"), QStringLiteral("The manual match was not changed: ") + error);
        m_error = shown; // the reason in the user's words, never the database's text
    }
    Q_EMIT stateChanged();
    if (error.isEmpty() && !m_closed)
        Q_EMIT finished();
}

// Static, so choose and removeMatch can call it after the view model is gone.
void TmdbPickerViewModel::propagateOverrideChange() {
    invalidateTmdbDetails();
    invalidateRelatedItems();
    personalizedRecommendationsProvider().invalidate();
    cachedDetailsMapProvider().invalidate(); // the library lists follow it
    invalidateMovieDetails();
    invalidateSeriesDetails();
}

} // namespace morvet
