/*
 * Feeds the home page from eight data providers. A change in one queues a rebuild on this object's
 * thread, which settles the loading and welcome states itself or copies what the providers hold
 * and hands it to a worker. The worker strips adult titles, draws the hero and builds the rows,
 * and the result comes back to apply(), which publishes it unless a newer build has started. The
 * filtered lists and the hero survive from build to build, so an unrelated change neither filters
 * the catalogue again nor swaps the hero.
 */
#include "features/home/home_view_model.h"

#include "core/config/app_config.h"
#include "core/router/router.h"
#include "core/state/scheduler.h"
#include "features/epg/epg_notifier.h"
#include "features/epg/epg_providers.h"
#include "features/home/series_episodes_cache.h"
#include "features/library/adult_content.h"
#include "features/library/favorites_notifier.h"
#include "features/library/history_notifier.h"
#include "features/recommendations/recommendation_providers.h"
#include "features/sources/source_providers.h"
#include "shared/detail_location.h"
#include "shared/player_location.h"

#include <QRandomGenerator>
#include <QtConcurrent>

namespace morvet {

namespace {

// A catalogue list and its copy without adult titles, kept while the
// provider hands over the same list object.
struct SafeList {
    // Holding this reference keeps the list's shared data alive, so comparing it with the
    // provider's current list is a dependable test for "unchanged".
    MediaItemList source;
    MediaItemList safe;
    quint32 salt = 0; // the random number of the top-rated row's seed
    bool made = false;
};

// The list kept, or a new entry to be made on the worker.
SafeList refresh(const SafeList &kept, const MediaItemList &now) {
    // Reuse keeps the salt as well as the filtered list: a change in the history alone must not
    // reorder the top-rated rows.
    if (kept.made && kept.source.isSharedWith(now))
        return kept;
    SafeList next;
    next.source = now;
    // From 0 to 2^30 - 1. Drawn here and not on the worker, so the build itself depends only on
    // its inputs.
    next.salt = QRandomGenerator::global()->bounded(quint32(1) << 30);
    return next;
}

template <class T>
const T *valueOf(AsyncProvider<T> &provider) {
    return provider.state().valueOrNull();
}

// Nothing to show yet and nothing failed.
template <class T>
bool stillLoading(AsyncProvider<T> &provider) {
    const AsyncValue<T> &state = provider.state();
    return !state.hasValue() && !state.hasError();
}

} // namespace

// Read by rebuild() and replaced only in apply(), so a build that is dropped leaves it as it was.
struct HomeViewModel::Kept {
    SafeList movies;
    SafeList series;
    SafeList live;
};

// Goes out to the worker with the generation and the three lists set, and returns with the rest
// filled in.
struct HomeViewModel::Result {
    quint64 generation = 0;
    SafeList movies;
    SafeList series;
    SafeList live;
    // Left unset when no hero was asked for or none qualified.
    std::optional<MediaItemList> hero; // chosen in this build
    QList<home::Row> rows;
    std::optional<EpgSnapshot> guide;
    qint64 nowMs = 0;
};

HomeViewModel::Inputs HomeViewModel::appInputs() {
    Inputs in;
    in.sources = &sourcesProvider();
    in.movies = libraryItemsProvider(LibraryItemsArgs{MediaKind::Movie});
    in.series = libraryItemsProvider(LibraryItemsArgs{MediaKind::Series});
    in.live = libraryItemsProvider(LibraryItemsArgs{MediaKind::Live});
    in.history = &historyProvider();
    in.favourites = &favoritesProvider();
    in.recommendations = &personalizedRecommendationsProvider();
    in.guide = &epgProvider();
    in.episodes = &seriesEpisodesCache();
    return in;
}

HomeViewModel::HomeViewModel(QObject *parent) : HomeViewModel(appInputs(), parent) {}

// The rows model is made from m_in.episodes, so m_in has to be initialised before m_rows.
HomeViewModel::HomeViewModel(Inputs inputs, QObject *parent)
    : QObject(parent), m_in(std::move(inputs)), m_kept(std::make_unique<Kept>()),
      m_rows(std::make_unique<HomeRowsModel>(*m_in.episodes, [] { return appClock().nowLocal(); })) {
    // A visit of the page asks the panels again for the episodes the
    // last visit saw (shown meanwhile), so new ones appear.
    m_in.episodes->markStale();
    connect(m_rows.get(), &HomeRowsModel::filled, this, &HomeViewModel::rowsFilled);
    for (ProviderBase *provider : std::initializer_list<ProviderBase *>{
             m_in.sources, m_in.movies.get(), m_in.series.get(), m_in.live.get(), m_in.history, m_in.favourites,
             m_in.recommendations, m_in.guide}) {
        connect(provider, &ProviderBase::changed, this, &HomeViewModel::scheduleRebuild);
    }
    // Runs directly, not queued, so the loading or welcome state is already set when the
    // constructor returns.
    rebuild();
}

// Defined here because destroying m_kept needs the complete Kept type.
HomeViewModel::~HomeViewModel() = default;

QString HomeViewModel::state() const { return m_state; }

QString HomeViewModel::appName() const { return AppConfig::instance().appName; }

void HomeViewModel::setRouter(Router *router) {
    if (m_router == router)
        return;
    m_router = router;
    m_rows->setRouter(router);
    Q_EMIT routerChanged();
}

// Folds a burst of provider changes into one build: if history and favourites both change in one
// turn, the second call finds m_pending set and returns.
void HomeViewModel::scheduleRebuild() {
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, &HomeViewModel::rebuild, Qt::QueuedConnection);
}

