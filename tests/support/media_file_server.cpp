/*
 * Answers HTTP requests from a thread of its own, with file bodies, fixed statuses or looping
 * MPEG-TS streams. The test's thread writes settings into Shared and reads the request records
 * back, while a Connection per socket reads them on the server thread; a mutex or atomics cover
 * what both sides touch. A request is parsed once, takes its fault, and then goes by a fixed
 * precedence: status override, live loop, file. Files end in reply(), live loops in startLive()
 * and its timer, which replays a LoopSource parsed beforehand.
 */
#include "support/media_file_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <array>
#include <tuple>
#include <optional>
#include <vector>

namespace morvet::test {

namespace {

// An MPEG-TS file read once and prepared for looping: where each packet's
// clock and timestamps sit, when each packet is due, and how long one pass
// lasts (all in the 90 kHz units of the stream's clock).
struct LoopSource {
    static constexpr qsizetype kPacket = 188;
    static constexpr qint64 kWrap = qint64(1) << 33; // timestamps are 33 bits

    struct Packet {
        qint64 due = 0; // the last clock reference at or before it, from the first one
        // Byte offsets from the start of the packet, -1 when it has no such field. read() finds
        // them once, so that carryOn() can patch a copy without parsing it again.
        qint16 pcrAt = -1;
        qint16 ptsAt = -1;
        qint16 dtsAt = -1;
    };

    QByteArray data;
    std::vector<Packet> packets;
    qint64 span = 0;

    // Joins the 33-bit base of a clock reference from four whole bytes and the top bit of the
    // fifth. The extension that follows is left out, which keeps the result in 90 kHz units like
    // the timestamps.
    static qint64 readPcr(const char *p) {
        const auto *u = reinterpret_cast<const uchar *>(p);
        return (qint64(u[0]) << 25) | (qint64(u[1]) << 17) | (qint64(u[2]) << 9) | (qint64(u[3]) << 1) | (u[4] >> 7);
    }
    static void writePcr(char *p, qint64 base) {
        p[0] = char(base >> 25);
        p[1] = char(base >> 17);
        p[2] = char(base >> 9);
        p[3] = char(base >> 1);
        p[4] = char(((base & 1) << 7) | (uchar(p[4]) & 0x7F)); // keep the reserved bits and the extension
    }
    // The 33 bits lie in groups of 3, 15 and 15, each followed by a marker bit that the shifts and
    // masks drop.
    static qint64 readTimestamp(const char *p) {
        const auto *u = reinterpret_cast<const uchar *>(p);
        return (qint64((u[0] >> 1) & 0x07) << 30) | (qint64(u[1]) << 22) | (qint64(u[2] >> 1) << 15) |
               (qint64(u[3]) << 7) | (u[4] >> 1);
    }
    static void writeTimestamp(char *p, qint64 v) {
        p[0] = char((uchar(p[0]) & 0xF1) | ((v >> 29) & 0x0E)); // keep the prefix and the marker
        p[1] = char(v >> 22);
        p[2] = char(((v >> 14) & 0xFE) | (uchar(p[2]) & 1));
        p[3] = char(v >> 7);
        p[4] = char(((v << 1) & 0xFE) | (uchar(p[4]) & 1));
    }

