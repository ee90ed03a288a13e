#pragma once

#include "features/sources/iptv_source.h"
#include "features/sources/media_kind.h"
#include "features/sources/source_failure.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace morvet {

// What the source screens show of the loads that SourcesNotifier runs: the
// sources being added (saved, first load running, not yet in the list read
// back), which sources are loading, how each one's last load ended, and the
// failed first loads no screen has reported yet; and how each source's last
// guide fetch ended (told by the guide's notifier). Held for the run, in
// memory only. A load or fetch cancelled because its source is deleted
// changes nothing here.
class SourceLoads : public QObject {
    Q_OBJECT
public:
    struct FailedFirstLoad {
        QString sourceId;
        QString name;
        SourceFailure failure;
    };

    using QObject::QObject;

    // Sources saved by addSource and not yet in the list read back, oldest
    // first.
    const QList<IptvSourcePtr> &adding() const { return m_adding; }
    bool isAdding(const QString &id) const;
    bool isLoading(const QString &id) const { return m_running.value(id) > 0; }
    // The failure of the source's last load, none after a load succeeded.
    std::optional<SourceFailure> failure(const QString &id) const;
    // The kinds whose category list the source's last load that ended well
    // could not read (their items kept the names of the load before).
    QList<MediaKind> unreadCategories(const QString &id) const { return m_unreadCategories.value(id); }

    // The failure of the source's last guide fetch, none after one succeeded.
    std::optional<SourceFailure> guideFailure(const QString &id) const;

    // Failed first loads not reported yet, oldest first; each is given once.
    QList<FailedFirstLoad> takeUnreported();
    bool hasUnreported() const { return !m_unreported.isEmpty(); }

    // --- told by SourcesNotifier ------------------------------------------
    // A load of the source begins; first: the load of addSource.
    void began(const IptvSourcePtr &source, bool first);
    // The load ended; failure none on success, unreadCategories those of a
    // load that ended well.
    void ended(const IptvSourcePtr &source, bool first, const std::optional<SourceFailure> &failure,
               const QList<MediaKind> &unreadCategories = {});
    // The source list was read again: added sources whose load has ended
    // and that it holds are no longer shown as being added.
    void listRead(const QList<IptvSourcePtr> &list);
    // The source was removed.
    void forget(const QString &id);

    // --- told by the guide's notifier ---------------------------------------
    // A guide fetch of the source ended; failure none on success.
    void guideEnded(const QString &sourceId, const std::optional<SourceFailure> &failure);

Q_SIGNALS:
    // Something about the source changed (an empty id: several).
    void changed(const QString &sourceId);
    // A failed first load waits to be reported (takeUnreported()).
    void firstLoadFailed();

private:
    QList<IptvSourcePtr> m_adding;
    QSet<QString> m_settled; // added sources whose first load has ended
    QHash<QString, int> m_running;
    QHash<QString, SourceFailure> m_failures;
    QHash<QString, QList<MediaKind>> m_unreadCategories;
    QHash<QString, SourceFailure> m_guideFailures;
    QList<FailedFirstLoad> m_unreported;
};

} // namespace morvet
