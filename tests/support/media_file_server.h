#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>

class QThread;

namespace morvet::test {

// A small HTTP/1.1 file server for player tests, on 127.0.0.1 with a port the
// system picks. It serves the files under a root folder (and extra paths
// mapped to files), answers Range requests with 206 and Content-Range, plays
// MPEG-TS files as never-ending live channels, and can misbehave on purpose.
// It runs on its own thread, so a test that blocks its own event loop still
// gets answers.
class MediaFileServer {
public:
    enum class Fault {
        None,
        Stall,          // send the headers and the first faultAfterBytes of the body, then nothing
        DropConnection, // send the headers and the first faultAfterBytes, then close
        IgnoreRange,    // always answer 200 with the whole file
        DropIgnoringRange, // answer 200 with the whole file, close after faultAfterBytes
        NoLength,       // answer 200 with the whole file and no Content-Length, ended by closing
    };

    explicit MediaFileServer(QString rootDir);
    ~MediaFileServer();
    MediaFileServer(const MediaFileServer &) = delete;
    MediaFileServer &operator=(const MediaFileServer &) = delete;

    quint16 port() const;
    // "http://127.0.0.1:<port>" + path (path starts with "/").
    QUrl url(const QString &path) const;

    // Serves filePath (absolute) under urlPath, e.g. "/movie/user/secret/1.mp4".
    void mapPath(const QString &urlPath, const QString &filePath);

    // Serves the MPEG-TS file tsFilePath (absolute) under urlPath as a live
    // channel that never ends: the file over and over, each pass with its
    // timestamps and continuity counters carried on from the pass before, so
    // that the passes join like one stream. The packets go out at the pace of
    // the stream's own clock after a head start of headStartSeconds; the
    // answer is a 200 without a length or ranges, ended only by the client.
    // A file that is not an MPEG-TS with timestamps gets 500.
    void mapLiveLoop(const QString &urlPath, const QString &tsFilePath, double headStartSeconds = 3.0);
    // The live channel of urlPath goes off the air for good `seconds` after
    // its first request: its open answers end (the stream stops as if the
    // channel closed) and every later request gets 404.
    void setLiveLoopLifetime(const QString &urlPath, double seconds);

    // Requests for urlPath get this status (with a short text body) instead
    // of what the path serves, as a server that refuses (401, 403), no longer
    // has (404, 410) or fails (5xx) a stream; 0 serves the path again.
    void setStatus(const QString &urlPath, int status);

    // Applies to requests that arrive from now on.
    void setFault(Fault fault, qint64 afterBytes = 0);
    // The next request gets this fault in place of the standing one, once;
    // several queued faults go to the next requests in order.
    void queueFault(Fault fault, qint64 afterBytes = 0);

    // Sends file bodies at about this many bytes a second (0: at once), so a
    // download can be watched and cancelled by hand.
    void setRateLimit(qint64 bytesPerSecond);

    // Requests seen so far (any path), and those that carried a Range header.
    int requestCount() const;
    int rangeRequestCount() const;
    // The Range header of every request so far, in order ("" for none).
    QList<QByteArray> ranges() const;
    // The User-Agent header of every request so far, in order ("" for none).
    QList<QByteArray> userAgents() const;

    struct Shared; // state shared with the server thread

private:
    std::shared_ptr<Shared> m_shared;
    QThread *m_thread = nullptr;
    quint16 m_port = 0;
};

} // namespace morvet::test
