/*
 * Chains coroutines through futures: each take() puts its own unfinished future at the tail and
 * awaits the one it replaced, so a release wakes the next in line.
 */
#include "core/state/turn_queue.h"

#include "core/state/next_signal.h"

#include <QTimer>

#include <utility>

namespace morvet {

Completion::Completion() {
    m_promise.start();
    m_future = m_promise.future();
}

Completion::~Completion() { finish(); }

void Completion::finish() {
    if (m_finished)
        return;
    m_finished = true;
    m_promise.finish();
}

TurnQueue::Turn &TurnQueue::Turn::operator=(Turn &&other) noexcept {
    if (this != &other) {
        release();
        m_done = std::move(other.m_done);
    }
    return *this;
}

TurnQueue::Turn::~Turn() { release(); }

void TurnQueue::Turn::release() {
    if (m_done) {
        m_done->finish();
        m_done.reset();
    }
}

// Starts from a finished future, so the first take() passes without waiting.
TurnQueue::TurnQueue() : m_last(QtFuture::makeReadyFuture()) {}

QCoro::Task<TurnQueue::Turn> TurnQueue::take() {
    // Runs synchronously up to the first wait, so the order of the calls is
    // the order of the turns.
    auto mine = std::make_shared<Completion>();
    const QFuture<void> previous = std::exchange(m_last, mine->future());
    // Made before the wait, so a coroutine destroyed while suspended still finishes its future and
    // those behind it move on.
    Turn turn(mine);
    co_await previous;
    co_return std::move(turn);
}

QCoro::Task<> nextTimeout(QTimer *timer) {
    auto fired = nextSignal(timer, &QTimer::timeout);
    co_await fired;
}

} // namespace morvet
