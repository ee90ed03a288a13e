#pragma once

#include "features/sources/iptv_source.h"
#include "features/sources/media_item.h"

#include <QObject>

#include <QCoroTask>

#include <functional>

namespace morvet {

class RelatedService;
class Scheduler;
class SourceRepository;
class SourcesNotifier;

// Fetches, in the background, the panel detail of every library movie that
// has none cached yet, stores it, feeds it into the related-titles index and
// raises its counter after every 12 stored details and at the end of a run,
// so the tag lists are computed again while the details arrive.
//
// One run at a time; requests one after the other. The source list is read
// again before each request, so a source removed during the run is not
// asked again and nothing is stored for it. A source whose panel refuses the
// account is not asked again in that run.
class DetailBackfillController : public QObject {
    Q_OBJECT
public:
    static constexpr int kBatch = 12;
    static constexpr qint64 kPauseMs = 250;

    struct Inputs {
        SourceRepository &repository;
        SourcesNotifier &sources;
        RelatedService &related;
        Scheduler &scheduler;
        std::function<QCoro::Task<MediaItemList>()> libraryItems; // all kinds
        std::function<void()> invalidateDetails;                  // cachedDetailsMapProvider
    };

    explicit DetailBackfillController(Inputs inputs, QObject *parent = nullptr);
    ~DetailBackfillController() override;

    // Raised by 1 per batch of stored details; only grows.
    int counter() const { return m_counter; }
    bool isRunning() const { return m_running; }

    // Starts a run unless one is running. A failure to gather the inputs
    // ends the run and reaches the caller.
    QCoro::Task<> trigger();

Q_SIGNALS:
    void counterChanged();

private:
    QCoro::Task<> run();
    IptvSourcePtr currentSource(const QString &id, const QList<IptvSourcePtr> &fallback);
    void raise();

    Inputs m_in;
    int m_counter = 0;
    bool m_running = false;
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace morvet
