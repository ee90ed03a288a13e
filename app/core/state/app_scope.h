#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace morvet {

// The provider container: owns every app-wide service and provider for the
// run, each created on first use. A service is keyed by its type (usually the
// interface type), so tests can put a fake in place before anything asks for
// it, and reset the whole scope between tests.
//
//   UserPreferences &userPreferences() {
//       return AppScope::current().service<UserPreferences>([] { return std::make_unique<UserPreferences>(...); });
//   }
class AppScope {
public:
    static AppScope &current();

    // Destroys every held service, newest first, and starts an empty scope.
    static void resetForTesting();

    template <class T>
    T &service(const std::function<std::unique_ptr<T>()> &create) {
        const std::type_index key(typeid(T));
        auto it = m_services.find(key);
        if (it == m_services.end()) {
            std::unique_ptr<T> made = create();
            T *raw = made.get();
            hold(key, std::shared_ptr<void>(made.release(), [](void *p) { delete static_cast<T *>(p); }));
            return *raw;
        }
        return *static_cast<T *>(it->second.get());
    }

    // Puts a service in place under the type T (tests: fakes, or a second
    // implementation). Replaces any service already held under T.
    template <class T>
    T &override(std::unique_ptr<T> service) {
        T *raw = service.get();
        hold(std::type_index(typeid(T)),
             std::shared_ptr<void>(service.release(), [](void *p) { delete static_cast<T *>(p); }));
        return *raw;
    }

    template <class T>
    bool has() const {
        return m_services.count(std::type_index(typeid(T))) != 0;
    }

    ~AppScope();

private:
    AppScope() = default;
    void hold(std::type_index key, std::shared_ptr<void> service);

    std::unordered_map<std::type_index, std::shared_ptr<void>> m_services;
    std::vector<std::type_index> m_order; // creation order, for orderly teardown
};

} // namespace morvet
