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
// catalogue item, the source, the TMDB detail). read() keeps the input alive
// with this provider and builds again when the input settles on a new value
// after the build read it.
template <class T>
class DetailProvider : public AsyncProvider<T> {
public:
    using Build = std::function<QCoro::Task<T>(DetailProvider &)>;

    explicit DetailProvider(Build build)
        : AsyncProvider<T>([this, build = std::move(build)] { return build(*this); }) {}

    // The input's value (its failure is thrown), read in the slot: a later
    // read in the same slot replaces the input followed there.
    template <class U>
    QCoro::Task<U> read(int slot, std::shared_ptr<AsyncProvider<U>> input) {
        QPointer<DetailProvider> self(this);
        auto waiting = input->future();
        std::optional<U> value;
        std::exception_ptr failure;
        try {
            value = co_await waiting;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            throw AppError(QStringLiteral("The detail was closed"));
        self->watch(slot, input);
        if (failure)
            std::rethrow_exception(failure);
        co_return std::move(*value);
    }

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