void HomeViewModel::rebuild() {
    // Cleared first, so a change arriving from now on queues another rebuild.
    m_pending = false;
    const auto setState = [this](const QString &state) {
        setNothingToShow(false);
        if (m_state == state)
            return;
        m_state = state;
        Q_EMIT stateChanged();
    };

    if (stillLoading(*m_in.sources))
        return setState(QStringLiteral("loading"));
    // Sources that failed without a value are no longer loading and give null here, so they lead
    // to the welcome state too.
    const QList<IptvSourcePtr> *sourceList = valueOf(*m_in.sources);
    if (!sourceList || sourceList->isEmpty())
        return setState(QStringLiteral("welcome"));

    const MediaItemList *movies = valueOf(*m_in.movies);
    const MediaItemList *series = valueOf(*m_in.series);
    const MediaItemList *live = valueOf(*m_in.live);
    const bool allEmpty = (!movies || movies->isEmpty()) && (!series || series->isEmpty()) && (!live || live->isEmpty());
    // One list with items is enough to go on: movies show while series still load. With all three
    // empty, the build waits until none is loading.
    if (allEmpty && (stillLoading(*m_in.movies) || stillLoading(*m_in.series) || stillLoading(*m_in.live)))
        return setState(QStringLiteral("loading"));

    home::Inputs in;
    in.movies = movies ? *movies : MediaItemList();
    in.series = series ? *series : MediaItemList();
    if (const QList<HistoryEntry> *history = valueOf(*m_in.history))
        in.history = *history;
    if (const FavoriteSet *favourites = valueOf(*m_in.favourites))
        in.favourites = *favourites;
    if (const QList<RecommendedItem> *recommended = valueOf(*m_in.recommendations)) {
        for (const RecommendedItem &r : *recommended) {
            // Counts kept items only: with 3 adult titles among the first 23 recommendations, the
            // loop still collects 20.
            if (in.recommendations.size() >= home::kRowLimit)
                break;
            if (!isAdult(r.item))
                in.recommendations.append(r.item);
        }
    }
    if (live && !live->isEmpty()) {
        if (const EpgSnapshot *guide = valueOf(*m_in.guide))
            in.guide = *guide;
    }
    in.now = appClock().nowLocal();

    Result job;
    // Outdates any build still running: if builds 1 and 2 overlap, the result of 1 no longer
    // matches 2 and apply() drops it.
    job.generation = ++m_generation;
    job.movies = refresh(m_kept->movies, in.movies);
    job.series = refresh(m_kept->series, in.series);
    job.live = refresh(m_kept->live, live ? *live : MediaItemList());
    // A seed is drawn for each build until a hero has been shown; after that the worker skips the
    // hero.
    const std::optional<quint32> heroSeed =
        m_heroChosen ? std::nullopt : std::optional<quint32>(QRandomGenerator::global()->generate());

    m_running = true;
    auto *watcher = new QFutureWatcher<Result>(this);
    // Connected before setFuture() so that a build finishing at once is not missed. The watcher is
    // a child of this object, so no result is delivered after its destruction.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        apply(watcher->result());
    });
    // The job captures values only, never this, so it can outlast the view model.
    watcher->setFuture(QtConcurrent::run([job = std::move(job), in = std::move(in), heroSeed]() mutable {
        for (SafeList *list : {&job.movies, &job.series, &job.live}) {
            // Lists taken over from the last build are already made; only changed ones are
            // filtered.
            if (!list->made) {
                list->safe = home::withoutAdult(list->source);
                list->made = true;
            }
        }
        in.safeMovies = job.movies.safe;
        in.safeSeries = job.series.safe;
        in.safeLive = job.live.safe;
        in.movieSalt = job.movies.salt;
        in.seriesSalt = job.series.salt;
        if (heroSeed) {
            MediaItemList hero = home::buildHero(in.safeMovies, in.safeSeries, *heroSeed);
            // An empty hero is not reported, so m_heroChosen stays false and the next build tries
            // again.
            if (!hero.isEmpty())
                job.hero = std::move(hero);
        }
        job.rows = home::buildRows(in);
        // Moved out only after buildRows() has read it; the rows model needs the same guide in
        // apply().
        job.guide = std::move(in.guide);
        job.nowMs = in.now.toMSecsSinceEpoch();
        // job is a capture, not a local variable, so a plain return would copy it.
        return std::move(job);
    }));
}

