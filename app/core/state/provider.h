#pragma once

#include "core/state/async_value.h"
#include "core/state/next_signal.h"
#include "core/state/turn_queue.h"
#include "core/utils/app_error.h"

#include <QObject>
#include <QPointer>

#include <QCoroFuture>
#include <QCoroTask>

#include <functional>
#include <memory>

namespace morvet {

// The non-template half of every provider: one held value that can be marked
// for rebuilding, and a signal when the value changes.
class ProviderBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Marks the value for rebuilding. Lazy providers rebuild on the next read;
    // watched ones (anything that has been read) rebuild at once.
    virtual void invalidate() = 0;

Q_SIGNALS:
    void changed();
};

// A provider that holds one synchronously computed value, created on first
// read and recomputed after invalidate().
template <class T>
class ValueProvider : public ProviderBase {
public:
    using Builder = std::function<T()>;

    explicit ValueProvider(Builder builder, QObject *parent = nullptr)
        : ProviderBase(parent), m_builder(std::move(builder)) {}

    const T &value() {
        if (!m_value)
            m_value = m_builder();
        return *m_value;
    }

    void invalidate() override {
        const bool wasBuilt = m_value.has_value();
        m_value.reset();
        if (wasBuilt)
            Q_EMIT changed();
    }

private:
    Builder m_builder;
    std::optional<T> m_value;
};

// A provider whose value comes from a coroutine. The first read through
// state() (or ensureBuilt()) starts the build; peek() reads without starting
// anything. invalidate() starts a new build and keeps the old data visible
// while it runs. A build that finishes after a newer one started is thrown
// away, so a stale result never overwrites a newer one. A notifier (a provider
// with operations of its own) derives from this class.
template <class T>
class AsyncProvider : public ProviderBase {
public:
    using Builder = std::function<QCoro::Task<T>()>;

    explicit AsyncProvider(Builder builder, QObject *parent = nullptr)
        : ProviderBase(parent), m_builder(std::move(builder)) {}

    // A value held in memory from the start: data at once, changed only
    // through setData() (a rebuild gives the value it holds).
    struct Held {
        T initial;
    };
    explicit AsyncProvider(Held held, QObject *parent = nullptr)
        : ProviderBase(parent), m_builder([this] { return settled(*m_state.valueOrNull()); }),
          m_state(AsyncValue<T>::data(std::move(held.initial))), m_started(true) {}

    // The current state; starts the first build when nothing was built yet.
    const AsyncValue<T> &state() {
        ensureBuilt();
        return m_state;
    }

    // The current state as it is, without side effects: loading with no
    // value while nothing was built. Property getters read this; whoever
    // shows the value starts the build with ensureBuilt().
    const AsyncValue<T> &peek() const { return m_state; }

    // Starts the first build when nothing was built yet; else does nothing.
    void ensureBuilt() {
        if (!m_started)
            rebuild();
    }

    // Waits until the current build has finished, then gives its value or
    // throws its error (AppError).
    QCoro::Task<T> future() {
        QPointer<AsyncProvider> self(this);
        state();
        while (self && self->m_state.isLoading()) {
            // changed() may come several times before this coroutine runs
            // again (a build that finishes at once signals loading and data
            // in one go); the wait resumes once, and ends with the provider.
            auto next = nextSignal(self.data(), &ProviderBase::changed);
            co_await next;
        }
        if (!self)
            throw AppError(QStringLiteral("provider disposed"));
        if (self->m_state.hasError())
            throw AppError(self->m_state.errorMessage());
        co_return *self->m_state.valueOrNull();
    }

    void invalidate() override {
        if (!m_started)
            return; // nobody has read it yet; the next read builds fresh
        rebuild();
    }

    // Lets a notifier put a value in place directly (e.g. after a save).
    // It also supersedes any build still running.
    void setData(T value) {
        ++m_generation;
        m_started = true;
        m_state = AsyncValue<T>::data(std::move(value));
        Q_EMIT changed();
    }

    // Lets a notifier report a failure directly; the data it had stays
    // readable. It also supersedes any build still running.
    void setError(QString message) {
        ++m_generation;
        m_started = true;
        m_state = AsyncValue<T>::error(std::move(message), m_state.optional());
        Q_EMIT changed();
    }

    quint64 generation() const { return m_generation; }

private:
    static QCoro::Task<T> settled(T value) { co_return value; }

    void rebuild() {
        m_started = true;
        const quint64 generation = ++m_generation;
        m_state = m_state.reloading();
        Q_EMIT changed();
        run(generation);
    }

    QCoro::Task<> run(quint64 generation) {
        QPointer<AsyncProvider> self(this);
        std::optional<T> result;
        QString error;
        std::exception_ptr failure;
        try {
            result = co_await m_builder();
        } catch (const AppError &e) {
            error = e.message();
            failure = std::current_exception();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
            failure = std::current_exception();
        }
        if (!self || self->m_generation != generation)
            co_return; // disposed, or a newer build has started
        if (result)
            self->m_state = AsyncValue<T>::data(std::move(*result));
        else
            self->m_state = AsyncValue<T>::error(error, self->m_state.optional(), std::move(failure));
        Q_EMIT self->changed();
    }

    Builder m_builder;
    AsyncValue<T> m_state;
    quint64 m_generation = 0;
    bool m_started = false;
};

// Owned providers are handed out as shared pointers; the deleter defers the
// delete to the event loop, so a provider that is released from inside one of
// its own signals is not destroyed under the caller's feet.
template <class P>
std::shared_ptr<P> makeProvider(P *provider) {
    return std::shared_ptr<P>(provider, [](P *p) { p->deleteLater(); });
}

} // namespace morvet
