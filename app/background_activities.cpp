/*
 * Runs the guide hooks as detached coroutines: start() fires the load hook at once and sets a
 * periodic timer that fires the refresh hook every six hours. Both go through runHook(), which
 * turns an exception into a log line, so a failed run ends there.
 */
#include "background_activities.h"

#include "core/utils/detached.h"
#include "core/utils/log.h"
#include "features/epg/epg_providers.h"

namespace morvet {

namespace {
QCoro::Task<> nothing() { co_return; }
} // namespace

BackgroundActivities::Hooks BackgroundActivities::noOpHooks() {
    return Hooks{[] { return nothing(); }, [] { return nothing(); }};
}

BackgroundActivities::Hooks BackgroundActivities::guideHooks() {
    return Hooks{[]() -> QCoro::Task<> {
                     auto loading = epgProvider().future();
                     co_await loading;
                 },
                 [] { return epgProvider().refreshNow(); }};
}

BackgroundActivities::BackgroundActivities(Scheduler &scheduler, Hooks hooks, QObject *parent)
    : QObject(parent), m_scheduler(scheduler), m_hooks(std::move(hooks)) {}

void BackgroundActivities::runHook(const QString &what, std::function<QCoro::Task<>()> hook) {
    // Name and hook are parameters, not captures: a coroutine keeps its parameters in its own
    // frame, while captures would go with this temporary lambda.
    runDetached([](QString name, std::function<QCoro::Task<>()> job) -> QCoro::Task<> {
        try {
            co_await job();
        } catch (...) {
            log::app(name + QStringLiteral(" failed: ") + currentExceptionText());
        }
    }(what, std::move(hook)));
}

void BackgroundActivities::start() {
    if (m_started)
        return;
    m_started = true;
    runHook(QStringLiteral("epgLoad"), m_hooks.epgLoad);
    m_epgTimer = m_scheduler.periodic(kEpgRefreshMs, [this] {
        runHook(QStringLiteral("epgAutoRefresh"), m_hooks.epgAutoRefresh);
    });
}

} // namespace morvet
