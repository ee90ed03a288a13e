/*
 * Turns a series' panel detail, its TMDB data and the user's library into the fields, lists and
 * play actions of the series page. Once both ids are set the providers start, and their changes
 * run down a chain: the detail picks the TMDB lookup, and the TMDB id with the current season
 * picks the season's episodes. A change along that chain ends in refresh(), which recomputes the
 * shown fields from what the providers hold and emits contentChanged. Episodes are addressed by
 * their index in one season-ordered queue, shared by the play button, the episode rows and the
 * player.
 */
#include "features/series/series_detail_view_model.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "core/router/router.h"
#include "core/state/provider.h"
#include "core/utils/detached.h"
#include "features/library/library_providers.h"
#include "features/recommendations/recommendation_providers.h"
#include "features/series/series_detail_providers.h"
#include "features/tmdb/title_cleaning.h"
#include "features/tmdb/tmdb_lookup_args.h"
#include "features/tmdb/tmdb_merge.h"
#include "features/tmdb/tmdb_providers.h"
#include "shared/detail_format.h"
#include "shared/detail_tag_model.h"
#include "shared/episode_names.h"
#include "shared/media_list_model.h"
#include "shared/widgets/cards/strip_models.h"
#include "shared/widgets/notices/save_notice.h"

#include <algorithm>

namespace morvet {

// The queue runs through the seasons in ascending number, whatever order bySeason() gives, and
// keeps the episode order inside each season. Seasons 2, 0, 1 become 0, 1, 2, so a season 0 stands
// first.
QList<SeriesEpisode> seriesQueueList(const SeriesDetail &detail) {
    QList<SeriesDetail::Season> seasons = detail.bySeason();
    std::stable_sort(seasons.begin(), seasons.end(),
                     [](const SeriesDetail::Season &a, const SeriesDetail::Season &b) { return a.first < b.first; });
    QList<SeriesEpisode> queue;
    queue.reserve(detail.episodes.size());
    for (const SeriesDetail::Season &season : seasons)
        queue.append(season.second);
    return queue;
}

SeriesPlayPlan seriesPlayPlan(const QList<SeriesEpisode> &queue, const QList<HistoryEntry> &history,
                              const QString &sourceId) {
    SeriesPlayPlan plan;
    // With the strict comparison below, an entry stamped at the epoch or earlier does not count,
    // and of two entries with the same time the episode earlier in the queue wins.
    QDateTime latest = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    std::optional<HistoryEntry> lastEntry;
    for (qsizetype i = 0; i < queue.size(); ++i) {
        const QString contentId = episodeContentId(sourceId, queue.at(i));
        for (const HistoryEntry &entry : history) {
            if (entry.contentId != contentId || entry.sourceId != sourceId)
                continue;
            if (entry.lastWatchedAt > latest) {
                latest = entry.lastWatchedAt;
                plan.lastWatched = int(i);
                lastEntry = entry;
            }
            break; // the first entry of the episode counts
        }
    }
    // Without a match the plan stays as constructed. lastEntry is set together with lastWatched,
    // so it may be dereferenced after this check.
    if (plan.lastWatched < 0 || queue.isEmpty())
        return plan;
    if (lastEntry->progress() >= 0.95 && plan.lastWatched + 1 < queue.size()) {
        plan.kind = SeriesPlayPlan::Kind::Next;
        plan.index = plan.lastWatched + 1;
        plan.startMs = 0;
    } else {
        plan.kind = SeriesPlayPlan::Kind::Resume;
        plan.index = plan.lastWatched;
        plan.startMs = wholeMs(lastEntry->position);
    }
    return plan;
}

// --- episodes -------------------------------------------------------------------

namespace {

// The day is taken in local time: 23:30 UTC already falls on the next day for a user at UTC+2.
QString addedDay(const QDateTime &addedAt) {
    if (!addedAt.isValid())
        return {};
    return LocaleFormat::current().isoDate(addedAt.toLocalTime().date());
}

} // namespace

// The panel's text wins wherever it is not blank and TMDB fills the gaps field by field, so one
// row can carry a panel title with a TMDB plot. queueIndex is the place in the whole queue, not in
// the season.
SeriesEpisodeModel::Row episodeRow(const SeriesEpisode &episode, const std::optional<TmdbEpisode> &tmdb,
                                   const MediaItem &series, int queueIndex) {
    SeriesEpisodeModel::Row row;
    row.number = episode.episodeNumber;
    row.queueIndex = queueIndex;
    row.title = hasText(episode.title) ? episode.title : tmdb ? tmdb->name : episode.title;
    row.title = row.title.simplified();
    row.plot = hasText(episode.plot) ? episode.plot : tmdb ? tmdb->overview : QString();
    const QString airDate = hasText(episode.releaseDate) ? episode.releaseDate.trimmed()
                            : tmdb                       ? tmdb->airDate
                                                         : QString();
    const QString added = addedDay(episode.addedAt);
    QStringList meta;
    if (!airDate.isEmpty())
        meta.append(morvet::tr(QStringLiteral("series.aired"), {{QStringLiteral("date"), airDate}}));
    if (!added.isEmpty())
        meta.append(morvet::tr(QStringLiteral("series.added"), {{QStringLiteral("date"), added}}));
    row.meta = meta.join(QStringLiteral(" \u00B7 "));
    // Ordered from the most specific picture to the least: the episode's own, the TMDB still, then
    // the series' backdrop and logo. When all four are empty the thumb keeps its default.
    const QString candidates[] = {episode.imageUrl, tmdb ? tmdb->stillUrl : QString(), series.backdropUrl(),
                                  series.logoUrl()};
    for (const QString &candidate : candidates) {
        if (!candidate.isEmpty()) {
            row.thumb = candidate;
            break;
        }
    }
    return row;
}

void SeriesEpisodeModel::setRows(QList<Row> rows) {
    // Compared before the move below, after which the size of rows no longer tells the new count.
    const bool countMoves = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    // Emitted after endResetModel(), so whoever reads the count in answer sees the new rows.
    if (countMoves)
        Q_EMIT countChanged();
}

// Translates a row of the shown season into a queue index. If season 1 has ten episodes and season
// 2 is shown, row 0 asks for index 10.
void SeriesEpisodeModel::play(int row) {
    if (row >= 0 && row < m_rows.size())
        Q_EMIT playRequested(m_rows.at(row).queueIndex);
}

// A flat list: a valid parent is a row, and rows have no children.
int SeriesEpisodeModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant SeriesEpisodeModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case NumberRole:
        return row.number;
    case TitleRole:
        return row.title;
    case MetaRole:
        return row.meta;
    case PlotRole:
        return row.plot;
    case ThumbRole:
        return row.thumb;
    default:
        return {};
    }
}

