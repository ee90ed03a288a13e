#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <optional>

namespace morvet::host {

inline constexpr rlim_t kOpenFileTarget = 10240;

// The soft limit to set, or nothing when the current one is already high
// enough. RLIM_INFINITY is the largest rlim_t, so an unlimited hard limit
// gives the target. A soft limit is never lowered.
inline std::optional<rlim_t> raisedSoftLimit(rlim_t soft, rlim_t hard) {
    const rlim_t target = std::min(hard, kOpenFileTarget);
    if (soft != RLIM_INFINITY && soft < target)
        return target;
    return std::nullopt;
}

// Raises the soft open-file limit of this process; failures leave it as it is.
inline void raiseOpenFileLimit() {
    rlimit limits{};
    if (getrlimit(RLIMIT_NOFILE, &limits) != 0)
        return;
    if (const auto soft = raisedSoftLimit(limits.rlim_cur, limits.rlim_max)) {
        limits.rlim_cur = *soft;
        (void)setrlimit(RLIMIT_NOFILE, &limits);
    }
}

} // namespace morvet::host
