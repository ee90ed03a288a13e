#pragma once

// The building blocks of the table descriptors (tables.h): one ColumnDef per
// column ties the SQL name to the row field and the companion field, and the
// runtime TableInfo derived from it gives the DDL. Nullability comes from the
// row field's type (std::optional = nullable), the SQL type from the value
// kind, so the statements, the mapping and the validation cannot disagree.

#include "core/db/sql_value.h"
#include "core/db/value.h"

#include <QString>
#include <QStringView>

#include <array>
#include <tuple>
#include <vector>

namespace morvet {

// Specialised once per table in tables.h.
template <class Row>
struct TableDescriptor;

template <class Row>
concept TableRow = requires {
    typename TableDescriptor<Row>::Companion;
    TableDescriptor<Row>::columns;
};

template <class Companion>
concept TableCompanion = requires { typename Companion::Row; } && TableRow<typename Companion::Row>;

struct ColumnOptions {
    int since = 0;            // the schema version that brought the column; 0: with its table
    bool defaultZero = false; // DEFAULT 0
};

template <class RowT, class CompanionT, class FieldT>
struct ColumnDef {
    using Row = RowT;
    using Companion = CompanionT;
    using Field = FieldT;
    using Base = typename dbdetail::BaseOf<Field>::type;
    static constexpr bool nullable = dbdetail::IsOptional<Field>::value;
    static constexpr ValueKind kind = dbdetail::kindOf<Base>();

    const char *sqlName;
    Field Row::*rowField;
    Value<Base> Companion::*companionField;
    ColumnOptions options;
};

template <class Row, class Companion, class Field>
constexpr ColumnDef<Row, Companion, Field> column(const char *sqlName, Field Row::*rowField,
                                                  Value<typename dbdetail::BaseOf<Field>::type> Companion::*companionField,
                                                  ColumnOptions options = {}) {
    return {sqlName, rowField, companionField, options};
}

// Runtime description of one column.
struct ColumnInfo {
    QString sqlName;
    QString fieldName; // the SQL name in lower camel case
    ValueKind kind = ValueKind::Text;
    bool nullable = false;
    bool hasDefault = false; // DEFAULT 0
    int since = 1;

    QString sqlType() const;   // TEXT, INTEGER or REAL
    QString checkText() const; // the CHECK of a boolean column, else empty
    // A NOT NULL column without default: an insert must give it.
    bool isRequired() const { return !nullable && !hasDefault; }
    // "\"name\" TYPE NULL|NOT NULL[ DEFAULT 0][ CHECK (...)]"
    QString definition() const;
};

// Runtime description of one table.
struct TableInfo {
    QString sqlName;
    QString declarationName; // Sources
    QString rowName;         // Source
    QString companionName;   // SourcesCompanion
    int since = 1;
    std::vector<ColumnInfo> columns;
    std::vector<int> primaryKey; // column indices in key order

    // The creation statement of the table as it was at schema version
    // `version` (its columns with since <= version).
    QString createStatement(int version) const;
    QString addColumnStatement(QStringView columnName) const;
    int columnIndex(QStringView columnName) const; // -1 when missing
    const ColumnInfo &column(QStringView columnName) const;
};

// "name" (double quotes; names come only from the descriptors).
QString quotedName(QStringView name);
QString lowerCamelCase(QStringView snakeName);

namespace dbdetail {

template <class Row, class F>
void forEachColumn(F &&f) {
    std::apply(
        [&](const auto &...columns) {
            int index = 0;
            (f(columns, index++), ...);
        },
        TableDescriptor<Row>::columns);
}

template <class Row>
constexpr int columnCount() {
    return int(std::tuple_size_v<std::remove_cvref_t<decltype(TableDescriptor<Row>::columns)>>);
}

template <class Row>
TableInfo buildTableInfo() {
    using D = TableDescriptor<Row>;
    TableInfo info;
    info.sqlName = QString::fromLatin1(D::tableName);
    info.declarationName = QString::fromLatin1(D::declarationName);
    info.rowName = QString::fromLatin1(D::rowName);
    info.companionName = QString::fromLatin1(D::companionName);
    info.since = D::since;
    forEachColumn<Row>([&](const auto &c, int) {
        using C = std::remove_cvref_t<decltype(c)>;
        ColumnInfo column;
        column.sqlName = QString::fromLatin1(c.sqlName);
        column.fieldName = lowerCamelCase(column.sqlName);
        column.kind = C::kind;
        column.nullable = C::nullable;
        column.hasDefault = c.options.defaultZero;
        column.since = c.options.since ? c.options.since : D::since;
        info.columns.push_back(std::move(column));
    });
    for (const char *key : D::primaryKey)
        info.primaryKey.push_back(info.columnIndex(QString::fromLatin1(key)));
    return info;
}

} // namespace dbdetail

// The description of a row's table, built once from its descriptor.
template <TableRow Row>
const TableInfo &tableInfo() {
    static const TableInfo info = dbdetail::buildTableInfo<Row>();
    return info;
}

// The index (in column order) of the column that holds a row field.
template <class Row, class F>
int columnOf(F Row::*field) {
    int found = -1;
    dbdetail::forEachColumn<Row>([&](const auto &c, int index) {
        if constexpr (std::is_same_v<decltype(c.rowField), F Row::*>) {
            if (c.rowField == field)
                found = index;
        }
    });
    return found;
}

} // namespace morvet