// A role added here needs its case in data() too, or it reads as an empty QVariant.
QHash<int, QByteArray> SeriesEpisodeModel::roleNames() const {
    return {{NumberRole, "number"}, {TitleRole, "title"}, {MetaRole, "meta"}, {PlotRole, "plot"}, {ThumbRole, "thumb"}};
}

// --- the page -------------------------------------------------------------------

SeriesDetailViewModel::SeriesDetailViewModel(QObject *parent)
    : QObject(parent), m_genres(new DetailTagModel(QStringLiteral("genre"), this)),
      m_cast(new DetailTagModel(QStringLiteral("cast"), this)),
      m_directors(new DetailTagModel(QStringLiteral("dir"), this)),
      m_category(new DetailTagModel(QStringLiteral("cat"), this)), m_trailers(new VideoListModel(this)),
      m_reviews(new ReviewListModel(this)), m_similar(new MediaListModel(this)), m_episodes(new SeriesEpisodeModel(this)) {
    // A tag of any of the four lists opens its location through push(), and so through this page's
    // router.
    for (DetailTagModel *tags : {m_genres, m_cast, m_directors, m_category})
        connect(tags, &DetailTagModel::openRequested, this, [this](const QString &location) { push(location); });
    connect(m_episodes, &SeriesEpisodeModel::playRequested, this,
            [this](int queueIndex) { runDetached(playEpisode(queueIndex)); });
    connect(&localeProvider(), &ProviderBase::changed, this, &SeriesDetailViewModel::refresh);
    for (ProviderBase *library : std::initializer_list<ProviderBase *>{
             &favoritesProvider(), &userRatingsProvider(), &historyProvider(), &tmdbOverridesProvider()})
        connect(library, &ProviderBase::changed, this, &SeriesDetailViewModel::refresh);
    // refresh() merely peeks at these providers, so their builds are started here, after the
    // connections are in place so that no change goes unheard.
    favoritesProvider().ensureBuilt();
    userRatingsProvider().ensureBuilt();
    historyProvider().ensureBuilt();
    tmdbOverridesProvider().ensureBuilt();
}

