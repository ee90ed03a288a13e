#pragma once

#include "core/state/scheduler.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace morvet {

// The three activities the root view keeps alive for the whole run:
//  - sourceAutoRefresh: refreshes every source once the source list first
//    becomes non-empty, then every 900 s;
//  - epgLoad: loads the programme guide at once;
//  - epgAutoRefresh: fetches the guide again every 21600 s.
// What each one does is a hook; the sources and guide features put theirs in
// place. A failing run is logged and the timers go on.
class BackgroundActivities : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSourceRefreshMs = 900'000;
    static constexpr qint64 kEpgRefreshMs = 21'600'000;

    struct Hooks {
        std::function<QCoro::Task<>(QString reason)> sourceAutoRefresh;
        std::function<QCoro::Task<>()> epgLoad;
        std::function<QCoro::Task<>()> epgAutoRefresh;
    };
    // Hooks that do nothing yet.
    static Hooks noOpHooks();

    explicit BackgroundActivities(Scheduler &scheduler, Hooks hooks = noOpHooks(), QObject *parent = nullptr);

    // Starts the guide load and the guide refresh timer (once).
    void start();
    // The source list now has count entries; the first non-empty list starts
    // the source refresh.
    void onSourceListChanged(int count);

    bool sourceRefreshStarted() const { return m_sourceTimer.isSet(); }
    bool started() const { return m_started; }

private:
    void runHook(const QString &what, std::function<QCoro::Task<>()> hook);

    Scheduler &m_scheduler;
    Hooks m_hooks;
    bool m_started = false;
    TimerHandle m_sourceTimer;
    TimerHandle m_epgTimer;
};

} // namespace morvet
