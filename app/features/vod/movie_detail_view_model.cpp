/*
 * Collects everything the movie page shows from several providers and turns it into plain fields.
 * Setting an id runs start(), which drops the old providers and takes new ones; followTmdb() adds
 * the TMDB provider once the item is known. Changes then lead to refresh(), which recomputes the
 * fields from what the providers hold at that moment and emits contentChanged. The user actions
 * work on the fields left by the last refresh. The shared pointers keep the providers alive for as
 * long as the page follows them.
 */
#include "features/vod/movie_detail_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/router/router.h"
#include "core/state/provider.h"
#include "core/utils/detached.h"
#include "core/utils/format.h"
#include "features/library/adult_content.h"
#include "features/library/library_providers.h"
#include "features/recommendations/recommendation_providers.h"
#include "features/sources/source_providers.h"
#include "features/tmdb/title_cleaning.h"
#include "features/tmdb/tmdb_lookup_args.h"
#include "features/tmdb/tmdb_merge.h"
#include "features/tmdb/tmdb_providers.h"
#include "features/vod/movie_detail_providers.h"
#include "shared/detail_format.h"
#include "shared/detail_tag_model.h"
#include "shared/media_list_model.h"
#include "shared/player_location.h"
#include "shared/widgets/cards/strip_models.h"
#include "shared/widgets/notices/save_notice.h"

#include <chrono>

