#pragma once

#include "core/state/provider.h"
#include "core/utils/app_error.h"

#include <QHash>
#include <QPointer>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace morvet {

// A provider of the detail pages whose build reads other providers (the
// catalogue item, the source, the TMDB detail). The build reaches its provider
// only through Inputs, which holds it weakly: the provider is an auto-disposed
// member that the page holds, so it can go (the page closed) during any wait
// of its build, and every use of Inputs after a wait first checks that it is
// still there (else the build ends with an AppError). A build keeps no
// reference to its provider.
template <class T>
class DetailProvider : public AsyncProvider<T> {
public:
    class Inputs;
    using Build = std::function<QCoro::Task<T>(Inputs)>;

    explicit DetailProvider(Build build)
        : AsyncProvider<T>([this, build = std::move(build)] { return build(Inputs(this)); }) {}

    // What a build may do with its provider.
    class Inputs {
    public:
        // The input's value (its failure is thrown), read in the slot: the
        // provider follows it and builds again when it settles on a new value
        // (a later read in the same slot replaces the input followed there).
        template <class U>
        QCoro::Task<U> read(int slot, std::shared_ptr<AsyncProvider<U>> input) {
            const QPointer<DetailProvider> provider = m_provider;
            ensureAlive(provider);
            auto waiting = input->future();
            std::optional<U> value;
            std::exception_ptr failure;
            try {
                value = co_await waiting;
            } catch (...) {
                failure = std::current_exception();
            }
            ensureAlive(provider);
            provider->watch(slot, input);
            if (failure)
                std::rethrow_exception(failure);
            co_return std::move(*value);
        }

        // Waits until the input's build has ended, whatever its outcome,
        // without following it (the panel's detail stored before it is
        // read back, say).
        template <class U>
        QCoro::Task<> settle(std::shared_ptr<AsyncProvider<U>> input) {
            const QPointer<DetailProvider> provider = m_provider;
            ensureAlive(provider);
            auto waiting = input->future();
            try {
                co_await waiting;
            } catch (...) {
            }
            ensureAlive(provider);
        }

    private:
        friend class DetailProvider;
        explicit Inputs(DetailProvider *provider) : m_provider(provider) {}
        static void ensureAlive(const QPointer<DetailProvider> &provider) {
            if (!provider)
                throw AppError(QStringLiteral("The detail was closed"));
        }
        QPointer<DetailProvider> m_provider;
    };

private:
    struct Watched {
        std::shared_ptr<ProviderBase> keep;
        QMetaObject::Connection connection;
    };

    template <class U>
    void watch(int slot, const std::shared_ptr<AsyncProvider<U>> &input) {
        Watched &watched = m_inputs[slot];
        if (watched.keep != input) {
            QObject::disconnect(watched.connection);
            watched.keep = input;
        } else {
            QObject::disconnect(watched.connection);
        }
        AsyncProvider<U> *p = input.get();
        const quint64 seen = p->generation();
        watched.connection = QObject::connect(p, &ProviderBase::changed, this, [this, p, seen] {
            const auto &state = p->peek();
            if (!state.isLoading() && state.hasData() && p->generation() != seen)
                this->invalidate();
        });
    }

    QHash<int, Watched> m_inputs;
};

} // namespace morvet
