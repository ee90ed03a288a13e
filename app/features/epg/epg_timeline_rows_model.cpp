/*
 * Presents a chosen subset of a channel list as a flat Qt list model. The list and the chosen
 * positions are replaced together by setRows, and a lookup goes from row to position to channel
 * through itemAt, which data also uses. Positions are checked once on entry, so later lookups need
 * to check just the row.
 */
#include "features/epg/epg_timeline_rows_model.h"

namespace morvet {

namespace {

bool sameChannels(const MediaItemList &a, const QList<qsizetype> &aRows, const MediaItemList &b,
                  const QList<qsizetype> &bRows) {
    if (aRows.size() != bRows.size())
        return false;
    for (qsizetype i = 0; i < aRows.size(); ++i) {
        if (a.at(aRows[i]).id() != b.at(bRows[i]).id())
            return false;
    }
    return true;
}

} // namespace

EpgTimelineRowsModel::EpgTimelineRowsModel(QObject *parent) : QAbstractListModel(parent) {}

void EpgTimelineRowsModel::setRows(MediaItemList channels, QList<qsizetype> shown) {
    for (qsizetype position : shown) {
        if (position < 0 || position >= channels.size()) {
            shown.clear(); // a caller's mistake: show nothing rather than read past the list
            break;
        }
    }
    // The positions were checked above, so both lists can be indexed here. An empty result goes to
    // the reset path, since dataChanged needs a first and a last row.
    if (!shown.isEmpty() && sameChannels(m_channels, m_shown, channels, shown)) {
        m_channels = std::move(channels);
        m_shown = std::move(shown);
        Q_EMIT dataChanged(index(0), index(int(m_shown.size()) - 1));
        return;
    }
    // Taken before the members are replaced; a reset from 5 rows to 5 other rows sends no
    // countChanged.
    const qsizetype before = m_shown.size();
    beginResetModel();
    m_channels = std::move(channels);
    m_shown = std::move(shown);
    endResetModel();
    if (before != m_shown.size())
        Q_EMIT countChanged();
}

MediaItem EpgTimelineRowsModel::itemAt(int row) const {
    if (row < 0 || row >= m_shown.size())
        return {};
    return m_channels.at(m_shown.at(row));
}

int EpgTimelineRowsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant EpgTimelineRowsModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MediaItem item = itemAt(index.row());
    switch (role) {
    case ItemIdRole:
        return item.id();
    case NameRole:
        return item.displayName();
    case LogoRole:
        return item.logoUrl().trimmed();
    default:
        return {};
    }
}

QHash<int, QByteArray> EpgTimelineRowsModel::roleNames() const {
    return {{ItemIdRole, "itemId"}, {NameRole, "name"}, {LogoRole, "logo"}};
}

} // namespace morvet
