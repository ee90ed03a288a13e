#pragma once

#include "core/state/provider.h"

#include <utility>

namespace morvet {

// What every library store shares: it is the provider of its state, built
// from its table (or settings) on first read, with the way an operation puts
// its result in place after its write has succeeded.
template <class T>
class LibraryStore : public AsyncProvider<T> {
public:
    using State = T;

protected:
    explicit LibraryStore(typename AsyncProvider<T>::Builder builder, QObject *parent = nullptr)
        : AsyncProvider<T>(std::move(builder), parent) {}
    ~LibraryStore() override = default;

    // The state in memory, or null when there is none yet; never starts a
    // build.
    const T *current() const { return this->peek().valueOrNull(); }

    // Sets the state after a write from the state in memory, without reading
    // the table again. Only a built state is changed this way: when nothing
    // was built the next read builds from the table (the write included), and
    // while a build runs (or after a failed one) the build starts again, so a
    // list read before the write can neither win nor be replaced by a list
    // that holds the written entry alone.
    template <class F>
    void applyAfterWrite(F change) {
        if (this->generation() == 0)
            return;
        const AsyncValue<T> &state = this->peek();
        if (!state.hasData()) {
            this->invalidate();
            return;
        }
        this->setData(change(*state.valueOrNull()));
    }
};

} // namespace morvet
