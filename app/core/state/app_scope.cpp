/*
 * Keeps a single lazily built scope and, beside its services, the order they were added in, which
 * the destructor walks backwards.
 */
#include "core/state/app_scope.h"

#include <algorithm>

namespace morvet {

namespace {
std::unique_ptr<AppScope> &slot() {
    static std::unique_ptr<AppScope> scope;
    return scope;
}
} // namespace

AppScope &AppScope::current() {
    auto &scope = slot();
    if (!scope)
        scope.reset(new AppScope);
    return *scope;
}

void AppScope::resetForTesting() { slot().reset(); }

void AppScope::hold(std::type_index key, std::shared_ptr<void> service) {
    auto it = m_services.find(key);
    if (it != m_services.end()) {
        // A replaced service moves to the end of the order: with A, B held, replacing A leaves B,
        // A, so the new A is destroyed first.
        m_order.erase(std::remove(m_order.begin(), m_order.end(), key), m_order.end());
        m_services.erase(it);
    }
    m_services.emplace(key, std::move(service));
    m_order.push_back(key);
}

AppScope::~AppScope() {
    // Newest first: later services may use earlier ones while they go.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it)
        m_services.erase(*it);
}

} // namespace morvet