namespace morvet {

// Resuming needs more than ten whole seconds and less than 95 % progress: 10,999 ms counts as 10
// and is refused, 11,000 ms is accepted.
bool canResumeMovie(const std::optional<HistoryEntry> &entry) {
    if (!entry)
        return false;
    const qint64 wholeSeconds = wholeMs(entry->position) / 1000;
    return wholeSeconds > 10 && entry->progress() < 0.95;
}

MovieDetailViewModel::MovieDetailViewModel(QObject *parent)
    : QObject(parent), m_genres(new DetailTagModel(QStringLiteral("genre"), this)),
      m_cast(new DetailTagModel(QStringLiteral("cast"), this)),
      m_directors(new DetailTagModel(QStringLiteral("dir"), this)),
      m_category(new DetailTagModel(QStringLiteral("cat"), this)), m_trailers(new VideoListModel(this)),
      m_reviews(new ReviewListModel(this)), m_similar(new MediaListModel(this)) {
    for (DetailTagModel *tags : {m_genres, m_cast, m_directors, m_category})
        connect(tags, &DetailTagModel::openRequested, this, [this](const QString &location) { push(location); });
    connect(&localeProvider(), &ProviderBase::changed, this, &MovieDetailViewModel::refresh);
    for (ProviderBase *library : std::initializer_list<ProviderBase *>{
             &favoritesProvider(), &userRatingsProvider(), &historyProvider(), &tmdbOverridesProvider()})
        connect(library, &ProviderBase::changed, this, &MovieDetailViewModel::refresh);
    // Built only after the connections above exist, so a change announced during the build is not
    // missed.
    favoritesProvider().ensureBuilt();
    userRatingsProvider().ensureBuilt();
    historyProvider().ensureBuilt();
    tmdbOverridesProvider().ensureBuilt();
}

MovieDetailViewModel::~MovieDetailViewModel() = default;

// Each id setter restarts on its own. Until both ids are set, start() only clears the state and
// the page reports loading.
void MovieDetailViewModel::setSourceId(const QString &id) {
    if (id == m_sourceId)
        return;
    m_sourceId = id;
    Q_EMIT inputChanged();
    start();
}

void MovieDetailViewModel::setStreamId(const QString &id) {
    if (id == m_streamId)
        return;
    m_streamId = id;
    Q_EMIT inputChanged();
    start();
}

// The router matters only for navigation, so nothing is loaded again. A null one makes the actions
// fall back to appRouter().
void MovieDetailViewModel::setRouter(Router *router) {
    if (router == m_router)
        return;
    m_router = router;
    Q_EMIT inputChanged();
}

// Made from the inputs rather than from m_item, so it is usable before the item has loaded.
QString MovieDetailViewModel::itemId() const { return MediaItem::makeId(m_sourceId, m_streamId, MediaKind::Movie); }

void MovieDetailViewModel::start() {
    // Letting go of the pointer is not enough: another holder may keep the provider alive, and its
    // signals would still arrive here for the previous movie. m_persist is absent because nothing
    // is connected to it.
    for (ProviderBase *old : std::initializer_list<ProviderBase *>{m_itemProvider.get(), m_detailProvider.get(),
                                                                   m_tmdbProvider.get(), m_related.get()}) {
        if (old)
            disconnect(old, nullptr, this, nullptr);
    }
    m_itemProvider.reset();
    m_detailProvider.reset();
    m_persist.reset();
    m_tmdbProvider.reset();
    m_related.reset();
    // Cleared together with the providers, so that followTmdb() sees the next item as new and the
    // old movie's TMDB data is not merged into it.
    m_item = MediaItem();
    m_tmdb.reset();
    if (m_sourceId.isEmpty() || m_streamId.isEmpty()) {
        refresh();
        return;
    }
    const MovieDetailArgs args{m_sourceId, m_streamId};
    m_itemProvider = mediaItemByIdProvider(itemId());
    m_detailProvider = movieDetailProvider(args);
    // Held only to keep the title writing running; its result is not read here.
    m_persist = persistTmdbTitlesProvider(args);
    m_related = relatedItemsProvider(RelatedQuery{m_sourceId, m_streamId});
    // followTmdb() has to run first, as it sets m_item, from which refresh() derives the status
    // and most fields.
    connect(m_itemProvider.get(), &ProviderBase::changed, this, [this] {
        followTmdb();
        refresh();
    });
    connect(m_detailProvider.get(), &ProviderBase::changed, this, &MovieDetailViewModel::refresh);
    connect(m_related.get(), &ProviderBase::changed, this, &MovieDetailViewModel::takeSimilar);
    m_itemProvider->ensureBuilt();
    m_detailProvider->ensureBuilt();
    m_persist->ensureBuilt();
    m_related->ensureBuilt();
    // A provider that another page (one further down the stack) holds has its
    // value already and announces nothing new: what it holds is read now.
    takeSimilar();
    // Same order as in the signal handler: the item and any TMDB value already present are taken
    // before the fields are computed.
    followTmdb();
    refresh();
}

// An error empties the strip. A state with neither an error nor a value leaves the present cards
// alone.
void MovieDetailViewModel::takeSimilar() {
    // What it holds, the list it keeps while it computes again included.
    const auto &state = m_related->peek();
    if (state.hasError())
        m_similar->setItems({});
    else if (state.hasValue())
        // Made again after each index build: the same number of titles
        // keeps the cards (and a card's keyboard focus) in place.
        m_similar->replaceItems(*state.valueOrNull());
}

void MovieDetailViewModel::followTmdb() {
    // There are two layers: a null pointer means no value yet, an empty optional means the item
    // was looked up and is not there. Both become a null item here, and refresh() tells them apart
    // by the provider's state.
    const std::optional<MediaItem> *item = m_itemProvider ? m_itemProvider->peek().valueOrNull() : nullptr;
    const MediaItem now = item && *item ? **item : MediaItem();
    // An unchanged item announced again keeps its TMDB provider and data. Any difference that the
    // comparison sees starts a new lookup.
    if (now == m_item)
        return;
    m_item = now;
    if (m_tmdbProvider)
        disconnect(m_tmdbProvider.get(), nullptr, this, nullptr);
    m_tmdbProvider.reset();
    m_tmdb.reset();
    if (m_item.isNull())
        return;
    m_tmdbProvider = tmdbDetailProvider(TmdbLookupArgs::fromItem(m_item));
    connect(m_tmdbProvider.get(), &ProviderBase::changed, this, [this] {
        const auto &state = m_tmdbProvider->peek();
        // While it loads, the earlier TMDB data stays on the page; it is replaced or cleared once
        // the provider has settled.
        if (state.isLoading())
            return;
        m_tmdb = state.hasData() ? *state.valueOrNull() : std::nullopt;
        refresh();
    });
    m_tmdbProvider->ensureBuilt();
    // A provider shared with another page may already hold its value and would not signal it. No
    // refresh is made here, because the callers do that next.
    if (m_tmdbProvider->peek().hasData())
        m_tmdb = *m_tmdbProvider->peek().valueOrNull();
}

void MovieDetailViewModel::refresh() {
    const AsyncValue<std::optional<MediaItem>> *itemState = m_itemProvider ? &m_itemProvider->peek() : nullptr;
    // Loading is reported only while there is no item to show, so reloading a known item leaves
    // the page ready.
    if (!itemState || (itemState->isLoading() && m_item.isNull())) {
        m_status = QStringLiteral("loading");
    } else if (itemState->hasError()) {
        // Tested before the missing case, since a failed first load also leaves m_item null and
        // would otherwise read as an absent movie.
        m_status = QStringLiteral("error");
        m_errorText = morvet::tr(QStringLiteral("common.error")) + QStringLiteral(": ") + itemState->errorMessage();
    } else if (m_item.isNull()) {
        m_status = QStringLiteral("missing");
        m_errorText = morvet::tr(QStringLiteral("movies.noContent"));
    } else {
        m_status = QStringLiteral("ready");
    }
    // Only the status is new in this case, and the other fields keep their values. The early
    // return also protects the code below, which uses m_detailProvider without a check: it is null
    // while an id is missing, and m_item is null then too.
    if (m_item.isNull()) {
        Q_EMIT contentChanged();
        return;
    }

    // The panel detail keeps its last value while it is computed again or
    // after a failure.
    const std::optional<MediaDetail> *panel = m_detailProvider->peek().valueOrNull();
    const std::optional<MediaDetail> panelDetail = panel ? *panel : std::nullopt;
    m_detailLoading = m_detailProvider->peek().isLoading();
    const TmdbMatches *matches = tmdbOverridesProvider().peek().valueOrNull();
    // An entry in the overrides for this item makes the merge prefer TMDB over the panel.
    const bool preferTmdb = matches && matches->contains(itemId());
    // Either side is enough: with TMDB data alone, an empty MediaDetail stands in for the panel's.
    // With neither, the fields below fall back to the catalogue item or stay empty.
    if (panelDetail || m_tmdb)
        m_merged = mergeWithTmdb(panelDetail.value_or(MediaDetail()), m_tmdb, preferTmdb);
    else
        m_merged.reset();

    const bool adult = isAdult(m_item);
    const QStringList tmdbHosts = tmdbImageHosts();
    m_picture = detailPicture(m_merged, m_item, adult, tmdbHosts);
    m_gallery = detailGallery(m_merged, adult, tmdbHosts);

    const FavoriteSet *favourites = favoritesProvider().peek().valueOrNull();
    m_favourite = favourites && favourites->contains(itemId());
    const QHash<QString, RatingEntry> *ratings = userRatingsProvider().peek().valueOrNull();
    m_rating = ratings && ratings->contains(itemId()) ? std::optional<RatingEntry>(ratings->value(itemId()))
                                                     : std::nullopt;
    const QList<HistoryEntry> *history = historyProvider().peek().valueOrNull();
    m_history = history ? historyEntryFor(*history, itemId(), m_sourceId) : std::nullopt;

    // Set before the year and the original title, because both are worked out against it.
    m_title = displayTitle();
    std::optional<int> year = m_item.year();
    if (!year && m_merged)
        year = yearFromDate(m_merged->releaseDate);
    m_yearText = headingYear(m_title, year);
    const QString original = m_tmdb ? m_tmdb->originalTitle.trimmed() : QString();
    // Hidden when it differs from the heading only in case: "HEAT" under "Heat" would add nothing.
    m_originalTitle = !original.isEmpty() && original.toLower() != m_title.toLower() ? original : QString();
    const std::optional<double> rating = m_merged && m_merged->rating ? m_merged->rating : m_item.rating();
    m_ratingText = rating ? oneDecimal(*rating) : QString();
    m_userRatingText = m_rating ? oneDecimal(m_rating->score) : QString();
    // A runtime of zero or less is treated as unknown and gives no text.
    m_runtimeText = m_merged && m_merged->runtimeSeconds && *m_merged->runtimeSeconds > 0
                        ? formatDuration(std::chrono::seconds(*m_merged->runtimeSeconds))
                        : QString();
    m_plot = m_merged && !m_merged->plot.isEmpty() ? m_merged->plot : m_item.plot();
    m_releaseLine.clear();
    if (m_merged && !m_merged->releaseDate.isEmpty()) {
        // A date from which no year can be read is shown as it came.
        const std::optional<int> released = yearFromDate(m_merged->releaseDate);
        m_releaseLine = morvet::tr(QStringLiteral("detail.releaseYear")) + QStringLiteral(": ") +
                        (released ? QString::number(*released) : m_merged->releaseDate);
    }
    m_countryLine = m_merged && !m_merged->country.isEmpty()
                        ? morvet::tr(QStringLiteral("detail.country")) + QStringLiteral(": ") + m_merged->country
                        : QString();

    for (DetailTagModel *tags : {m_genres, m_cast, m_directors, m_category})
        tags->setItemId(itemId());
    m_genres->setTags(m_merged ? m_merged->genres : QStringList());
    m_cast->setTags(m_merged ? m_merged->cast : QStringList());
    m_directors->setTags(m_merged ? m_merged->directors : QStringList());
    m_category->setTags(m_item.categoryName().isEmpty() ? QStringList() : QStringList{m_item.categoryName()});
    m_trailers->setVideos(m_tmdb ? m_tmdb->trailers : QList<TmdbVideo>());
    m_reviews->setReviews(m_tmdb ? m_tmdb->reviews : QList<TmdbReview>());
    // Emitted once, after all fields are set, so that a listener does not read a mix of old and
    // new values.
    Q_EMIT contentChanged();
}

qint64 MovieDetailViewModel::resumeMs() const { return m_history ? wholeMs(m_history->position) : 0; }

QString MovieDetailViewModel::playLabel() const {
    if (canResume())
        return morvet::tr(QStringLiteral("common.resume")) + QStringLiteral(" \u2022 ") +
               formatDuration(std::chrono::milliseconds(resumeMs()));
    return morvet::tr(QStringLiteral("common.play"));
}

QString MovieDetailViewModel::rateLabel() const {
    if (m_rating)
        return morvet::tr(QStringLiteral("detail.yourRating")) + QStringLiteral(": ") + oneDecimal(m_rating->score);
    return morvet::tr(QStringLiteral("detail.rate"));
}

// A TMDB title with text wins; otherwise the catalogue name is used after headingTitle() has
// processed it.
QString MovieDetailViewModel::displayTitle() const {
    return m_tmdb && hasText(m_tmdb->title) ? m_tmdb->title : headingTitle(m_item.name());
}

void MovieDetailViewModel::push(const QString &location, const QVariant &extra) {
    if (location.isEmpty())
        return;
    Router &router = m_router ? *m_router : appRouter();
    router.pushLocationOnce(location, extra);
}

void MovieDetailViewModel::playFrom(qint64 startMs) {
    if (m_item.isNull())
        return;
    openPlayer(m_router ? *m_router : appRouter(), {.item = m_item, .startMs = startMs});
}

// Continues at the stored position only when resuming is offered. A movie at 8 seconds or at 97 %
// starts from 0.
void MovieDetailViewModel::play() { playFrom(canResume() ? resumeMs() : 0); }

// Does nothing when there is no resume point, as play() starts from 0 in that case anyway.
void MovieDetailViewModel::startOver() {
    if (canResume())
        playFrom(0);
}

void MovieDetailViewModel::toggleFavourite() {
    if (m_item.isNull())
        return;
    runSaving(QStringLiteral("favourite"), favoritesProvider().toggle(m_item.sourceId(), itemId()));
}

// The index is looked up in the provider's current list, not in m_similar. One that is out of
// range, for instance after the list has shrunk, is ignored.
void MovieDetailViewModel::openSimilar(int index) {
    const MediaItemList items = m_related && m_related->peek().hasData() ? *m_related->peek().valueOrNull()
                                                                          : MediaItemList();
    if (index < 0 || index >= items.size())
        return;
    push(detailLocation(items.at(index)));
}

void MovieDetailViewModel::back() {
    Router &router = m_router ? *m_router : appRouter();
    router.pop();
}

void MovieDetailViewModel::rate() {
    if (m_item.isNull())
        return;
    // The signal carries a plain number, so -1.0 stands for a movie not yet rated.
    Q_EMIT rateSheetRequested(itemId(), displayTitle(), m_rating ? m_rating->score : -1.0, m_item.sourceId());
}

void MovieDetailViewModel::addToList() {
    if (!m_item.isNull())
        Q_EMIT addToWatchlistRequested(itemId(), displayTitle(), m_item.sourceId());
}

void MovieDetailViewModel::wrongMatch() {
    // Passes the catalogue name instead of the displayed title, which may itself come from the
    // match being questioned.
    if (!m_item.isNull())
        Q_EMIT tmdbPickerRequested(itemId(), m_item.name(), true, m_item.sourceId());
}

} // namespace morvet