    // Null when the bytes are not whole MPEG-TS packets with a clock and
    // timestamps.
    static std::shared_ptr<const LoopSource> read(QByteArray bytes) {
        // A trailing partial packet rejects the whole file, because sendLive() indexes the data in
        // steps of kPacket and would otherwise join passes off the packet grid.
        if (bytes.isEmpty() || bytes.size() % kPacket != 0)
            return nullptr;
        auto source = std::make_shared<LoopSource>();
        source->data = std::move(bytes);
        const qsizetype count = source->data.size() / kPacket;
        source->packets.resize(size_t(count));
        struct Track {
            qint64 first = -1;
            qint64 last = -1;
            // Stands in for the duration of the track's last frame, which no later timestamp
            // reveals.
            qint64 step = 0; // the smallest positive step between timestamps
        };
        QHash<int, Track> tracks;
        qint64 firstPcr = -1;
        qint64 lastPcr = -1;
        for (qsizetype i = 0; i < count; ++i) {
            const char *p = source->data.constData() + i * kPacket;
            // Each packet has to begin with the sync byte; one that does not means the grid is
            // lost, so the file is refused.
            if (uchar(p[0]) != 0x47)
                return nullptr;
            Packet &packet = source->packets[size_t(i)];
            const int pid = ((uchar(p[1]) & 0x1F) << 8) | uchar(p[2]);
            const int control = (uchar(p[3]) >> 4) & 3;
            qsizetype payload = 4;
            // Bit 2 of the control field announces an adaptation field, whose length byte moves
            // the payload back: with a length of 7 the payload begins at byte 12.
            if (control & 2) {
                const int length = uchar(p[4]);
                // A clock reference takes one flags byte and six bytes of its own, hence the
                // minimum length of 7.
                if (length > 0 && (uchar(p[5]) & 0x10) && length >= 7) {
                    packet.pcrAt = 6;
                    lastPcr = readPcr(p + 6);
                    if (firstPcr < 0)
                        firstPcr = lastPcr;
                }
                payload = 5 + length;
            }
            // Packets between two clock references share the due time of the earlier one and so go
            // out as a burst. Those before the first reference are due at 0.
            packet.due = firstPcr < 0 ? 0 : lastPcr - firstPcr;
            const bool unitStart = uchar(p[1]) & 0x40;
            // 19 bytes cover the nine fixed header bytes plus a PTS and a DTS of five each, so the
            // reads below stay inside the packet. It also drops adaptation lengths that point past
            // the end.
            if (!(control & 1) || !unitStart || payload + 19 > kPacket)
                continue;
            const auto *pes = reinterpret_cast<const uchar *>(p + payload);
            // Needs the 00 00 01 start code and the "10" bits that open the optional header; a
            // unit start carrying something else, such as a table, has no timestamps to move.
            if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || (pes[6] & 0xC0) != 0x80)
                continue;
            // The value 2 means a PTS alone and 3 a PTS followed by a DTS, which is why the DTS
            // sits five bytes after the PTS.
            const int flags = pes[7] >> 6;
            if (flags & 2) {
                packet.ptsAt = qint16(payload + 9);
                const qint64 pts = readTimestamp(p + packet.ptsAt);
                Track &track = tracks[pid];
                if (track.first < 0 || pts < track.first)
                    track.first = pts;
                // Compares with the highest timestamp so far, not the previous one, since
                // reordered frames go backwards. For 0, 10800, 3600, 7200, 14400 the steps taken
                // are 10800 and then 3600, so the step ends up as 3600.
                if (track.last >= 0 && pts > track.last && (track.step == 0 || pts - track.last < track.step))
                    track.step = pts - track.last;
                track.last = std::max(track.last, pts);
            }
            if (flags == 3)
                packet.dtsAt = qint16(payload + 14);
        }
        // Without a clock there is no pace to send at, and without timestamps no span to move the
        // next pass by.
        if (firstPcr < 0 || tracks.isEmpty())
            return nullptr;
        qint64 start = -1;
        qint64 end = 0;
        for (const Track &track : std::as_const(tracks)) {
            // The span runs from the earliest timestamp of any track to the latest end of one. A
            // single track with 0, 3600 and 7200 has a step of 3600 and ends at 10800, so the next
            // pass begins one frame after the last.
            start = start < 0 ? track.first : std::min(start, track.first);
            end = std::max(end, track.last + track.step);
        }
        source->span = end - start;
        if (source->span <= 0)
            return nullptr;
        return source;
    }
};

} // namespace

// Held by shared_ptr from the server object and from the connections. The test's thread and the
// server thread both use it, so a new field needs the mutex or an atomic, unless it is set before
// the thread starts, as root is.
struct MediaFileServer::Shared {
    struct LiveLoop {
        QString file;
        double headStartSeconds = 3.0;
        std::shared_ptr<const LoopSource> source; // read on first use (on the server thread)
        qint64 lifetimeMs = -1;                    // on the air for ever
        QElapsedTimer firstRequest;                // started by the first request
    };

    QString root;
    mutable QMutex mutex;
    QHash<QString, QString> mapped;
    QHash<QString, LiveLoop> liveLoops;
    std::atomic<int> fault{static_cast<int>(Fault::None)};
    std::atomic<qint64> faultAfterBytes{0};
    std::atomic<qint64> rateLimit{0};
    std::atomic<int> requests{0};
    std::atomic<int> rangeRequests{0};
    QList<std::pair<Fault, qint64>> queuedFaults; // under mutex
    QList<QByteArray> ranges;                     // under mutex
    QList<QByteArray> userAgents;                 // under mutex
    QHash<QString, int> statuses;                 // under mutex

