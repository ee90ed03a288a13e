#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace morvet {

// Runs work() on a worker of the global thread pool and gives its result to
// the awaiting coroutine; an exception thrown by work() is thrown again
// there, unchanged. The function object (and everything it captured) is
// released on the worker right after it ran, so a big input is freed off the
// calling thread; the result is moved to the caller, never copied.
//
//   QCoro::Task<QList<MediaItem>> reading = onWorker([entries = std::move(entries)] { return read(entries); });
//   QList<MediaItem> items = co_await reading;
template <class F, class T = std::invoke_result_t<F &>>
QCoro::Task<T> onWorker(F work) {
    static_assert(!std::is_void_v<T>, "onWorker gives a value");
    struct Outcome {
        std::optional<T> result;
        std::exception_ptr error;
    };
    // The outcome travels behind a pointer, as awaiting a future copies its
    // result. (The future is a named local: GCC 12 destroys a lambda written
    // inside a co_await expression twice when the awaited operation throws.)
    QFuture<std::shared_ptr<Outcome>> future =
        QtConcurrent::run([work = std::make_unique<F>(std::move(work))]() mutable {
            auto outcome = std::make_shared<Outcome>();
            try {
                outcome->result.emplace((*work)());
            } catch (...) {
                outcome->error = std::current_exception();
            }
            work.reset();
            return outcome;
        });
    const std::shared_ptr<Outcome> outcome = co_await future;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->result);
}

} // namespace morvet
