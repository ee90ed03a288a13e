/*
 * Keeps the information panel's properties in step with what plays, along one of two paths chosen
 * by setItem(). A live channel is filled by refreshGuide() from the guide, driven by guide changes
 * and a minute ticker. Any other title is filled by refreshVod() from the detail provider, with a
 * TMDB lookup started once the catalogue item is known. Both paths share m_item and are kept apart
 * by m_live, which their handlers check first. After stop() the model takes no further items.
 */
#include "features/player/panels/info_panel_model.h"

#include "core/utils/redact.h"
#include "features/player/panels/player_panel_texts.h"
#include "features/player/screen/live_guide.h"
#include "features/player/screen/seek_bar_model.h"
#include "features/tmdb/title_cleaning.h"
#include "features/tmdb/tmdb_lookup_args.h"
#include "features/tmdb/tmdb_merge.h"
#include "shared/detail_format.h"
#include "shared/detail_tag_model.h"

namespace morvet {

// --- the day's programmes ----------------------------------------------------

void UpcomingProgrammesModel::setProgrammes(const QList<EpgProgram> &programmes) {
    // The guide is read again each minute, mostly with the same result; skipping the reset then
    // spares the view from rebuilding its rows.
    if (programmes == m_programmes)
        return;
    beginResetModel();
    m_programmes = programmes;
    endResetModel();
}

int UpcomingProgrammesModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_programmes.size());
}

QVariant UpcomingProgrammesModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_programmes.size())
        return {};
    const EpgProgram &p = m_programmes.at(index.row());
    switch (role) {
    case StartRole:
        return clockTimeText(p.startMs());
    case TitleRole:
        return p.title();
    case DescriptionRole:
        return p.description().isNull() ? QString(QLatin1String("")) : p.description();
    default:
        return {};
    }
}

QHash<int, QByteArray> UpcomingProgrammesModel::roleNames() const {
    return {{StartRole, "start"}, {TitleRole, "title"}, {DescriptionRole, "description"}};
}

// --- the panel -----------------------------------------------------------------