SeriesDetailViewModel::~SeriesDetailViewModel() = default;

// Either setter restarts the page, and start() waits until both ids are there, so they may be set
// in any order.
void SeriesDetailViewModel::setSourceId(const QString &id) {
    if (id == m_sourceId)
        return;
    m_sourceId = id;
    Q_EMIT inputChanged();
    start();
}

void SeriesDetailViewModel::setSeriesId(const QString &routeId) {
    // The route names the series by its stream id; an id that carries the
    // series mark of its content identifier opens the same page.
    const QString id =
        routeId.startsWith(MediaItem::kSeriesMark) ? routeId.sliced(MediaItem::kSeriesMark.size()) : routeId;
    // Compared after the mark is cut off, so switching between the marked and the plain form of
    // one id does not restart the page.
    if (id == m_seriesId)
        return;
    m_seriesId = id;
    Q_EMIT inputChanged();
    start();
}

void SeriesDetailViewModel::setRouter(Router *router) {
    if (router == m_router)
        return;
    m_router = router;
    Q_EMIT inputChanged();
}

QString SeriesDetailViewModel::itemId() const { return MediaItem::makeId(m_sourceId, m_seriesId, MediaKind::Series); }

void SeriesDetailViewModel::start() {
    // The old providers may live on with other holders, and a late signal from one would run a
    // handler that reads the new members. m_persist is not listed because the page never connects
    // to it.
    for (ProviderBase *old : std::initializer_list<ProviderBase *>{m_detailProvider.get(), m_tmdbProvider.get(),
                                                                   m_seasonProvider.get(), m_related.get()}) {
        if (old)
            disconnect(old, nullptr, this, nullptr);
    }
    m_detailProvider.reset();
    m_persist.reset();
    m_tmdbProvider.reset();
    m_seasonProvider.reset();
    m_related.reset();
    m_item = MediaItem();
    m_detail.reset();
    m_tmdb.reset();
    // A choice made for the previous series must not carry over; without one, currentSeason()
    // falls back to the lowest season.
    m_selectedSeason.reset();
    // With no detail provider set, refresh() reports "loading".
    if (m_sourceId.isEmpty() || m_seriesId.isEmpty()) {
        refresh();
        return;
    }
    m_detailProvider = seriesPageDetailProvider(SeriesPageArgs{m_sourceId, m_seriesId});
    // The page reads nothing from this provider. Holding it keeps the auto-disposed title write in
    // use while the page shows the series.
    m_persist = persistTmdbSeriesTitlesProvider(SeriesDetailArgs{m_sourceId, m_seriesId});
    m_related = relatedItemsProvider(RelatedQuery{m_sourceId, m_seriesId, MediaKind::Series});
    connect(m_detailProvider.get(), &ProviderBase::changed, this, &SeriesDetailViewModel::takeDetail);
    connect(m_related.get(), &ProviderBase::changed, this, &SeriesDetailViewModel::takeSimilar);
    m_detailProvider->ensureBuilt();
    m_persist->ensureBuilt();
    m_related->ensureBuilt();
    // A provider that another page (one further down the stack) holds has its
    // value already and announces nothing new: what it holds is read now.
    takeSimilar();
    takeDetail();
}

void SeriesDetailViewModel::takeDetail() {
    // What it holds, the detail it keeps while it builds again included;
    // nothing yet while its first build runs.
    const auto &state = m_detailProvider->peek();
    if (!state.isLoading() || state.hasValue()) {
        const std::optional<SeriesDetail> *value = state.valueOrNull();
        // Two levels of absence meet here: a null pointer means that no value is held, an empty
        // optional that the series is not there. An error drops the detail even if an older value
        // is still held, so refresh() goes on to its error status.
        m_detail = value && !state.hasError() ? *value : std::nullopt;
        followTmdb();
    }
    refresh();
}

