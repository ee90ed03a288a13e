#include "features/sources/category_grouping.h"

#include "features/sources/text_trim.h"

#include <QRegularExpression>

namespace morvet {

CategoryGroup CategoryGrouping::parse(const QString &name) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([A-Za-z\\x{0400}-\\x{04FF}]{2,5})\\s*[|\\-\\x{2013}]\\s*(.+?)\\s*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(name);
    if (match.hasMatch())
        return {match.captured(1).toUpper(), trimmedText(match.captured(2))};
    return {QString(), trimmedText(name)};
}

} // namespace morvet
