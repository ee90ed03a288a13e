/*
 * Composes SQL text from a table descriptor and a filter tree, one function per kind of statement.
 * Filter values are appended to args in the same left-to-right walk that writes their question
 * marks, so both orders agree. Column values of insert and update are not collected here: the
 * caller binds them in the order in which the column mask is walked. An absent filter leaves out
 * the WHERE clause, so the statement covers the whole table.
 */
#include "core/db/sql_builder.h"

namespace morvet::sqlbuilder {

namespace {

void appendName(QByteArray &sql, const QString &name) { sql += quotedName(name).toUtf8(); }

// Apart from kRowidColumn, the number is used unchecked as an index into the table's columns, so
// it must be a valid one.
void appendColumn(QByteArray &sql, const TableInfo &table, int column) {
    if (column == kRowidColumn) {
        sql += "\"rowid\"";
        return;
    }
    appendName(sql, table.columns[size_t(column)].sqlName);
}

// Walks the tree depth first, left before right. NotNull adds no parameter, so args grows only
// with Equals nodes.
void appendFilter(QByteArray &sql, const TableInfo &table, const FilterNode &node, std::vector<SqlValue> &args) {
    switch (node.op) {
    case FilterNode::Op::Equals:
        appendColumn(sql, table, node.column);
        sql += " = ?";
        args.push_back(node.value);
        return;
    case FilterNode::Op::NotNull:
        appendColumn(sql, table, node.column);
        sql += " IS NOT NULL";
        return;
    case FilterNode::Op::And:
    case FilterNode::Op::Or:
        // The parentheses keep the grouping of the tree whatever the precedence of AND and OR. For
        // example, a && (b || c) over equalities becomes ("a" = ? AND ("b" = ? OR "c" = ?)).
        sql += '(';
        appendFilter(sql, table, *node.left, args);
        sql += node.op == FilterNode::Op::And ? " AND " : " OR ";
        appendFilter(sql, table, *node.right, args);
        sql += ')';
        return;
    }
}

// Visits the set columns in ascending order and rowid last; values must be bound in this order.
// Mask 0b101 with kRowidBit gives column 0, column 2, rowid. Bit 31 is taken by rowid, which
// leaves bits 0 to 30 for columns.
template <class F>
void forEachPresent(const TableInfo &table, ColumnMask columns, F &&f) {
    for (size_t i = 0; i < table.columns.size(); ++i) {
        if (columns & (ColumnMask(1) << i))
            f(table.columns[i].sqlName);
    }
    if (columns & kRowidBit)
        f(QStringLiteral("rowid"));
}

} // namespace

void appendWhere(QByteArray &sql, const TableInfo &table, const FilterNode *filter, std::vector<SqlValue> &args) {
    if (!filter)
        return;
    sql += " WHERE ";
    appendFilter(sql, table, *filter, args);
}

QByteArray select(const TableInfo &table, const FilterNode *filter, const Ordering &order, int limit,
                  std::vector<SqlValue> &args) {
    QByteArray sql = "SELECT ";
    for (size_t i = 0; i < table.columns.size(); ++i) {
        if (i)
            sql += ", ";
        appendName(sql, table.columns[i].sqlName);
    }
    sql += " FROM ";
    appendName(sql, table.sqlName);
    appendWhere(sql, table, filter, args);
    for (size_t i = 0; i < order.size(); ++i) {
        sql += i ? ", " : " ORDER BY ";
        appendColumn(sql, table, order[i].first);
        sql += order[i].second ? " DESC" : " ASC";
    }
    // Zero or a negative limit means no limit.
    if (limit > 0)
        sql += " LIMIT " + QByteArray::number(limit);
    sql += ';';
    return sql;
}

QByteArray count(const TableInfo &table, const FilterNode *filter, std::vector<SqlValue> &args) {
    QByteArray sql = "SELECT count(*) FROM ";
    appendName(sql, table.sqlName);
    appendWhere(sql, table, filter, args);
    sql += ';';
    return sql;
}

// MAX over no rows still returns one row, holding NULL.
QByteArray selectMax(const TableInfo &table, int column, const FilterNode *filter, std::vector<SqlValue> &args) {
    QByteArray sql = "SELECT MAX(";
    appendColumn(sql, table, column);
    sql += ") FROM ";
    appendName(sql, table.sqlName);
    appendWhere(sql, table, filter, args);
    sql += ';';
    return sql;
}

QByteArray insert(const TableInfo &table, ColumnMask columns, InsertMode mode) {
    QByteArray sql = mode == InsertMode::InsertOrReplace ? "INSERT OR REPLACE INTO " : "INSERT INTO ";
    appendName(sql, table.sqlName);
    // An empty column list with VALUES () is not valid SQLite, so a row without given columns
    // needs this form. The mode's conflict clause is not added here.
    if (columns == 0) {
        sql += " DEFAULT VALUES;";
        return sql;
    }
    QByteArray names;
    QByteArray values;
    QByteArray updates;
    forEachPresent(table, columns, [&](const QString &name) {
        if (!names.isEmpty()) {
            names += ", ";
            values += ", ";
            updates += ", ";
        }
        const QByteArray quoted = quotedName(name).toUtf8();
        names += quoted;
        values += '?';
        // "excluded" names the row the insert tried to write, so the update part reuses the bound
        // values and needs no parameters of its own.
        updates += quoted + " = \"excluded\"." + quoted;
    });
    sql += " (" + names + ") VALUES (" + values + ')';
    if (mode == InsertMode::InsertOrUpdate) {
        // The conflict target is the primary key, so a clash on another unique constraint still
        // fails instead of updating.
        sql += " ON CONFLICT (";
        for (size_t i = 0; i < table.primaryKey.size(); ++i) {
            if (i)
                sql += ", ";
            appendColumn(sql, table, table.primaryKey[i]);
        }
        sql += ") DO UPDATE SET " + updates;
    }
    sql += ';';
    return sql;
}

// The SET parameters come before those of the filter: with three columns set, the first value in
// args belongs to parameter 4. The mask must name at least one column, because an empty SET list
// does not parse.
QByteArray update(const TableInfo &table, ColumnMask columns, const FilterNode *filter, std::vector<SqlValue> &args) {
    QByteArray sql = "UPDATE ";
    appendName(sql, table.sqlName);
    sql += " SET ";
    bool first = true;
    forEachPresent(table, columns, [&](const QString &name) {
        if (!first)
            sql += ", ";
        first = false;
        appendName(sql, name);
        sql += " = ?";
    });
    appendWhere(sql, table, filter, args);
    sql += ';';
    return sql;
}

QByteArray remove(const TableInfo &table, const FilterNode *filter, std::vector<SqlValue> &args) {
    QByteArray sql = "DELETE FROM ";
    appendName(sql, table.sqlName);
    appendWhere(sql, table, filter, args);
    sql += ';';
    return sql;
}

} // namespace morvet::sqlbuilder
