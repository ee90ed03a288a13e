#pragma once

#include "core/network/http_client.h"
#include "core/utils/app_error.h"
#include "features/sources/m3u_parser.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace morvet {

// A playlist file that cannot be read (missing, unreadable, not UTF-8), a
// web playlist whose reply is not a success, or a file or reply that holds
// no playlist at all (a text file, a web page).
class PlaylistError : public AppError {
public:
    enum class Reason { Unreadable, Missing, NotText, NotAPlaylist };
    explicit PlaylistError(const QString &message, Reason reason = Reason::Unreadable)
        : AppError(message), m_reason(reason) {}
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// Obtains and reads the playlist of an M3U source: an address that starts
// with "http" (so "https" too; exact letter case) is fetched over HTTP as
// plain text, anything else is read as a local file path. Reading runs on a
// worker thread.
//
// Entries of a playlist fetched from the web keep only stream addresses
// with a network scheme (http, https, rtmp, rtsp, udp, ...): a remote
// playlist never makes the player open a local file or a special protocol.
class M3uPlaylistLoader {
public:
    using Fetch = std::function<QCoro::Task<HttpResponse>(HttpRequest)>;

    // Through the shared HTTP client.
    static QCoro::Task<M3uParseResult> load(QString urlOrPath) {
        return load(std::move(urlOrPath), [](HttpRequest request) { return httpClient().get(std::move(request)); });
    }
    static QCoro::Task<M3uParseResult> load(QString urlOrPath, Fetch fetch);

    static bool isWebAddress(const QString &urlOrPath) { return urlOrPath.startsWith(QLatin1StringView("http")); }

    // The request for a web playlist: the client's default time-outs and
    // headers, the deadline of a big list, the body kept as plain text, only
    // 2xx accepted.
    static HttpRequest requestFor(const QString &url);

    // Synchronous pieces (run on the worker).
    static M3uParseResult readLocalFile(const QString &path);
    static M3uParseResult readWebBody(QByteArray body);

    // Whether a stream address from a remote playlist may be opened.
    static bool hasNetworkScheme(const QString &url);
};

} // namespace morvet