void SeriesDetailViewModel::takeSimilar() {
    // What it holds, the list it keeps while it computes again included.
    const auto &state = m_related->peek();
    if (state.hasError())
        m_similar->setItems({});
    else if (state.hasValue())
        // Made again after each index build: the same number of titles
        // keeps the cards (and a card's keyboard focus) in place.
        m_similar->replaceItems(*state.valueOrNull());
}

// Follows the item inside the detail, not the detail itself: when a rebuild brings an equal item,
// the running TMDB lookup and its match are kept. A new or vanished item drops both before the
// season is worked out again.
void SeriesDetailViewModel::followTmdb() {
    const MediaItem now = m_detail ? m_detail->item : MediaItem();
    if (now == m_item)
        return;
    m_item = now;
    // The handler below reads m_tmdbProvider, not the sender, so a signal from the old provider
    // would be taken for news from the new one.
    if (m_tmdbProvider)
        disconnect(m_tmdbProvider.get(), nullptr, this, nullptr);
    m_tmdbProvider.reset();
    m_tmdb.reset();
    if (m_item.isNull()) {
        followSeason();
        return;
    }
    m_tmdbProvider = tmdbDetailProvider(TmdbLookupArgs::fromItem(m_item));
    connect(m_tmdbProvider.get(), &ProviderBase::changed, this, [this] {
        const auto &state = m_tmdbProvider->peek();
        // During a reload the previous match stays on the page; it is replaced, or cleared if
        // there is no data, once loading ends.
        if (state.isLoading())
            return;
        m_tmdb = state.hasData() ? *state.valueOrNull() : std::nullopt;
        followSeason();
        refresh();
    });
    m_tmdbProvider->ensureBuilt();
    // A provider held elsewhere may have its data already and announce nothing. It is read before
    // followSeason(), which needs the TMDB id.
    if (m_tmdbProvider->peek().hasData())
        m_tmdb = *m_tmdbProvider->peek().valueOrNull();
    followSeason();
}

// The user's choice comes first, then the lowest season, as m_seasons is sorted. 0 stands for no
// seasons at all, but is also a possible season number.
int SeriesDetailViewModel::currentSeason() const {
    if (m_selectedSeason)
        return *m_selectedSeason;
    return m_seasons.isEmpty() ? 0 : m_seasons.first();
}

// Must run after m_detail, m_tmdb or the selected season changes, since all three decide which
// TMDB season is wanted. The season list is renewed first because currentSeason() reads it.
void SeriesDetailViewModel::followSeason() {
    if (m_detail) {
        QList<int> seasons;
        for (const SeriesDetail::Season &season : m_detail->bySeason())
            seasons.append(season.first);
        std::sort(seasons.begin(), seasons.end());
        m_seasons = seasons;
    } else {
        m_seasons.clear();
    }
    const int season = currentSeason();
    // Season 0 is never asked of TMDB, which also covers the 0 that currentSeason() gives for an
    // empty list.
    const std::optional<TmdbSeasonArgs> wanted =
        m_tmdb && season != 0 ? std::optional<TmdbSeasonArgs>(TmdbSeasonArgs{m_tmdb->id, season}) : std::nullopt;
    if (m_seasonProvider)
        disconnect(m_seasonProvider.get(), nullptr, this, nullptr);
    m_seasonProvider.reset();
    // Cleared before the new season loads: rows are matched by episode number alone, so leftovers
    // would put one season's names on another's episodes.
    m_tmdbEpisodes.clear();
    if (!wanted)
        return;
    m_seasonProvider = tmdbSeasonProvider(*wanted);
    connect(m_seasonProvider.get(), &ProviderBase::changed, this, [this] {
        const auto &state = m_seasonProvider->peek();
        if (state.isLoading())
            return;
        m_tmdbEpisodes = state.hasData() ? *state.valueOrNull() : TmdbSeasonEpisodes();
        refresh();
    });
    m_seasonProvider->ensureBuilt();
    // As with the TMDB detail, data already held is taken at once. The callers run refresh()
    // afterwards, which puts it into the rows.
    if (m_seasonProvider->peek().hasData())
        m_tmdbEpisodes = *m_seasonProvider->peek().valueOrNull();
}

