#pragma once

#include <QString>
#include <QStringList>

namespace morvet {

// Stream addresses come from remote playlists and panels, so the player opens
// only network schemes: http, https and the streaming schemes udp and rtp.
// file:// and every other scheme are refused.
const QStringList &playableStreamSchemes();
bool isPlayableStreamAddress(const QString &address);

// Fails with AppError naming the refused scheme (never the address, which may
// carry credentials) unless the address is playable.
void requirePlayableStreamAddress(const QString &address);

// The User-Agent of every stream request: libmpv sends it (its "user-agent"
// option) and so does the stream check, so a server that decides by it
// answers both alike.
inline constexpr char kStreamUserAgent[] = "libmpv";

// The address reduced to its scheme, host and port ("http://host:8080"), for
// log lines: the path and query of a panel stream hold the user name and password.
QString streamOrigin(const QString &address);

} // namespace morvet