void HomeViewModel::apply(Result result) {
    if (result.generation != m_generation)
        return; // a newer rebuild runs; its result will come
    m_running = false;
    m_kept->movies = result.movies;
    m_kept->series = result.series;
    m_kept->live = result.live;
    const bool heroNow = result.hero && !m_heroChosen;
    if (heroNow) {
        m_heroChosen = true;
        m_hero.setItems(*result.hero);
    }
    // Has to follow setItems(), as a hero without rows still counts as something to show.
    setNothingToShow(result.rows.isEmpty() && m_hero.count() == 0);
    if (m_state != QLatin1String("rows")) {
        m_state = QStringLiteral("rows");
        Q_EMIT stateChanged();
    }
    // built() comes with the rows' filled(). The page makes the hero's pages
    // in this turn when they are new, and then the rows in the next one.
    if (!heroNow) {
        m_rows->setRows(result.rows, result.guide ? &*result.guide : nullptr, result.nowMs);
        return;
    }
    m_rowsTimer = appScheduler().singleShot(0, [this, result = std::move(result)] {
        m_rowsTimer = TimerHandle();
        // Another rebuild may have started since apply() queued this; its own result then brings
        // the rows.
        if (result.generation == m_generation)
            m_rows->setRows(result.rows, result.guide ? &*result.guide : nullptr, result.nowMs);
    });
}

void HomeViewModel::rowsFilled() {
    ++m_builds;
    Q_EMIT built();
}

// Without a router set on this object, navigation goes through the application's.
Router &HomeViewModel::targetRouter() const { return m_router ? *m_router : appRouter(); }

void HomeViewModel::playHero(int index) {
    const MediaItem item = m_hero.itemAt(index);
    if (item.isNull())
        return;
    // A series has no single thing to play, so it opens its detail page through openItem().
    if (item.kind() == MediaKind::Series)
        return openItem(item);
    openPlayer(targetRouter(), {.item = item});
}

void HomeViewModel::openHeroDetails(int index) {
    const MediaItem item = m_hero.itemAt(index);
    if (!item.isNull())
        targetRouter().pushLocationOnce(detailLocation(item));
}

// Finds the row by its id, since positions can shift between builds when rows are hidden or
// rotated; an unknown id or an index out of range does nothing.
void HomeViewModel::openRowItem(const QString &rowId, int index) {
    const int row = m_rows->indexOf(rowId);
    if (row < 0)
        return;
    const MediaItemList &items = m_rows->rowAt(row).items;
    if (index < 0 || index >= items.size())
        return;
    openItem(items.at(index));
}

void HomeViewModel::openItem(const MediaItem &item) {
    if (item.kind() == MediaKind::Live) {
        openPlayer(targetRouter(), PlayerLocation::live(item));
        return;
    }
    targetRouter().pushLocationOnce(detailLocation(item));
}

void HomeViewModel::addSource() { targetRouter().go(QStringLiteral("/sources/add")); }

void HomeViewModel::openSources() { targetRouter().go(QStringLiteral("/sources")); }

void HomeViewModel::setNothingToShow(bool nothing) {
    if (m_nothingToShow == nothing)
        return;
    m_nothingToShow = nothing;
    Q_EMIT nothingToShowChanged();
}

} // namespace morvet
