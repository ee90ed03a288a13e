/*
 * Serves prepared text rows to QML lists. A new list replaces the old one in a single model reset,
 * and views then read the stored fields by role.
 */
#include "features/tmdb/tmdb_row_model.h"

namespace morvet {

void TmdbRowModel::setRows(QList<Row> rows) {
    // An equal list is ignored, which spares attached views from rebuilding their delegates.
    if (rows == m_rows)
        return;
    // Taken before the rows are replaced: swapping 3 rows for 3 others resets the model but sends
    // no countChanged.
    const qsizetype before = m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (m_rows.size() != before)
        Q_EMIT countChanged();
}

int TmdbRowModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant TmdbRowModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case TitleRole:
        return row.title;
    case DetailRole:
        return row.detail;
    case PosterRole:
        return row.poster;
    case YearRole:
        return row.year;
    case VoteRole:
        return row.vote;
    case BadgeRole:
        return row.badge;
    case PickableRole:
        return row.pickable;
    case LinesRole:
        // An empty detail gives a list holding one empty text, not an empty list.
        return row.detail.split(QLatin1Char('\n'));
    default:
        return {};
    }
}

QHash<int, QByteArray> TmdbRowModel::roleNames() const {
    return {{TitleRole, "title"}, {DetailRole, "detail"}, {PosterRole, "poster"}, {YearRole, "year"},
            {VoteRole, "vote"},   {BadgeRole, "badge"},   {PickableRole, "pickable"}, {LinesRole, "lines"}};
}

} // namespace morvet