InfoPanelModel::InfoPanelModel(LiveGuide &guide, Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_guide(&guide), m_scheduler(scheduler),
      m_genres(new DetailTagModel(QStringLiteral("genre"), this)),
      m_cast(new DetailTagModel(QStringLiteral("cast"), this)),
      m_directors(new DetailTagModel(QStringLiteral("dir"), this)), m_upcoming(new UpcomingProgrammesModel(this)) {
    for (DetailTagModel *tags : {m_genres, m_cast, m_directors})
        connect(tags, &DetailTagModel::openRequested, this, &InfoPanelModel::openRequested);
    // Guide changes matter only while a live channel shows; the handler would otherwise fill
    // programme data for a movie or series.
    connect(&guide, &LiveGuide::changed, this, [this] {
        if (m_live && !m_stopped)
            refreshGuide();
    });
    // A changed set of TMDB overrides can turn the merge preference for the title shown, so the
    // content is worked out again without a new request.
    connect(&tmdbOverridesProvider(), &ProviderBase::changed, this, [this] {
        if (!m_live && !m_stopped)
            refreshVod();
    });
}

InfoPanelModel::~InfoPanelModel() = default;

// The queue wins over the item: episodes of one series give equal arguments, and setItem() can
// then keep the provider it has.
InfoDetailArgs InfoPanelModel::detailArgs(const MediaItem &item, const std::optional<SeriesQueue> &queue) {
    if (queue)
        return {queue->sourceId, queue->seriesStreamId, MediaKind::Series};
    return {item.sourceId(), item.streamId(), item.kind()};
}

void InfoPanelModel::setItem(const MediaItem &item, const std::optional<SeriesQueue> &queue) {
    if (m_stopped)
        return;
    m_item = item;
    m_queue = queue;
    // A live item that comes with a queue takes the movie and series path.
    const bool live = item.kind() == MediaKind::Live && !queue;
    const bool wasLive = m_live;
    m_live = live;
    if (live) {
        // With the arguments forgotten, a return to the same title after this channel counts as
        // new and gets its provider again.
        m_args.reset();
        m_detail.reset();
        m_tmdb.reset();
        m_tmdbArgs.reset();
        m_nowMs = m_scheduler.clock().nowMs();
        refreshGuide();
        startMinuteTicker();
        Q_EMIT contentChanged();
        return;
    }
    // Leaving a live channel has to stop the ticker, which would otherwise go on calling
    // refreshGuide() with the new item, and empties the programmes of the old one.
    if (wasLive) {
        m_ticker.cancel();
        m_now.reset();
        m_dayCount = 0;
        m_upcoming->setProgrammes({});
        Q_EMIT guideChanged();
    }
    const InfoDetailArgs args = detailArgs(item, queue);
    // Equal arguments keep the provider and its loaded data. The refresh at the end still runs,
    // because the queue may now point at another episode.
    if (!m_args || !(*m_args == args)) {
        if (m_detail)
            disconnect(m_detail.get(), nullptr, this, nullptr);
        m_args = args;
        m_detail = infoDetailProvider(args);
        // Connected before ensureBuilt(), so a change announced during the build is not missed.
        connect(m_detail.get(), &ProviderBase::changed, this, &InfoPanelModel::refreshVod);
        tmdbOverridesProvider().ensureBuilt();
        m_detail->ensureBuilt();
    }
    refreshVod();
}

// This is final: m_stopped makes setItem() and the guide and override handlers return early. The
// providers are disconnected before their pointers are dropped, since another holder may keep them
// alive and changing.
void InfoPanelModel::stop() {
    m_stopped = true;
    m_ticker.cancel();
    if (m_detail)
        disconnect(m_detail.get(), nullptr, this, nullptr);
    if (m_tmdb)
        disconnect(m_tmdb.get(), nullptr, this, nullptr);
    m_detail.reset();
    m_tmdb.reset();
}

// Called on every full refresh, so equal arguments must return early; otherwise each change of the
// lookup would start it over.
void InfoPanelModel::followTmdb(const MediaItem &item) {
    const TmdbLookupArgs args = TmdbLookupArgs::fromItem(item);
    if (m_tmdbArgs && *m_tmdbArgs == args)
        return;
    if (m_tmdb)
        disconnect(m_tmdb.get(), nullptr, this, nullptr);
    m_tmdbArgs = args;
    m_tmdb = tmdbDetailProvider(args);
    connect(m_tmdb.get(), &ProviderBase::changed, this, &InfoPanelModel::refreshVod);
    m_tmdb->ensureBuilt();
}

void InfoPanelModel::refreshVod() {
    // A lookup started below may announce itself at once; this pass reads
    // its state anyway.
    if (m_live || !m_detail || m_refreshing)
        return;
    // Guards against re-entry: a change signalled from within followTmdb() would run this method
    // again in the middle of its own pass.
    m_refreshing = true;
    const AsyncValue<std::optional<InfoDetail>> &state = m_detail->peek();
    QStringList genres, cast, directors;

    // Everything a state shows is worked out afresh; the episode box comes
    // from the queue whatever the detail's state.
    m_title.clear();
    m_yearText.clear();
    m_originalTitle.clear();
    m_backdrop.clear();
    m_ratingText.clear();
    m_runtimeText.clear();
    m_country.clear();
    m_category.clear();
    m_episodeHeading.clear();
    m_episodePlot.clear();
    m_plot.clear();
    m_errorText.clear();

    // The error is tested first, so a state that carries both an error and an earlier value shows
    // as failed.
    if (state.hasError()) {
        m_state = Failed;
        m_errorText = redact(state.errorMessage());
    } else if (!state.hasValue()) {
        m_state = Loading;
    } else if (!state.valueOrNull()->has_value()) {
        // The provider answered, but the catalogue has no such item; the played item itself
        // supplies name and plot.
        m_state = Basic;
        m_title = headingTitle(m_item.name());
        m_plot = m_item.plot();
    } else {
        m_state = Full;
        const InfoDetail &info = **state.valueOrNull();
        const MediaItem &item = info.item;
        followTmdb(item);
        // Two layers of absence are folded into one: a null pointer while the lookup has no value,
        // and an empty optional when it finished without a match.
        const std::optional<TmdbDetail> *found = m_tmdb ? m_tmdb->peek().valueOrNull() : nullptr;
        const std::optional<TmdbDetail> tmdb = found ? *found : std::nullopt;
        const TmdbMatches *matches = tmdbOverridesProvider().peek().valueOrNull();
        const bool preferTmdb = matches && matches->contains(item.id());
        std::optional<MediaDetail> merged;
        // One side is enough for a merge: without a panel detail an empty one stands in, so TMDB
        // data alone still shows. With neither, the catalogue item's own fields are used below.
        if (info.detail || tmdb)
            merged = mergeWithTmdb(info.detail.value_or(MediaDetail()), tmdb, preferTmdb);

        // The cover serves only as the last choice for the backdrop, after the merged backdrop and
        // the item's own.
        const QString cover = merged && hasText(merged->coverUrl) ? merged->coverUrl : item.logoUrl();
        if (merged && hasText(merged->backdropUrl))
            m_backdrop = merged->backdropUrl;
        else if (hasText(item.backdropUrl()))
            m_backdrop = item.backdropUrl();
        else if (hasText(cover))
            m_backdrop = cover;

        // A rating of zero or less leaves the text empty, which also drops the separator before
        // the running time.
        const std::optional<double> rating = merged && merged->rating ? merged->rating : item.rating();
        if (rating && *rating > 0)
            m_ratingText = oneDecimal(*rating);
        m_plot = merged && hasText(merged->plot) ? merged->plot : item.plot();
        if (merged && hasText(merged->country))
            m_country = merged->country;
        if (const std::optional<QString> runtime = formatHm(merged ? merged->runtimeSeconds : std::nullopt))
            m_runtimeText = *runtime;
        if (tmdb && hasText(tmdb->title))
            m_title = tmdb->title.trimmed();
        else if (m_queue)
            m_title = headingTitle(m_queue->seriesName);
        else
            m_title = headingTitle(item.name());
        // The year and the original title are both judged against m_title, so the title must be
        // settled before them.
        m_yearText = headingYear(m_title, infoYear(item.year(), merged ? merged->releaseDate : QString()));
        if (tmdb) {
            if (const std::optional<QString> original = shownOriginalTitle(tmdb->originalTitle, m_title))
                m_originalTitle = *original;
        }
        m_category = item.categoryName();
        if (merged) {
            genres = merged->genres;
            cast = merged->cast;
            directors = merged->directors;
        }
    }
    // The index is checked before current() is taken; without a queue, or outside the full state,
    // both episode texts stay empty.
    if (m_state == Full && m_queue && m_queue->isValidIndex(m_queue->index)) {
        const SeriesEpisode &episode = m_queue->current();
        m_episodeHeading = morvet::episodeHeading(m_queue->seriesName, episode);
        m_episodePlot = episode.plot;
    }
    // Set in every state, so the chips of an earlier title vanish while the next one loads or
    // fails.
    m_genres->setTags(genres);
    m_cast->setTags(cast);
    m_directors->setTags(directors);
    // Released before the signal, so a handler that leads to another refresh is not turned away.
    m_refreshing = false;
    Q_EMIT contentChanged();
}

// --- the live content ---------------------------------------------------------------

void InfoPanelModel::startMinuteTicker() {
    // The first wait ends on the clock's next full minute: at 90 000 ms it is 30 000 ms, and
    // exactly on a minute it is a whole 60 000. The periodic timer then takes over in the same
    // handle, so cancelling m_ticker stops whichever of the two is pending.
    const qint64 toNextMinute = 60'000 - (m_nowMs % 60'000);
    m_ticker = m_scheduler.singleShot(toNextMinute, [this] {
        m_nowMs = m_scheduler.clock().nowMs();
        refreshGuide();
        m_ticker = m_scheduler.periodic(60'000, [this] {
            m_nowMs = m_scheduler.clock().nowMs();
            refreshGuide();
        });
    });
}

