/*
 * Holds the non-template parts of table objects: primary key names, hashing, the missing-value
 * error, and the by-name lookup through which Table::map reads a row.
 */
#include "core/db/table.h"

namespace morvet {

QStringList TableBase::primaryKey() const {
    QStringList keys;
    for (int index : info().primaryKey)
        keys << info().columns[size_t(index)].sqlName;
    return keys;
}

// Hashes the same two names that operator== compares, so equal tables hash alike whatever their
// database.
size_t qHash(const TableBase &table, size_t seed) { return qHashMulti(seed, table.sqlName(), table.tableName()); }

namespace dbdetail {

void throwMissingValue(const TableInfo &table, int column, bool absent) {
    const QString name = table.columns[size_t(column)].sqlName;
    throw AppError(absent ? QStringLiteral("The result has no column \"%1\" of \"%2\"").arg(name, table.sqlName)
                          : QStringLiteral("The column \"%1\" of \"%2\" holds NULL but admits none")
                                .arg(name, table.sqlName));
}

NamedValueSource::NamedValueSource(const QHash<QString, SqlValue> &data, const TableInfo &table,
                                   const QString &prefix) {
    m_values.reserve(table.columns.size());
    for (const ColumnInfo &column : table.columns) {
        const QString key = prefix.isEmpty() ? column.sqlName : prefix + QLatin1Char('.') + column.sqlName;
        const auto it = data.constFind(key);
        // Keeps pointers into data, which must outlive this source unchanged; nullptr marks an
        // absent key, as distinct from a stored NULL.
        m_values.push_back(it == data.constEnd() ? nullptr : &it.value());
    }
}

} // namespace dbdetail
} // namespace morvet
