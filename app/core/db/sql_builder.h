#pragma once

// Internal to core/db: the SQL text of the typed statements, composed from a
// table's descriptor. Names come only from the descriptor; every value is a
// "?" parameter, collected in binding order.

#include "core/db/query.h"
#include "core/db/table_schema.h"

#include <QByteArray>

#include <cstdint>
#include <utility>
#include <vector>

namespace morvet::sqlbuilder {

// Which columns a companion carries: bit i for column i, kRowidBit for rowid.
using ColumnMask = std::uint32_t;
inline constexpr ColumnMask kRowidBit = ColumnMask(1) << 31;

enum class InsertMode { Insert, InsertOrReplace, InsertOrUpdate };

using Ordering = std::vector<std::pair<int, bool>>; // column, descending

// " WHERE ..." (empty without a filter); appends the filter's values to args.
void appendWhere(QByteArray &sql, const TableInfo &table, const FilterNode *filter, std::vector<SqlValue> &args);

QByteArray select(const TableInfo &table, const FilterNode *filter, const Ordering &order, int limit,
                  std::vector<SqlValue> &args);
// "SELECT count(*) FROM ..." with the filter.
QByteArray count(const TableInfo &table, const FilterNode *filter, std::vector<SqlValue> &args);
QByteArray selectMax(const TableInfo &table, int column, const FilterNode *filter, std::vector<SqlValue> &args);
QByteArray insert(const TableInfo &table, ColumnMask columns, InsertMode mode);
// "UPDATE ... SET ..." for the present columns, then the filter.
QByteArray update(const TableInfo &table, ColumnMask columns, const FilterNode *filter, std::vector<SqlValue> &args);
QByteArray remove(const TableInfo &table, const FilterNode *filter, std::vector<SqlValue> &args);

} // namespace morvet::sqlbuilder
