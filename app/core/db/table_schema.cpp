/*
 * Turns the runtime table descriptions into SQL text. TableInfo builds the CREATE TABLE and ADD
 * COLUMN statements, and both take a column's text from ColumnInfo::definition, so a column reads
 * the same whether it comes with its table or in a later upgrade. Table and column names go
 * through quotedName on the way. The functions only read their objects and return strings; they
 * run no SQL themselves.
 */
#include "core/db/table_schema.h"

#include "core/utils/app_error.h"

#include <QStringList>

namespace morvet {

QString quotedName(QStringView name) {
    QString out;
    out.reserve(name.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : name) {
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"'); // doubled, as SQL wants it
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString lowerCamelCase(QStringView snakeName) {
    QString out;
    out.reserve(snakeName.size());
    bool upper = false;
    for (QChar c : snakeName) {
        if (c == QLatin1Char('_')) {
            // A leading underscore is dropped without raising the next letter, so "_id" gives "id"
            // while "config_json" gives "configJson".
            upper = !out.isEmpty();
            continue;
        }
        out += upper ? c.toUpper() : c;
        upper = false;
    }
    return out;
}

QString ColumnInfo::sqlType() const {
    switch (kind) {
    case ValueKind::Text:
        return QStringLiteral("TEXT");
    case ValueKind::Real:
        return QStringLiteral("REAL");
    case ValueKind::Integer:
    case ValueKind::DateTime:
    case ValueKind::Boolean:
        break;
    }
    return QStringLiteral("INTEGER");
}

QString ColumnInfo::checkText() const {
    if (kind != ValueKind::Boolean)
        return {};
    return QStringLiteral("CHECK (") + quotedName(sqlName) + QStringLiteral(" IN (0, 1))");
}

QString ColumnInfo::definition() const {
    QString out = quotedName(sqlName) + QLatin1Char(' ') + sqlType();
    out += nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    // Without a default, a NOT NULL column could not be added to a table that already has rows.
    if (hasDefault)
        out += QStringLiteral(" DEFAULT 0");
    const QString check = checkText();
    if (!check.isEmpty())
        out += QLatin1Char(' ') + check;
    return out;
}

QString TableInfo::createStatement(int version) const {
    QStringList definitions;
    for (const ColumnInfo &c : columns) {
        // At version 3, cached_channels gets position (since 3) but not epg_channel_id (since 4).
        // The version must reach the table's own since, or no column is left to define.
        if (c.since <= version)
            definitions << c.definition();
    }
    QStringList keys;
    // Keys are not filtered by version, so a key column must be as old as its table.
    for (int index : primaryKey)
        keys << quotedName(columns[size_t(index)].sqlName);
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quotedName(sqlName) + QStringLiteral(" (") +
           definitions.join(QStringLiteral(", ")) + QStringLiteral(", PRIMARY KEY (") + keys.join(QStringLiteral(", ")) +
           QStringLiteral("));");
}

QString TableInfo::addColumnStatement(QStringView columnName) const {
    return QStringLiteral("ALTER TABLE ") + quotedName(sqlName) + QStringLiteral(" ADD COLUMN ") +
           column(columnName).definition() + QLatin1Char(';');
}

int TableInfo::columnIndex(QStringView columnName) const {
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].sqlName == columnName)
            return int(i);
    }
    return -1;
}

const ColumnInfo &TableInfo::column(QStringView columnName) const {
    const int index = columnIndex(columnName);
    if (index < 0)
        throw AppError(QStringLiteral("The table \"%1\" has no column \"%2\"").arg(sqlName, columnName.toString()));
    return columns[size_t(index)];
}

} // namespace morvet
