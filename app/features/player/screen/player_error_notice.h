#pragma once

#include <QString>

#include <optional>

namespace morvet {

// What an error report of libmpv tells the user, as a translation key of a
// sentence in their language that names no address: the stream was not
// found, was refused, has a format the player cannot play, could not be
// reached, or could not be opened. Reports that say nothing the user can act
// on (decoder chatter) give none.
struct PlayerErrorNotice {
    QString key;
    int rank = 0; // how much it tells: a more telling notice is not replaced by a vaguer one

    bool operator==(const PlayerErrorNotice &) const = default;
};

std::optional<PlayerErrorNotice> playerErrorNotice(const QString &errorText);

} // namespace morvet
