/*
 * Turns the address or path of an M3U source into a parsed playlist, or throws PlaylistError. The
 * load coroutine picks one of two routes by the text's prefix, and both hand reading and parsing
 * to onWorker, so the coroutine itself only waits and checks the HTTP status. The local route
 * refuses bytes that are not UTF-8 and keeps every entry; the web route repairs such bytes and
 * then drops entries by address scheme. No state is shared between calls.
 */
#include "features/sources/m3u_playlist_loader.h"

#include "core/utils/on_worker.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace morvet {

HttpRequest M3uPlaylistLoader::requestFor(const QString &url) {
    HttpRequest request;
    request.url = QUrl(url);
    request.responseType = ResponseType::PlainText;
    request.statusRule = StatusRule::Success2xx;
    request.bulk = true; // a whole catalogue: the longer deadline
    return request;
}

QCoro::Task<M3uParseResult> M3uPlaylistLoader::load(QString urlOrPath, Fetch fetch) {
    if (!isWebAddress(urlOrPath)) {
        QCoro::Task<M3uParseResult> reading = onWorker([path = urlOrPath]() { return readLocalFile(path); });
        M3uParseResult result = co_await std::move(reading);
        co_return result;
    }

    HttpRequest request = requestFor(urlOrPath);
    QCoro::Task<HttpResponse> fetching = fetch(std::move(request));
    HttpResponse response = co_await std::move(fetching);
    // The fetch function is supplied by the caller and need not honour the request's status rule,
    // so the range is checked here too; otherwise an error page would reach the parser.
    if (response.statusCode < 200 || response.statusCode > 299)
        throw PlaylistError(QStringLiteral("The playlist request failed with HTTP status %1").arg(response.statusCode));
    // The reader holds the body alone, so that it can let it go once it is
    // text.
    QCoro::Task<M3uParseResult> reading =
        onWorker([body = std::move(response.body)]() mutable { return readWebBody(std::move(body)); });
    M3uParseResult result = co_await std::move(reading);
    co_return result;
}

M3uParseResult M3uPlaylistLoader::readLocalFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PlaylistError(QStringLiteral("Cannot read the playlist file %1: %2").arg(path, file.errorString()),
                            QFileInfo::exists(path) ? PlaylistError::Reason::Unreadable
                                                    : PlaylistError::Reason::Missing);
    // readAll reports no failure itself: it returns whatever was read, possibly nothing. Only the
    // error check that follows tells a broken read from a short or empty file.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw PlaylistError(QStringLiteral("Cannot read the playlist file %1: %2").arg(path, file.errorString()));
    if (!isValidUtf8(bytes))
        throw PlaylistError(QStringLiteral("The playlist file %1 is not valid UTF-8 text").arg(path),
                            PlaylistError::Reason::NotText);
    M3uParseResult result = M3uParser::parseUtf8(bytes);
    if (!result.isPlaylist)
        throw PlaylistError(QStringLiteral("The file %1 is not an M3U playlist").arg(path),
                            PlaylistError::Reason::NotAPlaylist);
    return result;
}

M3uParseResult M3uPlaylistLoader::readWebBody(QByteArray body) {
    // Byte sequences that are not UTF-8 are replaced, as a browser would;
    // the bytes go once they are text, so that the body, its text and the
    // entries are never held together.
    M3uParseResult result;
    if (isValidUtf8(body)) {
        result = M3uParser::parseUtf8(body);
    } else {
        // The exchange moves the bytes into a temporary that dies at the end of this statement,
        // before parsing starts.
        const QString text = QString::fromUtf8(std::exchange(body, QByteArray()));
        result = M3uParser::parse(text);
    }
    if (!result.isPlaylist)
        throw PlaylistError(QStringLiteral("The reply is not an M3U playlist"), PlaylistError::Reason::NotAPlaylist);
    // Filtering comes after the playlist check, so a real playlist whose entries are all dropped
    // gives an empty list, not an error.
    result.entries.removeIf([](const M3uEntry &entry) { return !hasNetworkScheme(entry.url); });
    return result;
}

bool M3uPlaylistLoader::hasNetworkScheme(const QString &url) {
    const qsizetype colon = url.indexOf(u':');
    if (colon <= 0 || !url.sliced(colon).startsWith(QLatin1StringView("://")))
        return false;
    static const QStringList schemes = {
        QStringLiteral("http"),  QStringLiteral("https"), QStringLiteral("rtmp"),  QStringLiteral("rtmps"),
        QStringLiteral("rtmpe"), QStringLiteral("rtmpt"), QStringLiteral("rtsp"),  QStringLiteral("rtsps"),
        QStringLiteral("rtp"),   QStringLiteral("udp"),   QStringLiteral("srt"),   QStringLiteral("mms"),
        QStringLiteral("mmsh"),  QStringLiteral("mmst"),
    };
    const QStringView scheme = QStringView(url).first(colon);
    for (const QString &s : schemes)
        if (scheme.compare(s, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace morvet