    // The fault of a request that arrives now.
    std::pair<Fault, qint64> takeFault() {
        QMutexLocker lock(&mutex);
        if (!queuedFaults.isEmpty())
            return queuedFaults.takeFirst();
        return {static_cast<Fault>(fault.load()), faultAfterBytes.load()};
    }

    // The file for a request path, only inside the root (or a mapped path).
    std::optional<QString> resolve(const QString &path) const {
        {
            QMutexLocker lock(&mutex);
            // Mapped paths are matched exactly and returned as given, without the root check
            // below.
            auto it = mapped.find(path);
            if (it != mapped.end())
                return *it;
        }
        const QString rootCanonical = QFileInfo(root).canonicalFilePath();
        // The canonical form resolves symlinks and ".." and is empty for a file that does not
        // exist. Dropping the leading slash keeps the path relative to the root.
        const QString candidate = QFileInfo(QDir(root).filePath(path.mid(1))).canonicalFilePath();
        // The added slash makes the match end at a folder name: with the root /srv/media,
        // /srv/media2/a.ts does not pass.
        if (candidate.isEmpty() || !candidate.startsWith(rootCanonical + QLatin1Char('/')))
            return std::nullopt;
        if (!QFileInfo(candidate).isFile())
            return std::nullopt;
        return candidate;
    }

    // The live loop of a request path: none when the path is not one; a
    // null source when its file is not a usable MPEG-TS.
    std::optional<std::pair<std::shared_ptr<const LoopSource>, double>> liveLoop(const QString &path) {
        QMutexLocker lock(&mutex);
        auto it = liveLoops.find(path);
        if (it == liveLoops.end())
            return std::nullopt;
        // The lifetime counts from here, so answer() has to call this before offAir(). With a
        // lifetime of 0 even the first request then finds the channel gone.
        if (!it->firstRequest.isValid())
            it->firstRequest.start();
        // A parsed source is kept and shared by later connections. When opening or parsing fails
        // it stays null, and the next request tries again.
        if (!it->source) {
            QFile file(it->file);
            if (file.open(QIODevice::ReadOnly))
                it->source = LoopSource::read(file.readAll());
        }
        return std::make_pair(it->source, it->headStartSeconds);
    }

    // The channel of a live loop's path went off the air for good.
    bool offAir(const QString &path) const {
        QMutexLocker lock(&mutex);
        auto it = liveLoops.find(path);
        return it != liveLoops.end() && it->lifetimeMs >= 0 && it->firstRequest.isValid() &&
               it->firstRequest.elapsed() >= it->lifetimeMs;
    }
};

namespace {

// Goes by the suffix of the file on disk, in either case; for a mapped path the suffix in the URL
// plays no part.
QByteArray contentType(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("mp4"))
        return "video/mp4";
    if (suffix == QLatin1String("mkv"))
        return "video/x-matroska";
    if (suffix == QLatin1String("m3u8"))
        return "application/vnd.apple.mpegurl";
    if (suffix == QLatin1String("ts"))
        return "video/mp2t";
    return "application/octet-stream";
}

// One connection: reads one request, answers it, closes.
class Connection : public QObject {
public:
    Connection(QTcpSocket *socket, std::shared_ptr<MediaFileServer::Shared> shared, QObject *parent)
        : QObject(parent), m_socket(socket), m_shared(std::move(shared)) {
        // The connection owns its socket, and the server owns the connection. A disconnect deletes
        // the pair, through deleteLater() because the signal comes from the socket itself.
        m_socket->setParent(this);
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { deleteLater(); });
    }

