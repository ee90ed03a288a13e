/*
 * Works through the library movies that have no cached detail, with one panel request at a time.
 * trigger() admits a single run, and run() gathers items, cached details and sources, then
 * fetches, stores and indexes movie by movie. The controller may be destroyed during any wait, so
 * a weak reference to m_alive is checked after each one before members are used again.
 */
#include "features/recommendations/detail_backfill_controller.h"

#include "core/network/http_client.h"
#include "core/state/scheduler.h"
#include "core/utils/app_error.h"
#include "features/recommendations/related_service.h"
#include "features/sources/source_repository.h"
#include "features/sources/sources_notifier.h"
#include "features/sources/xtream_api.h"

#include <QHash>
#include <QSet>

namespace morvet {

namespace {

// Other failures, such as a status of 500, skip just the one movie, and later movies of that
// source are still asked for.
bool refusesAccount(const std::exception &error) {
    if (dynamic_cast<const PanelAuthError *>(&error))
        return true;
    if (const auto *http = dynamic_cast<const HttpError *>(&error))
        return http->statusCode() == 401 || http->statusCode() == 403;
    return false;
}

} // namespace

DetailBackfillController::DetailBackfillController(Inputs inputs, QObject *parent)
    : QObject(parent), m_in(std::move(inputs)) {}

DetailBackfillController::~DetailBackfillController() = default;

void DetailBackfillController::raise() {
    ++m_counter;
    Q_EMIT counterChanged();
    if (m_in.invalidateDetails)
        m_in.invalidateDetails();
}

// The fallback serves only while the notifier has no value; a current list that is empty means the
// source is gone and gives null.
IptvSourcePtr DetailBackfillController::currentSource(const QString &id, const QList<IptvSourcePtr> &fallback) {
    const QList<IptvSourcePtr> *now = m_in.sources.state().valueOrNull();
    for (const IptvSourcePtr &source : now ? *now : fallback) {
        if (source->id() == id)
            return source;
    }
    return nullptr;
}

QCoro::Task<> DetailBackfillController::trigger() {
    if (m_running)
        co_return;
    m_running = true;
    const std::weak_ptr<const bool> living = m_alive;
    try {
        auto running = run();
        co_await running;
    } catch (...) {
        if (!living.expired())
            m_running = false;
        throw;
    }
    if (!living.expired())
        m_running = false;
}

QCoro::Task<> DetailBackfillController::run() {
    const std::weak_ptr<const bool> living = m_alive;
    // Throwing leaves run() at once; trigger() then finds the reference expired, leaves m_running
    // alone and passes the error on.
    const auto ensureAlive = [&living] {
        if (living.expired())
            throw AppError(QStringLiteral("The detail backfill was closed"));
    };
    SourceRepository &repository = m_in.repository;
    auto readingItems = m_in.libraryItems();
    const MediaItemList items = co_await readingItems;
    ensureAlive();
    auto readingDetails = repository.allDetailsById();
    const QHash<QString, MediaDetail> cached = co_await readingDetails;
    ensureAlive();
    auto readingSources = m_in.sources.future();
    const QList<IptvSourcePtr> sources = co_await readingSources;
    ensureAlive();

    MediaItemList work;
    for (const MediaItem &item : items) {
        if (item.kind() == MediaKind::Movie && !cached.contains(item.id()))
            work.append(item);
    }

    RelatedService &related = m_in.related;
    int stored = 0;
    QSet<QString> refused;
    for (const MediaItem &item : work) {
        if (refused.contains(item.sourceId()))
            continue;
        IptvSourcePtr source = currentSource(item.sourceId(), sources);
        if (!source)
            continue; // removed meanwhile
        std::optional<MediaDetail> detail;
        try {
            auto fetching = repository.fetchMovieDetail(source, item);
            detail = co_await fetching;
        } catch (const std::exception &error) {
            if (refusesAccount(error))
                refused.insert(item.sourceId());
        }
        ensureAlive();
        // The source may have gone while the panel answered: nothing is
        // stored for it then.
        if (!detail || !currentSource(item.sourceId(), sources))
            continue;
        try {
            auto storing = repository.putDetail(item, *detail);
            co_await storing;
        } catch (const std::exception &) {
            // A detail that could not be stored is neither indexed nor counted, and the run goes
            // on with the next movie.
            ensureAlive();
            continue;
        }
        ensureAlive();
        // While the index is not ready the detail is only stored, and still counts towards the
        // batch.
        if (related.ready()) {
            try {
                related.addDetail(item, *detail);
            } catch (const std::exception &) {
                continue;
            }
        }
        ++stored;
        if (stored % kBatch == 0) {
            raise();
            auto pause = m_in.scheduler.sleep(kPauseMs);
            co_await pause;
            ensureAlive();
        }
    }
    // Covers the last, partly filled batch: 30 stored details raise the counter at 12, at 24 and
    // here.
    if (stored > 0)
        raise();
}

} // namespace morvet
