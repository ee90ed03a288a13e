/*
 * Supplies a demo state that is disabled: the provider's builder logs one line and returns a
 * default state, and the accessor takes the notifier from the current scope.
 */
#include "core/demo/demo_mode.h"

#include "core/state/app_scope.h"
#include "core/utils/log.h"

namespace morvet {

DemoModeNotifier::DemoModeNotifier(QObject *parent) : AsyncProvider([] { return build(); }, parent) {}

QCoro::Task<DemoModeState> DemoModeNotifier::build() {
    log::tagged(QStringLiteral("demo"), QStringLiteral("build: debugBuild=false autoEnable=false"));
    co_return DemoModeState{};
}

DemoModeNotifier &demoModeProvider() {
    return AppScope::current().service<DemoModeNotifier>([] { return std::make_unique<DemoModeNotifier>(); });
}

} // namespace morvet
