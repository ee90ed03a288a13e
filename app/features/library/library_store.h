#pragma once

#include "core/state/provider.h"
#include "core/utils/app_error.h"

#include <memory>
#include <utility>

namespace morvet {

// What every library store shares: it is the provider of its state, built
// from its table (or settings) on first read, with the way an operation puts
// its result in place after its write has succeeded.
//
// A store can go while one of its operations waits (the scope ends, a service
// is replaced): every operation takes the store's liveness before its first
// wait and checks it after each one, before it touches the store again.
//
//   const Alive alive = this->alive();
//   co_await write;
//   ensureAlive(alive);   // throws when the store went meanwhile
template <class T>
class LibraryStore : public AsyncProvider<T> {
public:
    using State = T;

protected:
    using Alive = std::weak_ptr<const bool>;

    explicit LibraryStore(typename AsyncProvider<T>::Builder builder, QObject *parent = nullptr)
        : AsyncProvider<T>(std::move(builder), parent) {}
    ~LibraryStore() override = default;

    Alive alive() const { return m_alive; }
    // Throws when the store was destroyed while the caller waited.
    static void ensureAlive(const Alive &alive) {
        if (alive.expired())
            throw AppError(QStringLiteral("The library store was closed"));
    }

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

private:
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace morvet
