#include "features/sources/sources_notifier.h"

#include "core/utils/detached.h"
#include "core/utils/log.h"
#include "features/sources/source_repository.h"

#include <QPointer>

namespace morvet {

SourcesNotifier::SourcesNotifier(SourceRepository &repository, Invalidations invalidations)
    : AsyncProvider<QList<IptvSourcePtr>>([&repository] { return repository.listSources(); }),
      m_repository(repository), m_invalidations(std::move(invalidations)) {
    QObject::connect(this, &ProviderBase::changed, &m_loads, [this] {
        if (const QList<IptvSourcePtr> *list = state().valueOrNull(); list && state().hasData())
            m_loads.listRead(*list);
    });
}

QCoro::Task<> SourcesNotifier::addSource(IptvSourcePtr source) {
    // The notifier may go (at exit, or a scope reset) while the save or the
    // first load runs; the coroutine then resumes without it and stops.
    const QPointer<SourcesNotifier> self(this);
    auto save = m_repository.upsertSource(source);
    co_await save;
    if (!self)
        co_return;
    m_loads.began(source, true);
    std::optional<SourceFailure> failure;
    bool gone = false;
    try {
        auto load = m_repository.loadSource(source);
        co_await load;
    } catch (const SourceGoneError &) {
        gone = true; // deleted while it loaded: nothing of it was written
    } catch (...) {
        // The source stays saved, without channels until a later refresh
        // succeeds; its card shows the failure.
        failure = SourceFailure::of(std::current_exception());
    }
    if (!self)
        co_return;
    m_loads.ended(source, true, failure);
    if (gone) {
        m_loads.forget(source->id());
        co_return;
    }
    invalidate();
    if (m_invalidations.afterAdd)
        m_invalidations.afterAdd();
}

QCoro::Task<> SourcesNotifier::removeSource(QString id) {
    log::app(QStringLiteral("removeSource start id=") + id);
    const QList<IptvSourcePtr> *current = state().valueOrNull();
    const QList<IptvSourcePtr> remembered = current ? *current : QList<IptvSourcePtr>();
    QList<IptvSourcePtr> without;
    for (const IptvSourcePtr &source : remembered) {
        if (source->id() != id)
            without.append(source);
    }
    setData(without);
    const QPointer<SourcesNotifier> self(this);
    try {
        auto removal = m_repository.deleteSource(id);
        co_await removal;
        log::app(QStringLiteral("removeSource db delete ok"));
        if (self)
            m_loads.forget(id);
    } catch (...) {
        log::app(QStringLiteral("removeSource error: ") + currentExceptionText() + QLatin1Char('\n'));
        if (self)
            setData(remembered);
        throw;
    }
    if (!self)
        co_return;
    if (m_invalidations.afterRemove)
        m_invalidations.afterRemove();
    log::app(QStringLiteral("removeSource invalidations done"));
}

QCoro::Task<> SourcesNotifier::refreshSource(IptvSourcePtr source) {
    log::app(QStringLiteral("refreshSource start name=") + source->name());
    m_loads.began(source, false);
    // A load cancelled because the notifier goes (at exit) resumes without it.
    const QPointer<SourcesNotifier> self(this);
    try {
        auto load = m_repository.loadSource(source);
        co_await load;
        log::app(QStringLiteral("refreshSource load ok"));
    } catch (const SourceGoneError &) {
        // Deleted while it loaded: nothing of it was written, and there is
        // nothing to tell.
        log::app(QStringLiteral("refreshSource: the source was deleted meanwhile"));
        if (self) {
            m_loads.ended(source, false, std::nullopt);
            m_loads.forget(source->id());
        }
        co_return;
    } catch (...) {
        log::app(QStringLiteral("refreshSource error: ") + currentExceptionText() + QLatin1Char('\n'));
        if (self)
            m_loads.ended(source, false, SourceFailure::of(std::current_exception()));
        throw;
    }
    if (!self)
        co_return;
    m_loads.ended(source, false, std::nullopt);
    if (m_invalidations.afterRefresh)
        m_invalidations.afterRefresh(source->id());
    log::app(QStringLiteral("refreshSource invalidations done"));
}

QCoro::Task<> SourcesNotifier::refreshAll() {
    // The notifier may go (at exit, or a scope reset) while a source loads.
    const QPointer<SourcesNotifier> self(this);
    QList<IptvSourcePtr> sources;
    if (const QList<IptvSourcePtr> *current = state().valueOrNull()) {
        sources = *current;
    } else {
        auto waiting = future();
        sources = co_await waiting;
    }
    if (sources.isEmpty())
        co_return;
    log::app(QStringLiteral("refreshAll start count=") + QString::number(sources.size()));
    for (const IptvSourcePtr &listed : sources) {
        if (!self)
            co_return;
        // The list as it is now: a source deleted while the ones before it
        // loaded is not loaded again, an edited one is loaded as it is now.
        const IptvSourcePtr source = self->listedSource(listed->id());
        if (!source)
            continue;
        try {
            auto refresh = self->refreshSource(source);
            co_await refresh;
        } catch (...) {
            // logged by refreshSource; the next source follows
        }
    }
    log::app(QStringLiteral("refreshAll done"));
}

IptvSourcePtr SourcesNotifier::listedSource(const QString &id) const {
    if (const QList<IptvSourcePtr> *list = peek().valueOrNull()) {
        for (const IptvSourcePtr &source : *list) {
            if (source->id() == id)
                return source;
        }
    }
    return nullptr;
}

} // namespace morvet
