#pragma once

#include <QString>

#include <optional>

namespace morvet {

// Country and region names for the short codes in front of category names,
// in English or Turkish.
class CountryNames {
public:
    // The name of a code (any letter case; alpha-2, the extra keys, or an
    // ISO alpha-3 code of a listed country). Turkish when language starts
    // with "tr" (case-sensitive), English otherwise.
    static std::optional<QString> lookup(const QString &code, const QString &language);

    // "<name> - <CODE>" when the code is known, else "<CODE>".
    static QString labelWithCode(const QString &code, const QString &language);
};

} // namespace morvet
