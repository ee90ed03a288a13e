#pragma once

#include "features/tmdb/tmdb_records.h"
#include "features/tmdb/tmdb_service.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace morvet {

// The TMDB requests of the automatic lookups, each asked once: a search (by
// kind, language, region, year and text) or a detail (by id, kind, language
// and region) that is in flight is joined, and one that gave nothing (no
// result, a refusal, a failure) is answered from memory for as long as the
// memo lives. The lookups drop it when the service, the language or the
// manual matches change and when the caches are cleared, so a manual match
// asks again; the searches a person types (the picker, the search page) do
// not come here. Found details are not kept here: the lookups keep them per
// item. Runs on the UI thread.
class TmdbRequestMemo : public std::enable_shared_from_this<TmdbRequestMemo> {
public:
    explicit TmdbRequestMemo(TmdbServicePtr service);

    const TmdbServicePtr &service() const { return m_service; }

    // lookupMovie / lookupTv
    QCoro::Task<std::optional<TmdbDetail>> search(bool isMovie, QString language, QString query, QString region,
                                                  std::optional<int> year);
    // fetchMovie / fetchTv
    QCoro::Task<std::optional<TmdbDetail>> fetch(qint64 id, bool isMovie, QString language, QString region);

    // How many requests gave nothing and are remembered.
    int misses() const { return int(m_misses.size()); }

private:
    struct Flight;
    using Ask = std::function<QCoro::Task<std::optional<TmdbDetail>>()>;
    static QCoro::Task<std::optional<TmdbDetail>> once(std::shared_ptr<TmdbRequestMemo> self, QString key, Ask ask);

    TmdbServicePtr m_service;
    QHash<QString, std::shared_ptr<Flight>> m_flights;
    QSet<QString> m_misses;
};

using TmdbRequestMemoPtr = std::shared_ptr<TmdbRequestMemo>;

} // namespace morvet
