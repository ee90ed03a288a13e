#include "support/media_file_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <optional>

namespace morvet::test {

struct MediaFileServer::Shared {
    QString root;
    mutable QMutex mutex;
    QHash<QString, QString> mapped;
    std::atomic<int> fault{static_cast<int>(Fault::None)};
    std::atomic<qint64> faultAfterBytes{0};
    std::atomic<int> requests{0};
    std::atomic<int> rangeRequests{0};

    // The file for a request path, only inside the root (or a mapped path).
    std::optional<QString> resolve(const QString &path) const {
        {
            QMutexLocker lock(&mutex);
            auto it = mapped.find(path);
            if (it != mapped.end())
                return *it;
        }
        const QString rootCanonical = QFileInfo(root).canonicalFilePath();
        const QString candidate = QFileInfo(QDir(root).filePath(path.mid(1))).canonicalFilePath();
        if (candidate.isEmpty() || !candidate.startsWith(rootCanonical + QLatin1Char('/')))
            return std::nullopt;
        if (!QFileInfo(candidate).isFile())
            return std::nullopt;
        return candidate;
    }
};

namespace {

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
        m_socket->setParent(this);
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { deleteLater(); });
    }

private:
    void onReadyRead() {
        if (m_answered) {
            m_socket->readAll();
            return;
        }
        m_buffer += m_socket->readAll();
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_buffer.size() > 64 * 1024)
                m_socket->abort();
            return;
        }
        m_answered = true;
        answer(m_buffer.left(end));
    }

    void reply(int status, const QByteArray &reason, const QList<QByteArray> &headers, const QByteArray &body,
               bool headOnly) {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
        for (const QByteArray &h : headers)
            out += h + "\r\n";
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
        m_socket->write(out);

        const auto fault = static_cast<MediaFileServer::Fault>(m_shared->fault.load());
        if (headOnly) {
            m_socket->disconnectFromHost();
            return;
        }
        if (fault == MediaFileServer::Fault::Stall || fault == MediaFileServer::Fault::DropConnection) {
            const qint64 keep = std::min<qint64>(m_shared->faultAfterBytes.load(), body.size());
            m_socket->write(body.left(keep));
            m_socket->flush();
            if (fault == MediaFileServer::Fault::DropConnection)
                m_socket->abort();
            // A stalled connection stays open, silent, until the client gives up.
            return;
        }
        m_socket->write(body);
        m_socket->disconnectFromHost();
    }

    void answer(const QByteArray &head) {
        ++m_shared->requests;
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        const QByteArray method = requestLine.value(0);
        QByteArray target = requestLine.value(1);
        if (method != "GET" && method != "HEAD") {
            reply(405, "Method Not Allowed", {}, {}, false);
            return;
        }
        const qsizetype query = target.indexOf('?');
        if (query >= 0)
            target.truncate(query);
        const QString path = QUrl::fromPercentEncoding(target);

        QByteArray range;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            if (line.toLower().startsWith("range:"))
                range = line.mid(6).trimmed();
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

        const auto fault = static_cast<MediaFileServer::Fault>(m_shared->fault.load());
        if (!range.isEmpty())
            ++m_shared->rangeRequests;
        if (range.isEmpty() || fault == MediaFileServer::Fault::IgnoreRange) {
            QList<QByteArray> headers{type};
            if (fault != MediaFileServer::Fault::IgnoreRange)
                headers.append("Accept-Ranges: bytes");
            reply(200, "OK", headers, all, headOnly);
            return;
        }

        static const QRegularExpression pattern(QStringLiteral(R"(^bytes=(\d*)-(\d*)$)"));
        const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(range));
        qint64 first = -1;
        qint64 last = size - 1;
        if (m.hasMatch() && !m.captured(1).isEmpty()) {
            first = m.captured(1).toLongLong();
            if (!m.captured(2).isEmpty())
                last = std::min(size - 1, m.captured(2).toLongLong());
        } else if (m.hasMatch() && !m.captured(2).isEmpty()) {
            const qint64 suffix = m.captured(2).toLongLong(); // the last N bytes
            first = std::max<qint64>(0, size - suffix);
        }
        if (first < 0 || first >= size || last < first) {
            reply(416, "Range Not Satisfiable", {"Content-Range: bytes */" + QByteArray::number(size)}, {}, headOnly);
            return;
        }
        const QByteArray contentRange = "Content-Range: bytes " + QByteArray::number(first) + '-' +
                                        QByteArray::number(last) + '/' + QByteArray::number(size);
        reply(206, "Partial Content", {type, "Accept-Ranges: bytes", contentRange}, all.mid(first, last - first + 1),
              headOnly);
    }

    QTcpSocket *m_socket;
    std::shared_ptr<MediaFileServer::Shared> m_shared;
    QByteArray m_buffer;
    bool m_answered = false;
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
    server->moveToThread(m_thread);
    QMetaObject::invokeMethod(server, [this, server, shared, &ready] {
        QObject::connect(m_thread, &QThread::finished, server, &QObject::deleteLater);
        QObject::connect(server, &QTcpServer::newConnection, server, [server, shared] {
            while (QTcpSocket *socket = server->nextPendingConnection())
                new Connection(socket, shared, server); // ends with the server
        });
        if (server->listen(QHostAddress::LocalHost, 0))
            m_port = server->serverPort();
        ready.release();
    });
    ready.acquire();
}

MediaFileServer::~MediaFileServer() {
    m_thread->quit();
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

void MediaFileServer::setFault(Fault fault, qint64 afterBytes) {
    m_shared->faultAfterBytes = afterBytes;
    m_shared->fault = static_cast<int>(fault);
}

int MediaFileServer::requestCount() const { return m_shared->requests.load(); }
int MediaFileServer::rangeRequestCount() const { return m_shared->rangeRequests.load(); }

} // namespace morvet::test
