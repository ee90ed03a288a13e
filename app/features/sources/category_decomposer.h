#pragma once

#include <QChar>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

namespace morvet {

// One category name split at the learned separator.
struct CategoryDecomposition {
    QString prefix; // upper-cased code; null when there is none
    QString label;
    QString raw; // the name exactly as passed in
};

// Learns which separator character a whole set of category names uses
// ("TR | Haber", "UK | News", ...) and splits names at it. Immutable.
class CategoryDecomposer {
public:
    // The decomposer of no separator (coverage 0, typical prefix length 0).
    static const CategoryDecomposer &empty();

    // For a set of distinct category names. Needs at least 3 non-blank names
    // and a character that 85% of them contain, standing early and at a
    // steady place in the names.
    static CategoryDecomposer analyze(const QStringList &names);

    CategoryDecomposition parse(const QString &name) const;

    std::optional<QChar> separator() const { return m_separator; }
    // Present exactly when separator() is.
    const std::optional<QRegularExpression> &splitPattern() const { return m_splitPattern; }
    double coverage() const { return m_coverage; }
    int typicalPrefixLength() const { return m_typicalPrefixLength; }

private:
    CategoryDecomposer() = default;

    std::optional<QChar> m_separator;
    std::optional<QRegularExpression> m_splitPattern;
    double m_coverage = 0.0;
    int m_typicalPrefixLength = 0;
};

} // namespace morvet
