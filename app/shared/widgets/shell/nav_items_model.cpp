/*
 * Serves navigation items to the views and reports changes as narrowly as it can. setItems resets
 * the list only when the routes, positions or "more" flags differ, and otherwise replaces labels
 * and icons in place. The selection is stored apart from the items, as a position, so it outlasts
 * both kinds of update and is compared when a view reads SelectedRole.
 */
#include "shared/widgets/shell/nav_items_model.h"

#include <algorithm>
#include <utility>

namespace morvet {

NavItemsModel::NavItemsModel(QObject *parent) : QAbstractListModel(parent) {}

void NavItemsModel::setItems(QList<Item> items) {
    const bool sameRows = items.size() == m_items.size() &&
                          std::equal(items.begin(), items.end(), m_items.begin(), [](const Item &a, const Item &b) {
                              return a.route == b.route && a.position == b.position && a.more == b.more;
                          });
    if (!sameRows) {
        const int before = count();
        beginResetModel();
        m_items = std::move(items);
        endResetModel();
        if (count() != before)
            Q_EMIT countChanged();
        return;
    }
    // One signal covers the span from the first to the last changed row: if rows 1 and 3 changed,
    // it names 1 to 3, row 2 included.
    int first = -1;
    int last = -1;
    for (int i = 0; i < count(); ++i) {
        if (items[i].label == m_items[i].label && items[i].icon == m_items[i].icon)
            continue;
        m_items[i] = std::move(items[i]);
        if (first < 0)
            first = i;
        last = i;
    }
    if (first >= 0)
        Q_EMIT dataChanged(index(first), index(last), {LabelRole, IconRole});
}

void NavItemsModel::setSelected(int position) {
    if (position == m_selected)
        return;
    // The new position is stored before either signal, because views answer dataChanged by reading
    // SelectedRole again.
    const int previous = std::exchange(m_selected, position);
    changedAt(previous, {SelectedRole});
    changedAt(position, {SelectedRole});
}

// Matches Item::position, not the row number, so a position that no item here has emits nothing.
void NavItemsModel::changedAt(int position, const QList<int> &roles) {
    for (int i = 0; i < count(); ++i) {
        if (m_items[i].position == position)
            Q_EMIT dataChanged(index(i), index(i), roles);
    }
}

int NavItemsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant NavItemsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const Item &item = m_items.at(index.row());
    switch (role) {
    case LabelRole:
        return item.label;
    case IconRole:
        return item.icon;
    case RouteRole:
        return item.route;
    case SelectedRole:
        return item.position == m_selected;
    case MoreRole:
        return item.more;
    default:
        return {};
    }
}

QHash<int, QByteArray> NavItemsModel::roleNames() const {
    return {{LabelRole, "label"},
            {IconRole, "icon"},
            {RouteRole, "route"},
            {SelectedRole, "selected"},
            {MoreRole, "more"}};
}

} // namespace morvet
