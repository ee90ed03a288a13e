#pragma once

#include "core/state/scheduler.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace morvet {

// The guide activities the root view keeps alive for the whole run:
//  - epgLoad: loads the programme guide at once;
//  - epgAutoRefresh: fetches the guide again every 21600 s.
// What each one does is a hook; the guide feature puts its own in place. A
// failing run is logged and the timer goes on. (The third background
// activity, the automatic source refresh, is sourceAutoRefresh().)
class BackgroundActivities : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kEpgRefreshMs = 21'600'000;

    struct Hooks {
        std::function<QCoro::Task<>()> epgLoad;
        std::function<QCoro::Task<>()> epgAutoRefresh;
    };
    // Hooks that do nothing.
    static Hooks noOpHooks();
    // The guide's: epgLoad builds epgProvider (the stored guide, then a fetch
    // of every source) and waits for its first snapshot; epgAutoRefresh is
    // epgProvider's refreshNow().
    static Hooks guideHooks();

    explicit BackgroundActivities(Scheduler &scheduler, Hooks hooks = noOpHooks(), QObject *parent = nullptr);

    // Starts the guide load and the guide refresh timer (once).
    void start();
    bool started() const { return m_started; }

private:
    void runHook(const QString &what, std::function<QCoro::Task<>()> hook);

    Scheduler &m_scheduler;
    Hooks m_hooks;
    bool m_started = false;
    TimerHandle m_epgTimer;
};

} // namespace morvet