void InfoPanelModel::refreshGuide() {
    if (!m_guide)
        return;
    // Channels without a guide id are looked up by their stream id.
    const QString key = m_item.epgChannelId().isEmpty() ? m_item.streamId() : m_item.epgChannelId();
    m_guideLoading = m_guide->loading();
    m_now = m_guide->nowPlaying(m_item.sourceId(), key, m_nowMs);
    m_dayEndMs = dayListEndMs(m_nowMs);
    const QList<EpgProgram> day = m_guide->rangeFor(m_item.sourceId(), key, m_nowMs, m_dayEndMs);
    // Counts everything in the range, not just the rows kept below; showUpcoming() needs more than
    // one.
    m_dayCount = day.size();
    QList<EpgProgram> upcoming;
    for (const EpgProgram &p : day) {
        if (upcoming.size() == kUpcomingRows)
            break;
        // Only programmes that start strictly after now qualify, which leaves out the one on air;
        // the list stops at kUpcomingRows.
        if (p.startMs() > m_nowMs)
            upcoming.append(p);
    }
    m_upcoming->setProgrammes(upcoming);
    Q_EMIT guideChanged();
}

QString InfoPanelModel::nowTimes() const {
    if (!m_now)
        return {};
    return clockTimeText(m_now->startMs()) + QStringLiteral(" \u2013 ") + clockTimeText(m_now->stopMs());
}

QString InfoPanelModel::nowLeftKey() const {
    if (!m_now)
        return {};
    // With 59 999 ms left the whole minutes come to 0 and the "ending now" key is used; from 60
    // 000 ms on, the key that takes a minute count.
    return minutesLeft(m_nowMs, m_now->stopMs()) < 1 ? QStringLiteral("live.endingNow")
                                                     : QStringLiteral("live.remainingM");
}

int InfoPanelModel::nowLeftMinutes() const { return m_now ? int(minutesLeft(m_nowMs, m_now->stopMs())) : 0; }

} // namespace morvet
