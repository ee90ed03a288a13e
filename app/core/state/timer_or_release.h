#pragma once

#include "core/state/scheduler.h"

#include <functional>

namespace morvet {

// Runs callback once: when delayMs have passed, or as soon as the scheduler
// lets the timer go unrun (its handle is dropped, or the scheduler ends
// first). A wait that ends in callback thus never outlives its scheduler.
[[nodiscard]] TimerHandle singleShotOrRelease(Scheduler &scheduler, qint64 delayMs, std::function<void()> callback);

} // namespace morvet
