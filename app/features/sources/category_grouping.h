#pragma once

#include <QString>

namespace morvet {

// A category name split into an optional upper-case code and its label.
struct CategoryGroup {
    QString code; // null when the name has no code in front
    QString label;
};

// Recognises a short code in front of one category name on its own:
// 2 to 5 Latin or Cyrillic letters, then "|", "-" or an en dash.
class CategoryGrouping {
public:
    static CategoryGroup parse(const QString &name);
};

} // namespace morvet