// Recomputes the page from the providers' present values, so it can run after any change and as
// often as needed. The order inside matters: the merged detail comes before the texts, the queue
// before the plan, and contentChanged last, when the fields agree with each other.
void SeriesDetailViewModel::refresh() {
    const AsyncValue<std::optional<SeriesDetail>> *state = m_detailProvider ? &m_detailProvider->peek() : nullptr;
    // Loading shows only while no detail is held. A rebuild that still has its old detail falls
    // through to "ready", so the page does not blink away.
    if (!state || (state->isLoading() && !m_detail)) {
        m_status = QStringLiteral("loading");
    } else if (state->hasError()) {
        m_status = QStringLiteral("error");
        m_errorText = morvet::tr(QStringLiteral("common.error")) + QStringLiteral(": ") + state->errorMessage();
    } else if (!m_detail) {
        m_status = QStringLiteral("missing");
        m_errorText = morvet::tr(QStringLiteral("series.notFound"));
    } else {
        m_status = QStringLiteral("ready");
    }
    // Without a detail there is nothing to derive, but the new status and error text must still be
    // announced.
    if (!m_detail || m_item.isNull()) {
        Q_EMIT contentChanged();
        return;
    }

    // An override stored for this item makes the merge prefer TMDB. A null pointer, while the
    // overrides are not there yet, counts as no override.
    const TmdbMatches *matches = tmdbOverridesProvider().peek().valueOrNull();
    const bool preferTmdb = matches && matches->contains(itemId());
    m_merged = mergeWithTmdb(m_detail->detail, m_tmdb, preferTmdb);
    m_picture = detailPicture(m_merged, m_item, false, {});

    const FavoriteSet *favourites = favoritesProvider().peek().valueOrNull();
    m_favourite = favourites && favourites->contains(itemId());
    const QHash<QString, RatingEntry> *ratings = userRatingsProvider().peek().valueOrNull();
    m_rating = ratings && ratings->contains(itemId()) ? std::optional<RatingEntry>(ratings->value(itemId()))
                                                     : std::nullopt;
    // m_plan holds indexes into m_queue, so the two are always renewed together.
    m_queue = seriesQueueList(*m_detail);
    const QList<HistoryEntry> *history = historyProvider().peek().valueOrNull();
    m_plan = seriesPlayPlan(m_queue, history ? *history : QList<HistoryEntry>(), m_item.sourceId());

    // Settled first, because the heading year and the original title below are both worked out
    // against it.
    m_title = displayTitle();
    std::optional<int> year = m_item.year();
    if (!year)
        year = yearFromDate(m_merged.releaseDate);
    m_yearText = headingYear(m_title, year);
    const QString original = m_tmdb ? m_tmdb->originalTitle.trimmed() : QString();
    // Shown only when it differs from the heading by more than case: "DARK" is left out beside
    // "Dark".
    m_originalTitle = !original.isEmpty() && original.toLower() != m_title.toLower() ? original : QString();
    // The merged rating wins and the item's own is the fallback; with neither, the text stays
    // empty.
    const std::optional<double> rating = m_merged.rating ? m_merged.rating : m_item.rating();
    m_ratingText = rating ? oneDecimal(*rating) : QString();
    m_userRatingText = m_rating ? oneDecimal(m_rating->score) : QString();
    m_plot = !m_merged.plot.isEmpty() ? m_merged.plot : m_item.plot();
    m_releaseLine.clear();
    if (!m_merged.releaseDate.isEmpty()) {
        // A date from which no year can be read is shown as it stands.
        const std::optional<int> released = yearFromDate(m_merged.releaseDate);
        m_releaseLine = morvet::tr(QStringLiteral("detail.releaseYear")) + QStringLiteral(": ") +
                        (released ? QString::number(*released) : m_merged.releaseDate);
    }
    m_countryLine = !m_merged.country.isEmpty()
                        ? morvet::tr(QStringLiteral("detail.country")) + QStringLiteral(": ") + m_merged.country
                        : QString();

    for (DetailTagModel *tags : {m_genres, m_cast, m_directors, m_category})
        tags->setItemId(itemId());
    m_genres->setTags(m_merged.genres);
    m_cast->setTags(m_merged.cast);
    m_directors->setTags(m_merged.directors);
    m_category->setTags(m_item.categoryName().isEmpty() ? QStringList() : QStringList{m_item.categoryName()});
    m_trailers->setVideos(m_tmdb ? m_tmdb->trailers : QList<TmdbVideo>());
    m_reviews->setReviews(m_tmdb ? m_tmdb->reviews : QList<TmdbReview>());

    const int season = currentSeason();
    QList<SeriesEpisodeModel::Row> rows;
    // Walks the whole queue and skips other seasons, so that i stays the queue index each row
    // needs for playing.
    for (qsizetype i = 0; i < m_queue.size(); ++i) {
        const SeriesEpisode &episode = m_queue.at(i);
        if (episode.season != season)
            continue;
        // Matched by episode number within the loaded season. An episode that TMDB does not list
        // still gets its row from the panel's data.
        const auto tmdb = m_tmdbEpisodes.constFind(episode.episodeNumber);
        rows.append(episodeRow(episode,
                               tmdb != m_tmdbEpisodes.cend() ? std::optional<TmdbEpisode>(*tmdb) : std::nullopt,
                               m_item, int(i)));
    }
    m_episodes->setRows(std::move(rows));
    Q_EMIT contentChanged();
}

