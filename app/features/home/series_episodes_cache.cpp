/*
 * Keeps the latest episode list per series id and refills it through a queue of coroutines.
 * request() queues what is missing or stale, startNext() turns queue entries into fetchOne()
 * tasks, and a finished task calls startNext() again, so the queue drains itself. An id stays in
 * m_pending from queueing until its fetch ends, so a series is not fetched twice at once. The
 * containers and counters are changed without a lock, so calls belong on one thread.
 */
#include "features/home/series_episodes_cache.h"

#include "core/state/app_scope.h"
#include "core/utils/detached.h"
#include "core/utils/log.h"
#include "features/sources/series_detail.h"
#include "features/sources/source_loads.h"
#include "features/sources/source_providers.h"

#include <QPointer>

#include <exception>

namespace morvet {

namespace {

QCoro::Task<std::optional<QList<SeriesEpisode>>> fetchFromPanel(MediaItem series) {
    IptvSourcePtr source;
    if (const QList<IptvSourcePtr> *sources = sourcesProvider().peek().valueOrNull()) {
        for (const IptvSourcePtr &candidate : *sources) {
            if (candidate && candidate->id() == series.sourceId())
                source = candidate;
        }
    }
    if (!source)
        co_return std::nullopt;
    QCoro::Task<std::optional<SeriesDetail>> reading = sourceRepository().seriesDetail(source, series);
    const std::optional<SeriesDetail> detail = co_await reading;
    if (!detail)
        co_return std::nullopt;
    co_return detail->episodes;
}

} // namespace

SeriesEpisodesCache::SeriesEpisodesCache(QObject *parent)
    : SeriesEpisodesCache(&fetchFromPanel, &sourcesProvider().loads(), parent) {}

SeriesEpisodesCache::SeriesEpisodesCache(Fetch fetch, SourceLoads *loads, QObject *parent)
    : QObject(parent), m_fetch(std::move(fetch)) {
    if (!loads)
        return;
    // A source loaded again may bring new episodes (its series list can stay
    // the same: the episodes are only in each series' detail).
    connect(loads, &SourceLoads::changed, this, [this, loads](const QString &sourceId) {
        // An empty id is left out here because markStale() would read it as every series.
        if (!sourceId.isEmpty() && !loads->isLoading(sourceId) && !loads->failure(sourceId))
            markStale(sourceId);
    });
}

SeriesEpisodesCache::~SeriesEpisodesCache() = default;

// The pointer reaches into the hash, and a later insert may move the lists: use it at once or copy
// what it points to.
const QList<SeriesEpisode> *SeriesEpisodesCache::episodesOf(const QString &seriesId) const {
    const auto it = m_answers.constFind(seriesId);
    return it == m_answers.constEnd() ? nullptr : &*it;
}

void SeriesEpisodesCache::request(const MediaItemList &series) {
    for (const MediaItem &item : series) {
        if ((m_answers.contains(item.id()) && !m_stale.contains(item.id())) || m_pending.contains(item.id()))
            continue;
        m_pending.insert(item.id());
        m_sourceOf.insert(item.id(), item.sourceId());
        m_queue.append(item);
    }
    startNext();
}

void SeriesEpisodesCache::markStale(const QString &sourceId) {
    bool any = false;
    for (auto it = m_answers.cbegin(); it != m_answers.cend(); ++it) {
        if (sourceId.isEmpty() || m_sourceOf.value(it.key()) == sourceId) {
            m_stale.insert(it.key());
            any = true;
        }
    }
    // Announced after the loop, since a listener may call request() and so change m_answers, which
    // the loop iterates.
    if (any)
        Q_EMIT stale();
}

void SeriesEpisodesCache::startNext() {
    while (m_running < kMaxRequests && !m_queue.isEmpty()) {
        // Counted before the task starts: a fetch that ends without suspending re-enters
        // startNext() from inside this loop.
        ++m_running;
        ++m_fetches;
        runDetached(fetchOne(m_queue.takeFirst()));
    }
}

QCoro::Task<> SeriesEpisodesCache::fetchOne(MediaItem series) {
    QPointer<SeriesEpisodesCache> self(this);
    std::optional<QList<SeriesEpisode>> episodes;
    bool failed = false;
    try {
        QCoro::Task<std::optional<QList<SeriesEpisode>>> fetching = m_fetch(series);
        episodes = co_await fetching;
    } catch (const std::exception &error) {
        failed = true;
        log::app(QStringLiteral("new episodes of %1: %2").arg(series.id(), QString::fromUtf8(error.what())));
    }
    // The cache can be destroyed during the wait, so no member is touched before this check.
    if (!self)
        co_return;
    --m_running;
    m_pending.remove(series.id());
    // A failure leaves both the old answer and its stale mark, so a later request() queues the
    // series again. No detail is stored as an empty list, which counts as answered.
    if (!failed) {
        m_answers.insert(series.id(), episodes.value_or(QList<SeriesEpisode>()));
        m_stale.remove(series.id());
    }
    startNext();
    if (!failed)
        Q_EMIT arrived(series.id());
}

SeriesEpisodesCache &seriesEpisodesCache() {
    return AppScope::current().service<SeriesEpisodesCache>([] { return std::make_unique<SeriesEpisodesCache>(); });
}

} // namespace morvet
