/*
 * Feeds the source tiles to QML as a flat, read-only list in which each role reads one field of a
 * row. Rows arrive whole through setRows, which passes the held list and the new one to the base
 * class to replace; a view then reads them through data() under the names roleNames() gives.
 * Nothing is computed or translated here, so a text changes only when new rows are set.
 */
#include "features/sources/source_tile_model.h"

namespace morvet {

SourceTileModel::SourceTileModel(QObject *parent) : SourceRowsModelBase(parent) {}

void SourceTileModel::setRows(QList<Row> rows) { replaceRows(m_rows, std::move(rows)); }

// Rows have no children, so a valid parent counts 0.
int SourceTileModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : static_cast<int>(m_rows.size()); }

QVariant SourceTileModel::data(const QModelIndex &index, int role) const {
    // Guards the indexing of m_rows below: an index that is invalid, out of range or has a parent
    // yields an empty QVariant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case SourceIdRole:
        return row.sourceId;
    case NameRole:
        return row.name;
    case KindLabelRole:
        return row.kindLabel;
    case DetailRole:
        return row.detail;
    case UpdatedRole:
        return row.updated;
    case CountsRole:
        return row.counts;
    case FailureRole:
        return row.failure;
    case FailureDetailRole:
        return row.failureDetail;
    case WarningRole:
        return row.warning;
    case GuideFailureRole:
        return row.guideFailure;
    case GuideFailureDetailRole:
        return row.guideFailureDetail;
    case LoadingRole:
        return row.loading;
    case RefreshingRole:
        return row.refreshing;
    case DeletingRole:
        return row.deleting;
    default:
        return {};
    }
}

// Delegates bind to these names. A new role needs its case in data() as well, or it reads as an
// empty value.
QHash<int, QByteArray> SourceTileModel::roleNames() const {
    return {{SourceIdRole, "sourceId"},   {NameRole, "name"},       {KindLabelRole, "kindLabel"},
            {DetailRole, "detail"},       {UpdatedRole, "updated"}, {CountsRole, "counts"},
            {FailureRole, "failure"},     {FailureDetailRole, "failureDetail"},
            {WarningRole, "warning"},
            {GuideFailureRole, "guideFailure"}, {GuideFailureDetailRole, "guideFailureDetail"},
            {LoadingRole, "loading"},     {RefreshingRole, "refreshing"},
            {DeletingRole, "deleting"}};
}

} // namespace morvet