// Next names the episode to come and Resume the one watched last, which in that case is also the
// plan's index.
QString SeriesDetailViewModel::playLabel() const {
    switch (m_plan.kind) {
    case SeriesPlayPlan::Kind::Next:
        return morvet::tr(QStringLiteral("series.next")) + QStringLiteral(" \u2022 ") + episodeLabel(m_queue.at(m_plan.index));
    case SeriesPlayPlan::Kind::Resume:
        return morvet::tr(QStringLiteral("common.resume")) + QStringLiteral(" \u2022 ") +
               episodeLabel(m_queue.at(m_plan.lastWatched));
    case SeriesPlayPlan::Kind::First:
        break;
    }
    return morvet::tr(QStringLiteral("series.playFirst"));
}

QString SeriesDetailViewModel::rateLabel() const {
    if (m_rating)
        return morvet::tr(QStringLiteral("detail.yourRating")) + QStringLiteral(": ") + oneDecimal(m_rating->score);
    return morvet::tr(QStringLiteral("detail.rate"));
}

QStringList SeriesDetailViewModel::seasonLabels() const {
    QStringList labels;
    for (int season : m_seasons)
        labels.append(morvet::tr(QStringLiteral("series.season")) + QLatin1Char(' ') + QString::number(season));
    return labels;
}

// Gives -1 when the current season is not in the list, as when there are no seasons.
int SeriesDetailViewModel::seasonIndex() const { return int(m_seasons.indexOf(currentSeason())); }

// Choosing the season already shown is ignored, which spares a new TMDB request and a model reset
// that would rebuild the rows.
void SeriesDetailViewModel::selectSeason(int index) {
    if (index < 0 || index >= m_seasons.size() || m_seasons.at(index) == currentSeason())
        return;
    m_selectedSeason = m_seasons.at(index);
    // Before refresh(), which builds the rows from the TMDB episodes that this call renews.
    followSeason();
    refresh();
}

// A blank TMDB title counts as none, and the heading is then made from the panel's name.
QString SeriesDetailViewModel::displayTitle() const {
    return m_tmdb && hasText(m_tmdb->title) ? m_tmdb->title : headingTitle(m_item.name());
}

// Hands over the whole queue with the position in it, so index must belong to the present m_queue.
// The series name is the panel's, not the heading from displayTitle(), and the cover falls back to
// the item's logo.
PlayerSeries SeriesDetailViewModel::seriesAt(int index) const {
    PlayerSeries series;
    series.seriesStreamId = m_item.streamId();
    series.sourceId = m_item.sourceId();
    series.seriesName = m_item.name();
    const QString cover = !m_merged.coverUrl.isEmpty() ? m_merged.coverUrl : m_item.logoUrl();
    if (!cover.isEmpty())
        series.seriesCover = cover;
    series.episodes = m_queue;
    series.index = index;
    return series;
}

// Uses the router given to the page and the application's own when none was set; an empty location
// does nothing.
void SeriesDetailViewModel::push(const QString &location, const QVariant &extra) {
    if (location.isEmpty())
        return;
    Router &router = m_router ? *m_router : appRouter();
    router.pushLocationOnce(location, extra);
}

