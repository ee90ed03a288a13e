/*
 * Keeps the window's notice as an AppScope service, built by the factory given here with the
 * application's scheduler.
 */
#include "shared/widgets/notices/window_notice.h"

#include "core/state/app_scope.h"

namespace morvet {

WindowNotice::WindowNotice(Scheduler &scheduler, QObject *parent) : QObject(parent), m_notice(scheduler) {}

WindowNotice &windowNotice() {
    return AppScope::current().service<WindowNotice>([] { return std::make_unique<WindowNotice>(appScheduler()); });
}

} // namespace morvet
