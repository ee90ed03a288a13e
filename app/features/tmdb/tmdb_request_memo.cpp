/*
 * Merges equal detail lookups into one service call. Both public requests build a text key from
 * their arguments, wrap the service call in a closure and pass the two to one shared coroutine.
 * That coroutine checks the remembered misses, then joins a running flight, and otherwise makes
 * the call itself and publishes the result to those waiting. Only an empty result is remembered,
 * so a found detail is requested again next time.
 */
#include "features/tmdb/tmdb_request_memo.h"

#include "core/state/turn_queue.h"

#include <QFuture>

#include <QCoroFuture>

namespace morvet {

// Shared by the caller that runs the request and those waiting for it. The result must be stored
// before done is finished, because waiters read it as soon as they wake.
struct TmdbRequestMemo::Flight {
    Completion done;
    std::optional<TmdbDetail> result;
};

namespace {

const QChar kSeparator(0x1F);

// A separator follows each part, so an absent year keeps its place and the parts "a", "bc" give
// another key than "ab", "c".
QString keyOf(std::initializer_list<QString> parts) {
    QString key;
    for (const QString &part : parts) {
        key += part;
        key += kSeparator;
    }
    return key;
}

QString kindOf(bool isMovie) { return isMovie ? QStringLiteral("movie") : QStringLiteral("tv"); }

} // namespace

TmdbRequestMemo::TmdbRequestMemo(TmdbServicePtr service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<TmdbDetail>> TmdbRequestMemo::search(bool isMovie, QString language, QString query,
                                                               QString region, std::optional<int> year) {
    const QString key = keyOf({QStringLiteral("search"), kindOf(isMovie), language, region,
                               year ? QString::number(*year) : QString(), query});
    const TmdbServicePtr service = m_service;
    Ask ask = [service, isMovie, language, query, region, year] {
        return isMovie ? service->lookupMovie(language, query, region, year)
                       : service->lookupTv(language, query, region, year);
    };
    return once(shared_from_this(), key, std::move(ask));
}

QCoro::Task<std::optional<TmdbDetail>> TmdbRequestMemo::fetch(qint64 id, bool isMovie, QString language,
                                                              QString region) {
    const QString key = keyOf({QStringLiteral("detail"), kindOf(isMovie), QString::number(id), language, region});
    const TmdbServicePtr service = m_service;
    Ask ask = [service, id, isMovie, language, region] {
        return isMovie ? service->fetchMovie(id, language, region) : service->fetchTv(id, language, region);
    };
    return once(shared_from_this(), key, std::move(ask));
}

// Static with self taken by value: the coroutine frame then holds a share of the memo, which stays
// alive across the awaits even when its owner drops it.
QCoro::Task<std::optional<TmdbDetail>> TmdbRequestMemo::once(std::shared_ptr<TmdbRequestMemo> self, QString key,
                                                             Ask ask) {
    if (self->m_misses.contains(key))
        co_return std::nullopt;
    if (const std::shared_ptr<Flight> running = self->m_flights.value(key)) {
        const QFuture<void> done = running->done.future();
        co_await done;
        // A copy: the flight's result is handed to every waiter.
        co_return std::optional<TmdbDetail>(running->result);
    }
    const auto flight = std::make_shared<Flight>();
    self->m_flights.insert(key, flight);
    std::optional<TmdbDetail> result;
    // Without this catch a throw would skip the lines below, leaving the flight in the table and
    // its waiters asleep.
    try {
        auto asking = ask();
        result = co_await asking;
    } catch (...) {
        // The service never fails; anything else counts as nothing found.
    }
    if (self->m_flights.value(key) == flight)
        self->m_flights.remove(key);
    if (!result)
        self->m_misses.insert(key);
    flight->result = result;
    flight->done.finish();
    co_return result;
}

} // namespace morvet