private:
    void onReadyRead() {
        // One answer per connection: whatever the client sends afterwards is read and thrown away.
        if (m_answered) {
            m_socket->readAll();
            return;
        }
        m_buffer += m_socket->readAll();
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            // Gives up on a header block that passes 64 KiB without its closing blank line, so the
            // buffer cannot grow without end.
            if (m_buffer.size() > 64 * 1024)
                m_socket->abort();
            return;
        }
        m_answered = true;
        answer(m_buffer.left(end));
    }

    // Writes a complete answer and applies the faults that cut a body short. They hit error bodies
    // too, as the status is looked at only for the length.
    void reply(int status, const QByteArray &reason, const QList<QByteArray> &headers, const QByteArray &body,
               bool headOnly) {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
        for (const QByteArray &h : headers)
            out += h + "\r\n";
        const MediaFileServer::Fault fault = m_fault;
        // Without a length the client can tell the end of the body only by the close. Otherwise
        // the full size is announced, even when a fault then sends less, so the client can notice
        // what is missing.
        if (fault != MediaFileServer::Fault::NoLength || status != 200)
            out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        m_socket->write(out);

        // Comes before the faults and the rate limit: a HEAD answer has no body to cut or slow
        // down.
        if (headOnly) {
            m_socket->disconnectFromHost();
            return;
        }
        if (fault == MediaFileServer::Fault::Stall || fault == MediaFileServer::Fault::DropConnection ||
            fault == MediaFileServer::Fault::DropIgnoringRange) {
            const qint64 keep = std::min<qint64>(m_faultAfterBytes, body.size());
            m_socket->write(body.left(keep));
            // abort() throws away what is still buffered, so the bytes are pushed towards the
            // system first.
            m_socket->flush();
            if (fault != MediaFileServer::Fault::Stall)
                m_socket->abort();
            // A stalled connection stays open, silent, until the client gives up.
            return;
        }
        if (const qint64 rate = m_shared->rateLimit.load(); rate > 0) {
            trickle(body, rate);
            return;
        }
        m_socket->write(body);
        // Closes only after the pending bytes are written, unlike abort().
        m_socket->disconnectFromHost();
    }

    // The body in pieces, one every 50 ms, until it is out or the client goes.
    void trickle(const QByteArray &body, qint64 bytesPerSecond) {
        // Twenty ticks make a second: 100000 bytes a second gives pieces of 5000. The minimum of 1
        // keeps very low rates moving, so anything under 20 ends up at about 20 bytes a second.
        const qsizetype piece = std::max<qsizetype>(1, qsizetype(bytesPerSecond / 20));
        auto *timer = new QTimer(this);
        auto sent = std::make_shared<qsizetype>(0);
        // The body and the sent counter are captured by value because the timer fires long after
        // reply() has returned. An empty body closes the connection on the first tick.
        connect(timer, &QTimer::timeout, this, [this, timer, body, piece, sent] {
            if (m_socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            if (m_socket->bytesToWrite() > piece)
                return; // the client reads slower than we send
            m_socket->write(body.mid(*sent, piece));
            *sent += piece;
            if (*sent >= body.size()) {
                timer->stop();
                m_socket->disconnectFromHost();
            }
        });
        timer->start(50);
    }

    // A live loop: headers, then packets as they fall due, until the client
    // goes (or a fault ends it).
    void startLive(const QString &path, std::shared_ptr<const LoopSource> source, double headStartSeconds,
                   bool headOnly) {
        m_socket->write("HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nCache-Control: no-cache\r\n"
                        "Connection: close\r\n\r\n");
        if (headOnly) {
            m_socket->disconnectFromHost();
            return;
        }
        m_live = std::move(source);
        m_livePath = path;
        // Seconds become clock units: the default of 3.0 gives 270000.
        m_headStart = qint64(headStartSeconds * 90000);
        // -1 marks a stream on which nothing has been sent yet; 0 would be a valid counter.
        m_lastCc.fill(-1);
        m_clock.start();
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { sendLive(); });
        timer->start(20);
        // Sends the head start right away instead of waiting for the first tick.
        sendLive();
    }

    // Runs on each tick and sends the packets that have fallen due since the last one. Resetting
    // m_live ends the stream for good: the timer goes on, but later ticks return at the first
    // check.
    void sendLive() {
        if (!m_live || m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (m_shared->offAir(m_livePath)) {
            m_live.reset();
            m_socket->disconnectFromHost(); // what was sent goes out, then the stream ends
            return;
        }
        const MediaFileServer::Fault fault = m_fault;
        const bool faulty = fault == MediaFileServer::Fault::Stall || fault == MediaFileServer::Fault::DropConnection;
        // One millisecond is 90 clock units. With a span of 900000 and a head start of 270000, a
        // packet due at 45000 in the second pass has position 945000 and leaves after 7500 ms.
        const qint64 now = m_clock.elapsed() * 90 + m_headStart;
        constexpr qsizetype kQueued = 512 * 1024;
        QByteArray chunk;
        // Caps what waits for a slow client at about 512 KiB. Packets held back are not lost,
        // since m_packet and m_pass stay put and the next tick resumes there.
        while (m_socket->bytesToWrite() + chunk.size() < kQueued) {
            const LoopSource::Packet &packet = m_live->packets[m_packet];
            if (m_pass * m_live->span + packet.due > now)
                break;
            // Counts whole packets and leaves out the HTTP headers: a limit of 1000 bytes lets six
            // packets through, 1128 bytes.
            if (faulty && m_sent >= m_faultAfterBytes)
                break;
            chunk.append(m_live->data.constData() + qsizetype(m_packet) * LoopSource::kPacket, LoopSource::kPacket);
            // Patches the copy in the chunk, as the source is shared between connections. It has
            // to run before m_pass moves on, or the last packet of a pass would get the next
            // pass's offset.
            carryOn(chunk.data() + chunk.size() - LoopSource::kPacket, packet);
            m_sent += LoopSource::kPacket;
            if (++m_packet == m_live->packets.size()) {
                m_packet = 0;
                ++m_pass;
            }
        }
        if (!chunk.isEmpty())
            m_socket->write(chunk);
        if (faulty && m_sent >= m_faultAfterBytes) {
            m_live.reset(); // a stalled channel stays open, silent
            if (fault == MediaFileServer::Fault::DropConnection) {
                m_socket->flush();
                m_socket->abort();
            }
        }
    }

    // One packet of a later pass: its clock and timestamps moved on by the
    // passes before, its continuity counter following the last one sent on
    // its stream.
    void carryOn(char *p, const LoopSource::Packet &packet) {
        const int pid = ((uchar(p[1]) & 0x1F) << 8) | uchar(p[2]);
        const bool hasPayload = (uchar(p[3]) >> 4) & 1;
        int &last = m_lastCc[size_t(pid)];
        // The first packet of a stream keeps the counter from the file. After that a packet with
        // payload counts up modulo 16, so 15 is followed by 0, and one without payload repeats the
        // last value. This applies to the first pass too.
        const int cc = last < 0 ? (uchar(p[3]) & 0x0F) : hasPayload ? (last + 1) & 0x0F : last;
        p[3] = char((uchar(p[3]) & 0xF0) | cc);
        last = cc;
        if (m_pass == 0)
            return;
        const qint64 offset = m_pass * m_live->span;
        // The modulo wraps at 33 bits as the stream's own clock does: 8589934000 moved on by 900
        // becomes 308.
        if (packet.pcrAt >= 0)
            LoopSource::writePcr(p + packet.pcrAt, (LoopSource::readPcr(p + packet.pcrAt) + offset) % LoopSource::kWrap);
        if (packet.ptsAt >= 0)
            LoopSource::writeTimestamp(p + packet.ptsAt,
                                       (LoopSource::readTimestamp(p + packet.ptsAt) + offset) % LoopSource::kWrap);
        if (packet.dtsAt >= 0)
            LoopSource::writeTimestamp(p + packet.dtsAt,
                                       (LoopSource::readTimestamp(p + packet.dtsAt) + offset) % LoopSource::kWrap);
    }

    void answer(const QByteArray &head) {
        ++m_shared->requests;
        // Taken before the request is looked at, so a HEAD request or a refused method also uses
        // up a queued fault.
        std::tie(m_fault, m_faultAfterBytes) = m_shared->takeFault();
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        const QByteArray method = requestLine.value(0);
        QByteArray target = requestLine.value(1);
        if (method != "GET" && method != "HEAD") {
            reply(405, "Method Not Allowed", {}, {}, false);
            return;
        }
        const qsizetype query = target.indexOf('?');
        // The query goes before decoding, so that an encoded %3F stays part of the path.
        if (query >= 0)
            target.truncate(query);
        const QString path = QUrl::fromPercentEncoding(target);

        QByteArray range;
        QByteArray userAgent;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Splitting at '\n' leaves a '\r' on the line, which trimmed() removes. Lower case
            // serves only to match the header name; the value keeps its spelling.
            const QByteArray line = lines[i].trimmed();
            if (line.toLower().startsWith("range:"))
                range = line.mid(6).trimmed();
            else if (line.toLower().startsWith("user-agent:"))
                userAgent = line.mid(11).trimmed();
        }
        int status = 0;
        {
            QMutexLocker lock(&m_shared->mutex);
            // Empty values are recorded as well, so both lists keep one entry per GET or HEAD
            // request and share their indexes.
            m_shared->ranges.append(range);
            m_shared->userAgents.append(userAgent);
            status = m_shared->statuses.value(path);
        }
        // An override answers before the live loop is touched, so it does not start a channel's
        // lifetime.
        if (status != 0) {
            static const QHash<int, QByteArray> reasons{{401, "Unauthorized"}, {403, "Forbidden"}, {404, "Not Found"},
                                                        {410, "Gone"}, {500, "Internal Server Error"},
                                                        {502, "Bad Gateway"}, {503, "Service Unavailable"}};
            reply(status, reasons.value(status, "Error"), {"Content-Type: text/plain"}, "status " + QByteArray::number(status) + '\n',
                  method == "HEAD");
            return;
        }

        if (auto live = m_shared->liveLoop(path)) {
            if (m_shared->offAir(path))
                reply(404, "Not Found", {"Content-Type: text/plain"}, "off the air\n", method == "HEAD");
            else if (!live->first)
                reply(500, "Internal Server Error", {"Content-Type: text/plain"}, "not a live MPEG-TS\n",
                      method == "HEAD");
            else
                startLive(path, std::move(live->first), live->second, method == "HEAD");
            return;
        }

        const std::optional<QString> file = m_shared->resolve(path);
        QFile f(file.value_or(QString()));
        if (!file || !f.open(QIODevice::ReadOnly)) {
            reply(404, "Not Found", {"Content-Type: text/plain"}, "not found\n", method == "HEAD");
            return;
        }
        const QByteArray all = f.readAll();
        const qint64 size = all.size();
        const QByteArray type = "Content-Type: " + contentType(*file);
        const bool headOnly = method == "HEAD";

        const MediaFileServer::Fault fault = m_fault;
        if (!range.isEmpty())
            ++m_shared->rangeRequests;
        // These faults act as a server without range support: the whole file with 200, and no
        // Accept-Ranges header.
        const bool ignoreRange = fault == MediaFileServer::Fault::IgnoreRange ||
                                 fault == MediaFileServer::Fault::DropIgnoringRange ||
                                 fault == MediaFileServer::Fault::NoLength;
        if (range.isEmpty() || ignoreRange) {
            QList<QByteArray> headers{type};
            if (!ignoreRange)
                headers.append("Accept-Ranges: bytes");
            reply(200, "OK", headers, all, headOnly);
            return;
        }

        static const QRegularExpression pattern(QStringLiteral(R"(^bytes=(\d*)-(\d*)$)"));
        const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(range));
        // Stays -1 when the header does not match, as with several ranges or a bare "bytes=-", and
        // that leads to the 416 below.
        qint64 first = -1;
        qint64 last = size - 1;
        if (m.hasMatch() && !m.captured(1).isEmpty()) {
            first = m.captured(1).toLongLong();
            // For a file of 1000 bytes, "bytes=200-299" gives 200 to 299, "bytes=200-" runs to
            // 999, and an end of 5000 is cut to 999.
            if (!m.captured(2).isEmpty())
                last = std::min(size - 1, m.captured(2).toLongLong());
        } else if (m.hasMatch() && !m.captured(2).isEmpty()) {
            const qint64 suffix = m.captured(2).toLongLong(); // the last N bytes
            // "bytes=-100" of 1000 bytes starts at 900; a suffix longer than the file starts at 0.
            first = std::max<qint64>(0, size - suffix);
        }
        // Also catches an empty file, where no start is below the size, and a range whose end lies
        // before its start.
        if (first < 0 || first >= size || last < first) {
            reply(416, "Range Not Satisfiable", {"Content-Range: bytes */" + QByteArray::number(size)}, {}, headOnly);
            return;
        }
        const QByteArray contentRange = "Content-Range: bytes " + QByteArray::number(first) + '-' +
                                        QByteArray::number(last) + '/' + QByteArray::number(size);
        // Both ends are inclusive, hence the + 1: 200 to 299 is 100 bytes.
        reply(206, "Partial Content", {type, "Accept-Ranges: bytes", contentRange}, all.mid(first, last - first + 1),
              headOnly);
    }

    QTcpSocket *m_socket;
    std::shared_ptr<MediaFileServer::Shared> m_shared;
    QByteArray m_buffer;
    bool m_answered = false;
    MediaFileServer::Fault m_fault = MediaFileServer::Fault::None;
    qint64 m_faultAfterBytes = 0;

    std::shared_ptr<const LoopSource> m_live;
    QString m_livePath;
    qint64 m_headStart = 0;
    QElapsedTimer m_clock;
    size_t m_packet = 0;
    qint64 m_pass = 0;
    qint64 m_sent = 0;
    // One counter for each value of the 13-bit stream id, so carryOn() can index it directly.
    std::array<int, 8192> m_lastCc{};
};

} // namespace

