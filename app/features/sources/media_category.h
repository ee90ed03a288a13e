#pragma once

#include <QString>

namespace morvet {

// One panel category.
struct MediaCategory {
    QString id;
    QString name;
};

} // namespace morvet
