#pragma once

#include "core/state/provider.h"

#include <utility>

namespace morvet {

// What every library store shares: one AsyncProvider holding its state, built
// from its table (or settings) on first read, and the way an operation puts
// its result in place after its write has succeeded.
template <class T>
class LibraryStore {
public:
    using State = T;

    AsyncProvider<T> &provider() { return m_provider; }

    // The current state; the first read starts the build.
    const AsyncValue<T> &state() { return m_provider.state(); }
    // Waits for the running build (or starts the first) and gives its value.
    QCoro::Task<T> future() { return m_provider.future(); }
    // Builds again (at once when the store has been read).
    void invalidate() { m_provider.invalidate(); }

protected:
    explicit LibraryStore(typename AsyncProvider<T>::Builder builder) : m_provider(std::move(builder)) {}
    ~LibraryStore() = default;

    // The state in memory, or null when there is none yet; never starts a
    // build.
    const T *current() {
        if (m_provider.generation() == 0)
            return nullptr;
        return m_provider.state().valueOrNull();
    }

    // Sets the state after a write from the state in memory, without reading
    // the table again. Only a built state is changed this way: when nothing
    // was built the next read builds from the table (the write included), and
    // while a build runs (or after a failed one) the build starts again, so a
    // list read before the write can neither win nor be replaced by a list
    // that holds the written entry alone.
    template <class F>
    void applyAfterWrite(F change) {
        if (m_provider.generation() == 0)
            return;
        const AsyncValue<T> &state = m_provider.state();
        if (!state.hasData()) {
            m_provider.invalidate();
            return;
        }
        m_provider.setData(change(*state.valueOrNull()));
    }

    AsyncProvider<T> m_provider;
};

} // namespace morvet