MediaFileServer::MediaFileServer(QString rootDir) : m_shared(std::make_shared<Shared>()) {
    m_shared->root = std::move(rootDir);
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("MediaFileServer"));
    m_thread->start();

    QSemaphore ready;
    auto shared = m_shared;
    auto *server = new QTcpServer;
    // Moved before the call below, so that the call is queued to the new thread and the sockets
    // are created there.
    server->moveToThread(m_thread);
    QMetaObject::invokeMethod(server, [this, server, shared, &ready] {
        // The server is deleted on its own thread as that thread ends, and its connections go with
        // it as children.
        QObject::connect(m_thread, &QThread::finished, server, &QObject::deleteLater);
        QObject::connect(server, &QTcpServer::newConnection, server, [server, shared] {
            while (QTcpSocket *socket = server->nextPendingConnection())
                new Connection(socket, shared, server); // ends with the server
        });
        // Port 0 lets the system pick a free one. If listening fails, m_port stays 0.
        if (server->listen(QHostAddress::LocalHost, 0))
            m_port = server->serverPort();
        ready.release();
    });
    // Waits until the port is known. This also keeps the captured reference to the semaphore
    // valid, and lets port() and url() read m_port without a lock.
    ready.acquire();
}

MediaFileServer::~MediaFileServer() {
    m_thread->quit();
    // The thread has to be finished before its object is deleted.
    m_thread->wait();
    delete m_thread;
}

