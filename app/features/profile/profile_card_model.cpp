/*
 * Presents prepared profile cards to QML as a flat list: setRows passes new rows to the base
 * class, and data returns one field of a row for each role. A new field has to be added to Row,
 * Role, data and roleNames together.
 */
#include "features/profile/profile_card_model.h"

namespace morvet {

ProfileCardModel::ProfileCardModel(QObject *parent) : SourceRowsModelBase(parent) {}

// Rows are exchanged through replaceRows and not by plain assignment, because views learn of
// changes from the model's signals.
void ProfileCardModel::setRows(QList<Row> rows) { replaceRows(m_rows, std::move(rows)); }

// A valid parent is a card, and cards have no children; returning the size there would make each
// card look like a parent of the whole list.
int ProfileCardModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : static_cast<int>(m_rows.size()); }

QVariant ProfileCardModel::data(const QModelIndex &index, int role) const {
    // This rejects invalid, foreign and out-of-range indexes, so the row lookup below stays within
    // m_rows.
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
    case HasAccountRole:
        return row.hasAccount;
    case ChipTextRole:
        return row.chipText;
    case ChipColorRole:
        return row.chipColor;
    case UsernameRole:
        return row.username;
    case ExpiryRole:
        return row.expiry;
    case ConnectionsRole:
        return row.connections;
    case FormatsRole:
        return row.formats;
    case ServerRole:
        return row.server;
    case TimezoneRole:
        return row.timezone;
    case MessageRole:
        return row.message;
    case DetailRole:
        return row.detail;
    case FailedRole:
        return row.failed;
    case UpdatedRole:
        return row.updated;
    default:
        // Roles without a field here, such as Qt::DisplayRole, give an invalid QVariant.
        return {};
    }
}

QHash<int, QByteArray> ProfileCardModel::roleNames() const {
    // QML delegates bind to these names, so renaming one breaks its bindings without a C++ compile
    // error.
    return {{SourceIdRole, "sourceId"},       {NameRole, "name"},
            {KindLabelRole, "kindLabel"},     {HasAccountRole, "hasAccount"},
            {ChipTextRole, "chipText"},       {ChipColorRole, "chipColor"},
            {UsernameRole, "username"},       {ExpiryRole, "expiry"},
            {ConnectionsRole, "connections"}, {FormatsRole, "formats"},
            {ServerRole, "server"},           {TimezoneRole, "timezone"},
            {MessageRole, "message"},         {DetailRole, "detail"},
            {FailedRole, "failed"},
            {UpdatedRole, "updated"}};
}

} // namespace morvet
