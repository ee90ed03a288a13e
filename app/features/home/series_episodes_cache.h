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

class SourceLoads;

// The episode lists of series as their panels give them, asked for by the
// home page's new-episodes row. A series answered is not asked again until
// its answer goes stale: a load of its source that ends well, or a later
// visit of the home page (markStale). A stale answer is still shown until
// the new one arrives, and the rows that show it ask again at once (stale());
// a failed request keeps the old answer, and a later request tries again.
// At most kMaxRequests requests run at once; the others wait their turn in
// the order asked.
class SeriesEpisodesCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRequests = 4;
    // Gives the series' episodes, none when it has no detail; throws on a
    // failed request.
    using Fetch = std::function<QCoro::Task<std::optional<QList<SeriesEpisode>>>(MediaItem series)>;

    // On the source repository and the source list; the loads of
    // sourcesProvider() make the answers of their source stale.
    explicit SeriesEpisodesCache(QObject *parent = nullptr);
    // loads: whose loads that end well make their source's answers stale (none: no such loads).
    explicit SeriesEpisodesCache(Fetch fetch, SourceLoads *loads = nullptr, QObject *parent = nullptr);
    ~SeriesEpisodesCache() override;

    // The episodes of a series answered already (an empty list when its
    // panel gave no detail), or null.
    const QList<SeriesEpisode> *episodesOf(const QString &seriesId) const;
    // Asks for each series not answered (or answered stale), asked or running
    // already.
    void request(const MediaItemList &series);
    // The answers of the source's series (of every series for an empty id)
    // are to be asked again; announces stale().
    void markStale(const QString &sourceId = QString());

    int running() const { return m_running; }
    int fetches() const { return m_fetches; }

Q_SIGNALS:
    void arrived(const QString &seriesId);
    // Answers went stale: whoever shows series asks for them again.
    void stale();

private:
    void startNext();
    QCoro::Task<> fetchOne(MediaItem series);

    Fetch m_fetch;
    QHash<QString, QList<SeriesEpisode>> m_answers;
    QSet<QString> m_stale;   // answered, to be asked again
    QHash<QString, QString> m_sourceOf; // series id -> its source's id
    QSet<QString> m_pending; // queued or running
    QList<MediaItem> m_queue;
    int m_running = 0;
    int m_fetches = 0;
};

// The one cache of the run (in the AppScope).
SeriesEpisodesCache &seriesEpisodesCache();

} // namespace morvet