quint16 MediaFileServer::port() const { return m_port; }

QUrl MediaFileServer::url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

void MediaFileServer::mapPath(const QString &urlPath, const QString &filePath) {
    QMutexLocker lock(&m_shared->mutex);
    m_shared->mapped.insert(urlPath, filePath);
}

void MediaFileServer::mapLiveLoop(const QString &urlPath, const QString &tsFilePath, double headStartSeconds) {
    QMutexLocker lock(&m_shared->mutex);
    // Mapping a path again replaces the entry, with its parsed source, lifetime and started clock.
    // Streams already running keep the source they hold.
    m_shared->liveLoops.insert(urlPath, Shared::LiveLoop{tsFilePath, headStartSeconds, nullptr});
}

void MediaFileServer::setLiveLoopLifetime(const QString &urlPath, double seconds) {
    QMutexLocker lock(&m_shared->mutex);
    auto it = m_shared->liveLoops.find(urlPath);
    // A path that is not mapped yet is ignored, so mapLiveLoop() has to come first.
    if (it != m_shared->liveLoops.end())
        it->lifetimeMs = qint64(seconds * 1000);
}

void MediaFileServer::setFault(Fault fault, qint64 afterBytes) {
    // The byte count is stored before the fault, and takeFault() reads them the other way round,
    // so a request that sees the new fault does not get the old count.
    m_shared->faultAfterBytes = afterBytes;
    m_shared->fault = static_cast<int>(fault);
}

void MediaFileServer::setStatus(const QString &urlPath, int status) {
    QMutexLocker lock(&m_shared->mutex);
    // answer() reads 0 as no override, the value a missing entry gives.
    if (status == 0)
        m_shared->statuses.remove(urlPath);
    else
        m_shared->statuses.insert(urlPath, status);
}

// Read once as a body starts, so a download under way keeps its pace. Live loops do not use it.
void MediaFileServer::setRateLimit(qint64 bytesPerSecond) { m_shared->rateLimit = bytesPerSecond; }

void MediaFileServer::queueFault(Fault fault, qint64 afterBytes) {
    QMutexLocker lock(&m_shared->mutex);
    m_shared->queuedFaults.append({fault, afterBytes});
}

QList<QByteArray> MediaFileServer::ranges() const {
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->ranges;
}

QList<QByteArray> MediaFileServer::userAgents() const {
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->userAgents;
}

// Counted before the headers are recorded, and refused methods count too, so this can be ahead of
// the size of ranges().
int MediaFileServer::requestCount() const { return m_shared->requests.load(); }
int MediaFileServer::rangeRequestCount() const { return m_shared->rangeRequests.load(); }

} // namespace morvet::test
