/*
 * Presents watchlists as rows, joining three separately set parts by list identifier: the lists,
 * their item counts and the ticked identifiers. Replacing the lists resets the model, but keeps
 * counts and ticks, so these may arrive before their list does. A changed count or tick goes
 * through announce(), which signals one role of the matching row.
 */
#include "features/library/watchlist_cards_model.h"

namespace morvet {

WatchlistCardsModel::WatchlistCardsModel(QObject *parent) : QAbstractListModel(parent) {}

void WatchlistCardsModel::setLists(QList<WatchlistInfo> lists) {
    const int before = count();
    beginResetModel();
    m_lists = std::move(lists);
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

void WatchlistCardsModel::announce(const QString &id, int role) {
    for (int row = 0; row < count(); ++row) {
        if (m_lists.at(row).id == id) {
            const QModelIndex at = index(row);
            Q_EMIT dataChanged(at, at, {role});
        }
    }
}

void WatchlistCardsModel::setItemCount(const QString &id, int n) {
    // The fallback of -1 tells an unknown count from a known 0, so a first count of 0 is stored
    // and announced too.
    if (m_counts.value(id, -1) == n)
        return;
    m_counts.insert(id, n);
    announce(id, ItemCountRole);
}

void WatchlistCardsModel::setChecked(QSet<QString> ids) {
    if (ids == m_checked)
        return;
    // The new set is in place before any signal, because data() reads m_checked. Going from {a, b}
    // to {b, c} announces a and c, but not b.
    const QSet<QString> old = std::exchange(m_checked, std::move(ids));
    for (const WatchlistInfo &list : m_lists) {
        if (old.contains(list.id) != m_checked.contains(list.id))
            announce(list.id, CheckedRole);
    }
}

const WatchlistInfo *WatchlistCardsModel::listAt(int row) const {
    return row >= 0 && row < count() ? &m_lists.at(row) : nullptr;
}

// A flat list: a valid parent is a row, and rows have no children.
int WatchlistCardsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant WatchlistCardsModel::data(const QModelIndex &index, int role) const {
    const WatchlistInfo *list = listAt(index.row());
    if (!list || index.parent().isValid())
        return {};
    switch (role) {
    case IdRole:
        return list->id;
    case NameRole:
        return list->name;
    case DescriptionRole:
        return list->description.value_or(QString());
    case ItemCountRole:
        return m_counts.value(list->id);
    case CheckedRole:
        return m_checked.contains(list->id);
    default:
        return {};
    }
}

QHash<int, QByteArray> WatchlistCardsModel::roleNames() const {
    return {{IdRole, "watchlistId"},
            {NameRole, "name"},
            {DescriptionRole, "description"},
            {ItemCountRole, "itemCount"},
            {CheckedRole, "ticked"}};
}

} // namespace morvet
