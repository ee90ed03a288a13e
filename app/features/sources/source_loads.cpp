/*
 * Keeps, by source id, which loads run, how they ended and which sources are still being added. A
 * first load passes through began(), ended() and listRead(): the first puts the source in
 * m_adding, the second marks it settled, and the third drops it once a list contains it. Guide
 * failures are kept apart from those of the loads.
 */
#include "features/sources/source_loads.h"

namespace morvet {

bool SourceLoads::isAdding(const QString &id) const {
    for (const IptvSourcePtr &source : m_adding) {
        if (source->id() == id)
            return true;
    }
    return false;
}

std::optional<SourceFailure> SourceLoads::failure(const QString &id) const {
    const auto found = m_failures.constFind(id);
    return found == m_failures.constEnd() ? std::nullopt : std::optional<SourceFailure>(*found);
}

QList<SourceLoads::FailedFirstLoad> SourceLoads::takeUnreported() { return std::exchange(m_unreported, {}); }

void SourceLoads::began(const IptvSourcePtr &source, bool first) {
    const QString &id = source->id();
    if (first && !isAdding(id))
        m_adding.append(source);
    // A count, not a flag, as loads of one source may overlap: with two running, the first to end
    // leaves 1 and the entry stays.
    ++m_running[id];
    Q_EMIT changed(id);
}

void SourceLoads::ended(const IptvSourcePtr &source, bool first, const std::optional<SourceFailure> &failure,
                        const QList<MediaKind> &unreadCategories) {
    const QString &id = source->id();
    if (--m_running[id] <= 0)
        m_running.remove(id);
    // A load cancelled because its source is being deleted tells nothing
    // about the source.
    const bool failed = failure && failure->kind != SourceFailure::Kind::Cancelled;
    if (failed) {
        m_failures.insert(id, *failure); // what the load before left stays as it was
    } else if (!failure) {
        // A cancelled load enters neither branch, so the failure and the unread categories from
        // before it stay.
        m_failures.remove(id);
        if (unreadCategories.isEmpty())
            m_unreadCategories.remove(id);
        else
            m_unreadCategories.insert(id, unreadCategories);
    }
    if (first) {
        m_settled.insert(id);
        if (failed)
            m_unreported.append({id, source->name(), *failure});
    }
    // The state is fully written by now, so a slot called directly sees the finished result and
    // takeUnreported() already has the failure.
    Q_EMIT changed(id);
    if (first && failed)
        Q_EMIT firstLoadFailed();
}

std::optional<SourceFailure> SourceLoads::guideFailure(const QString &id) const {
    const auto found = m_guideFailures.constFind(id);
    return found == m_guideFailures.constEnd() ? std::nullopt : std::optional<SourceFailure>(*found);
}

void SourceLoads::guideEnded(const QString &sourceId, const std::optional<SourceFailure> &failure) {
    if (failure && failure->kind == SourceFailure::Kind::Cancelled)
        return;
    const std::optional<SourceFailure> before = guideFailure(sourceId);
    if (failure)
        m_guideFailures.insert(sourceId, *failure);
    else
        m_guideFailures.remove(sourceId);
    // The same failure again, or another success, emits nothing.
    if (before != failure)
        Q_EMIT changed(sourceId);
}

void SourceLoads::listRead(const QList<IptvSourcePtr> &list) {
    if (m_settled.isEmpty())
        return;
    bool dropped = false;
    for (const IptvSourcePtr &source : list) {
        // A source whose first load still runs is not settled and stays in m_adding, even if the
        // list has it.
        if (!m_settled.remove(source->id()))
            continue;
        m_adding.removeIf([&source](const IptvSourcePtr &added) { return added->id() == source->id(); });
        dropped = true;
    }
    if (dropped)
        Q_EMIT changed(QString());
}

// m_running is left alone: a load still under way is counted down by its own ended().
void SourceLoads::forget(const QString &id) {
    m_adding.removeIf([&id](const IptvSourcePtr &source) { return source->id() == id; });
    m_settled.remove(id);
    m_failures.remove(id);
    m_unreadCategories.remove(id);
    m_guideFailures.remove(id);
    m_unreported.removeIf([&id](const FailedFirstLoad &f) { return f.sourceId == id; });
    Q_EMIT changed(id);
}

} // namespace morvet
