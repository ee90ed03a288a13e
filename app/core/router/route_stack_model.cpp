/*
 * Turns a new page list into at most one removal and one insertion at the top of the old one.
 * setPages() counts the bottom rows whose keys agree in both lists, drops the rows above them,
 * appends the new ones and then emits its signals, moved() last. The other methods read the rows
 * from m_pages, which setPages() alone changes.
 */
#include "core/router/route_stack_model.h"

namespace morvet {

namespace {
int keyOf(const QVariantMap &page) { return page.value(QStringLiteral("key")).toInt(); }
} // namespace

RouteStackModel::RouteStackModel(QObject *parent) : QAbstractListModel(parent) {}

void RouteStackModel::setPages(QList<QVariantMap> pages) {
    qsizetype kept = 0;
    // Keys 1, 2, 3 followed by 1, 2, 5 give kept = 2: row 2 is removed and inserted anew, the
    // count stays 3, so countChanged() is silent and moved(2) reports the swap.
    while (kept < m_pages.size() && kept < pages.size() && keyOf(m_pages[kept]) == keyOf(pages[kept]))
        ++kept;
    // Equal key lists end here without any signal, and the rows keep the descriptions they had,
    // since only keys are compared.
    if (kept == m_pages.size() && kept == pages.size())
        return;
    const QString oldTop = topLocation();
    const int oldCount = count();
    if (kept < m_pages.size()) {
        beginRemoveRows({}, static_cast<int>(kept), oldCount - 1);
        m_pages.resize(kept);
        endRemoveRows();
    }
    if (kept < pages.size()) {
        beginInsertRows({}, static_cast<int>(kept), static_cast<int>(pages.size()) - 1);
        for (qsizetype i = kept; i < pages.size(); ++i)
            m_pages.append(std::move(pages[i]));
        endInsertRows();
    }
    if (count() != oldCount)
        Q_EMIT countChanged();
    if (topLocation() != oldTop)
        Q_EMIT topLocationChanged();
    Q_EMIT moved(static_cast<int>(kept));
}

QString RouteStackModel::topLocation() const {
    return m_pages.isEmpty() ? QString() : m_pages.last().value(QStringLiteral("location")).toString();
}

QVariantMap RouteStackModel::get(int row) const {
    return row >= 0 && row < m_pages.size() ? m_pages.at(row) : QVariantMap();
}

int RouteStackModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant RouteStackModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const QVariantMap &page = m_pages.at(index.row());
    switch (role) {
    case KeyRole:
        return page.value(QStringLiteral("key"));
    case Qt::DisplayRole:
    case LocationRole:
        return page.value(QStringLiteral("location"));
    case NameRole:
        return page.value(QStringLiteral("name"));
    case PageRole:
        return page;
    default:
        return {};
    }
}

QHash<int, QByteArray> RouteStackModel::roleNames() const {
    return {{KeyRole, "key"}, {LocationRole, "location"}, {NameRole, "name"}, {PageRole, "page"}};
}

} // namespace morvet