// The single way into the player for play(), startOver() and playEpisode(). The range check also
// covers an empty queue.
void SeriesDetailViewModel::playAt(int index, qint64 startMs, const QString &name) {
    if (index < 0 || index >= m_queue.size())
        return;
    const SeriesEpisode &episode = m_queue.at(index);
    MediaItem::Fields fields;
    // This must be the same content id that seriesPlayPlan() and playEpisode() look up in the
    // history, or the episode's stored position would not be found.
    fields.id = episodeContentId(m_item.sourceId(), episode);
    fields.sourceId = m_item.sourceId();
    fields.streamId = episode.id;
    fields.name = name;
    fields.streamUrl = episode.streamUrl;
    fields.kind = MediaKind::Movie;
    openPlayer(m_router ? *m_router : appRouter(),
               {.item = MediaItem(std::move(fields)), .startMs = startMs, .series = seriesAt(index)});
}

void SeriesDetailViewModel::play() {
    // Checked here although playAt() checks too: the label argument reads the queue before
    // playAt() is entered.
    if (m_queue.isEmpty())
        return;
    playAt(m_plan.index, m_plan.startMs,
           m_item.name() + QStringLiteral(" \u2022 ") + episodeLabel(m_queue.at(m_plan.index)));
}

void SeriesDetailViewModel::startOver() {
    if (!canStartOver())
        return;
    playAt(0, 0, m_item.name() + QStringLiteral(" \u2022 ") + episodeLabel(m_queue.first()));
}

// Opens the chosen episode at its own stored position, or from the start without a history entry.
// The 0.95 rule of seriesPlayPlan() does not apply: an episode left at 0.96 opens there and not at
// the next one.
QCoro::Task<> SeriesDetailViewModel::playEpisode(int queueIndex) {
    if (queueIndex < 0 || queueIndex >= m_queue.size())
        co_return;
    // The coroutine runs detached, so the page can be destroyed while the history is read. The
    // token tells, and the episode is copied because refresh() may replace m_queue in the
    // meantime.
    const std::weak_ptr<const bool> living = m_alive;
    const SeriesEpisode episode = m_queue.at(queueIndex);
    const QString sourceId = m_item.sourceId();
    const QString contentId = episodeContentId(sourceId, episode);
    auto reading = historyProvider().getEntry(sourceId, contentId);
    const std::optional<HistoryEntry> entry = co_await reading;
    // No member may be touched before this check, since this may be gone.
    if (living.expired())
        co_return; // the page went meanwhile
    // The queue may have been rebuilt; find the episode again.
    const int at = int(m_queue.indexOf(episode));
    const QString title = episodeOwnTitle(m_item.name(), episode);
    playAt(at < 0 ? 0 : at, entry ? wholeMs(entry->position) : 0,
           m_item.name() + QStringLiteral(" \u2022 ") + episodeLabel(episode) +
               (title.isEmpty() ? QString() : QLatin1Char(' ') + title));
}

// m_favourite is not set here; refresh() reads it again when favoritesProvider() announces its
// change.
void SeriesDetailViewModel::toggleFavourite() {
    if (!m_item.isNull())
        runSaving(QStringLiteral("favourite"), favoritesProvider().toggle(m_item.sourceId(), itemId()));
}

void SeriesDetailViewModel::openSimilar(int index) {
    // Checked against the list as it is now, because takeSimilar() can replace or empty it at any
    // provider change.
    const MediaItemList &items = m_similar->items();
    if (index < 0 || index >= items.size())
        return;
    push(detailLocation(items.at(index)));
}

void SeriesDetailViewModel::back() {
    Router &router = m_router ? *m_router : appRouter();
    router.pop();
}

// -1.0 stands for "not rated yet", which keeps it apart from a real score of 0.
void SeriesDetailViewModel::rate() {
    if (!m_item.isNull())
        Q_EMIT rateSheetRequested(itemId(), displayTitle(), m_rating ? m_rating->score : -1.0, m_item.sourceId());
}

void SeriesDetailViewModel::addToList() {
    if (!m_item.isNull())
        Q_EMIT addToWatchlistRequested(itemId(), displayTitle(), m_item.sourceId());
}

// Passes the panel's name and not displayTitle(), which may come from the very TMDB match the user
// wants to replace.
void SeriesDetailViewModel::wrongMatch() {
    if (!m_item.isNull())
        Q_EMIT tmdbPickerRequested(itemId(), m_item.name(), false, m_item.sourceId());
}

} // namespace morvet
