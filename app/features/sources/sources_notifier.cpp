#include "features/sources/sources_notifier.h"

#include "core/utils/detached.h"
#include "core/utils/log.h"
#include "features/sources/source_repository.h"

namespace morvet {

SourcesNotifier::SourcesNotifier(SourceRepository &repository, Invalidations invalidations)
    : AsyncProvider<QList<IptvSourcePtr>>([&repository] { return repository.listSources(); }),
      m_repository(repository), m_invalidations(std::move(invalidations)) {}

QCoro::Task<> SourcesNotifier::addSource(IptvSourcePtr source) {
    auto save = m_repository.upsertSource(source);
    co_await save;
    try {
        auto load = m_repository.loadSource(source);
        co_await load;
    } catch (const std::exception &) {
        // The source stays saved; its card shows it without channels until a
        // later refresh succeeds.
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
    try {
        auto removal = m_repository.deleteSource(id);
        co_await removal;
        log::app(QStringLiteral("removeSource db delete ok"));
    } catch (...) {
        log::app(QStringLiteral("removeSource error: ") + currentExceptionText() + QLatin1Char('\n'));
        setData(remembered);
        throw;
    }
    if (m_invalidations.afterRemove)
        m_invalidations.afterRemove();
    log::app(QStringLiteral("removeSource invalidations done"));
}

QCoro::Task<> SourcesNotifier::refreshSource(IptvSourcePtr source) {
    log::app(QStringLiteral("refreshSource start name=") + source->name());
    try {
        auto load = m_repository.loadSource(source);
        co_await load;
        log::app(QStringLiteral("refreshSource load ok"));
    } catch (...) {
        log::app(QStringLiteral("refreshSource error: ") + currentExceptionText() + QLatin1Char('\n'));
        throw;
    }
    if (m_invalidations.afterRefresh)
        m_invalidations.afterRefresh(source->id());
    log::app(QStringLiteral("refreshSource invalidations done"));
}

QCoro::Task<> SourcesNotifier::refreshAll() {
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
    for (const IptvSourcePtr &source : sources) {
        try {
            auto refresh = refreshSource(source);
            co_await refresh;
        } catch (...) {
            // logged by refreshSource; the next source follows
        }
    }
    log::app(QStringLiteral("refreshAll done"));
}

} // namespace morvet
