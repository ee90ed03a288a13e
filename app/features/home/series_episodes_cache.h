#pragma once

#include "features/sources/media_item.h"
#include "features/sources/series_episode.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace morvet {

// The episode lists of series as their panels give them, asked for by the
// home page's new-episodes row. Each series is fetched at most once per run
// while its answer is kept (a failed request is not kept, so a later visit
// asks again), and at most kMaxRequests requests run at once; the others
// wait their turn in the order asked.
class SeriesEpisodesCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRequests = 4;
    // Gives the series' episodes, none when it has no detail; throws on a
    // failed request.
    using Fetch = std::function<QCoro::Task<std::optional<QList<SeriesEpisode>>>(MediaItem series)>;

    // On the source repository and the source list.
    explicit SeriesEpisodesCache(QObject *parent = nullptr);
    explicit SeriesEpisodesCache(Fetch fetch, QObject *parent = nullptr);
    ~SeriesEpisodesCache() override;

    // The episodes of a series answered already (an empty list when its
    // panel gave no detail), or null.
    const QList<SeriesEpisode> *episodesOf(const QString &seriesId) const;
    // Asks for each series not answered, asked or running already.
    void request(const MediaItemList &series);

    int running() const { return m_running; }
    int fetches() const { return m_fetches; }

Q_SIGNALS:
    void arrived(const QString &seriesId);

private:
    void startNext();
    QCoro::Task<> fetchOne(MediaItem series);

    Fetch m_fetch;
    QHash<QString, QList<SeriesEpisode>> m_answers;
    QSet<QString> m_pending; // queued or running
    QList<MediaItem> m_queue;
    int m_running = 0;
    int m_fetches = 0;
};

// The one cache of the run (in the AppScope).
SeriesEpisodesCache &seriesEpisodesCache();

} // namespace morvet
