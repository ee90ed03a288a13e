#pragma once

#include "core/state/provider.h"

#include <QObject>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace morvet {

namespace detail {

// What a projection gives: it takes the value (data states only) or the
// whole state (every state that is not a loading step).
template <class T, class Projection>
auto projectionResult() {
    if constexpr (std::is_invocable_v<Projection &, const T &>)
        return std::type_identity<std::decay_t<std::invoke_result_t<Projection &, const T &>>>{};
    else
        return std::type_identity<std::decay_t<std::invoke_result_t<Projection &, const AsyncValue<T> &>>>{};
}

template <class T, class Projection>
using Projected = typename decltype(projectionResult<T, Projection>())::type;

} // namespace detail

// The one way to follow another provider: calls onChange(projected) whenever
// source settles on a state whose projection differs (operator==) from the
// last one seen. Loading steps are never looked at. The projection takes
// either the value, `const T &` (then only data states count; a failure keeps
// the last value anyway), or the whole `const AsyncValue<T> &` (data and error
// states, for a follower that treats a failure as a value of its own).
//
// Where following starts: `seen` is what the follower reflects already. Left
// out, it is the projection of the source's state now when that is settled,
// else the first settled state is taken as the start without a call (right
// for a follower whose own build awaits the source's first value). A follower
// that assumed a value until the source has one passes it.
//
// Reading the source never starts its build. The connection ends with owner
// (or with the source); the returned one also ends it earlier.
template <class T, class Projection, class OnChange, class U = detail::Projected<T, Projection>>
QMetaObject::Connection follow(AsyncProvider<T> &source, QObject *owner, Projection projection, OnChange onChange,
                               std::optional<std::type_identity_t<U>> seen = std::nullopt) {
    struct Follower {
        Projection projection;
        OnChange onChange;
        std::optional<U> seen;

        std::optional<U> project(const AsyncValue<T> &state) {
            if constexpr (std::is_invocable_v<Projection &, const T &>) {
                if (!state.hasData())
                    return std::nullopt;
                return projection(*state.valueOrNull());
            } else {
                if (state.isLoading())
                    return std::nullopt;
                return projection(state);
            }
        }
    };
    auto follower = std::make_shared<Follower>(Follower{std::move(projection), std::move(onChange), std::move(seen)});
    if (!follower->seen)
        follower->seen = follower->project(source.peek());
    return QObject::connect(&source, &ProviderBase::changed, owner, [follower, &source] {
        std::optional<U> now = follower->project(source.peek());
        if (!now || (follower->seen && *follower->seen == *now))
            return;
        const bool first = !follower->seen;
        follower->seen = now;
        if (!first)
            follower->onChange(std::as_const(*now));
    });
}

} // namespace morvet
