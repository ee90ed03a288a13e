#pragma once

#include "features/library/watchlist_info.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QQmlEngine>
#include <QSet>

namespace morvet {

// The watchlists as cards (the watchlists page) or as check rows (the
// add-to-watchlist sheet), in store order, with each list's item count and
// whether it holds the item the sheet is about. A count or a tick that
// changes updates only its row.
class WatchlistCardsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The watchlists come from the screens' view models")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, DescriptionRole, ItemCountRole, CheckedRole };

    explicit WatchlistCardsModel(QObject *parent = nullptr);

    void setLists(QList<WatchlistInfo> lists);
    void setItemCount(const QString &id, int count);
    void setChecked(QSet<QString> ids);

    const QList<WatchlistInfo> &lists() const { return m_lists; }
    const WatchlistInfo *listAt(int row) const;
    int count() const { return int(m_lists.size()); }
    int itemCount(const QString &id) const { return m_counts.value(id); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    void announce(const QString &id, int role);

    QList<WatchlistInfo> m_lists;
    QHash<QString, int> m_counts;
    QSet<QString> m_checked;
};

} // namespace morvet
