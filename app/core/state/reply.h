#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace morvet {

// The answer to one request served elsewhere (a worker thread, libmpv's
// event loop): whoever serves it sets value or error and then finishes it on
// the thread of the coroutine that awaits it, which awaits it once.
//
//   auto reply = std::make_shared<Reply<int>>();
//   send(request, reply);           // later: reply->value = 42; reply->complete();
//   ReplyAwaiter<int> answer{reply};
//   int n = co_await answer;        // or throws the reply's error
template <class T>
struct Reply {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Stored> value;
    std::exception_ptr error;
    bool done = false;
    std::coroutine_handle<> waiter;

    // Marks the reply done and hands over the coroutine waiting for it (null
    // when none waits yet), for the caller to resume now or later.
    [[nodiscard]] std::coroutine_handle<> finish() {
        done = true;
        return std::exchange(waiter, nullptr);
    }
    // Marks the reply done and resumes its waiter right here.
    void complete() {
        if (std::coroutine_handle<> handle = finish())
            handle.resume();
    }
};

// Awaits a Reply: gives its value, or throws its error.
template <class T>
struct ReplyAwaiter {
    std::shared_ptr<Reply<T>> reply;

    bool await_ready() const noexcept { return reply->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { reply->waiter = handle; }
    T await_resume() {
        if (reply->error)
            std::rethrow_exception(reply->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*reply->value);
    }
};

} // namespace morvet
