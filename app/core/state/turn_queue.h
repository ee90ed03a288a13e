#pragma once

#include <QFuture>
#include <QPromise>

#include <QCoroFuture>
#include <QCoroTask>

#include <memory>

class QTimer;

namespace morvet {

// A one-shot event that any number of coroutines can await. finish() (or the
// destructor) releases every waiter; later waiters pass at once.
class Completion {
public:
    Completion();
    ~Completion();
    Completion(const Completion &) = delete;
    Completion &operator=(const Completion &) = delete;

    void finish();
    bool isFinished() const { return m_finished; }
    QFuture<void> future() const { return m_future; }

private:
    QPromise<void> m_promise;
    QFuture<void> m_future;
    bool m_finished = false;
};

// Waits for the timer's next timeout, or for the timer's end. Use it rather
// than qCoro(timer, &QTimer::timeout): QCoro's signal awaiter binds the
// signal's private tag, which Qt hands over as a null pointer.
QCoro::Task<> nextTimeout(QTimer *timer);

// Turns in call order, on one thread: take() waits until every turn taken
// before it has been released, whatever became of it. A turn is released when
// its Turn object goes, so a failing holder never blocks the ones after it.
//
//   auto turn = co_await m_writes.take();
//   ... exclusive until turn goes out of scope
class TurnQueue {
public:
    class Turn {
    public:
        Turn() = default;
        explicit Turn(std::shared_ptr<Completion> done) : m_done(std::move(done)) {}
        Turn(Turn &&) noexcept = default;
        Turn &operator=(Turn &&other) noexcept;
        ~Turn();
        void release();

    private:
        std::shared_ptr<Completion> m_done;
    };

    TurnQueue();

    // The place in the queue is taken at the call, not when the wait ends.
    QCoro::Task<Turn> take();

private:
    QFuture<void> m_last;
};

} // namespace morvet
