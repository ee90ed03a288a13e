#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace morvet {

// One of the user's named lists.
struct WatchlistInfo {
    QString id;                         // 32 lower-case hexadecimal digits
    QString name;                       // trimmed
    std::optional<QString> description; // trimmed; absent when blank
    qint64 position = 0;                // order among the lists
    QDateTime createdAt;
};

// One item of a list.
struct WatchlistEntry {
    QString contentId;

    bool operator==(const WatchlistEntry &) const = default;
};

// The key of watchlistItemsProvider.
struct WatchlistItemsArgs {
    QString watchlistId;

    bool operator==(const WatchlistItemsArgs &) const = default;
};

} // namespace morvet
