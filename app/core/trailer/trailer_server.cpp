/*
 * Serves a small HTML page that embeds a video player, over HTTP on the loopback address. start()
 * binds the port and only then stores the server, and that pointer is what isRunning() and port()
 * go by. urlFor() builds links from the port and the id; a request for such a link comes back
 * through Server to handle(), which checks host and path before buildHtml() writes the page.
 */
#include "core/trailer/trailer_server.h"

#include "core/utils/app_error.h"
#include "core/utils/log.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJSEngine>
#include <QRegularExpression>
#include <QTcpServer>

namespace morvet {

namespace {

// The capture group holds the id alone, which handle() passes on to the page.
const QRegularExpression &trailerPath() {
    static const QRegularExpression re(QStringLiteral("^/trailer/([A-Za-z0-9_-]{11})$"));
    return re;
}

const QRegularExpression &videoIdPattern() {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{11}$"));
    return re;
}

const QString kEmbedHost = QStringLiteral("https://www.youtube.com");

} // namespace

// The HTTP server proper: hands every request to TrailerServer::handle.
class TrailerServer::Server final : public QAbstractHttpServer {
public:
    // The owner holds this server in a unique_ptr, so the reference stays valid for the server's
    // life.
    explicit Server(const TrailerServer &owner) : m_owner(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override {
        QHttpServerResponder responder = makeResponder(request, socket);
        m_owner.handle(request, responder);
        // True marks the request as handled, also when handle() answered 404, so missingHandler()
        // is not called for it.
        return true;
    }
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }

private:
    const TrailerServer &m_owner;
};

TrailerServer &TrailerServer::instance() {
    // Held by pointer and never deleted, so no destructor runs during static teardown, after the
    // application object has gone.
    static TrailerServer *server = new TrailerServer; // lives for the whole process
    return *server;
}

TrailerServer *TrailerServer::create(QQmlEngine *, QJSEngine *) {
    TrailerServer *server = &instance();
    // Without this the QML engine could delete an instance that C++ code still uses.
    QJSEngine::setObjectOwnership(server, QJSEngine::CppOwnership);
    return server;
}

TrailerServer::TrailerServer(QObject *parent) : QObject(parent) {}

// Defined here because the unique_ptr needs the complete Server type to destroy it.
TrailerServer::~TrailerServer() = default;

// Nothing is awaited inside, so the work is done by the time the call returns. A failed bind is
// kept in the task and is thrown to whoever awaits it.
QCoro::Task<> TrailerServer::start() {
    if (m_server)
        co_return;
    // Kept local until the bind succeeds: after a failure m_server is still null, and start() can
    // be called again.
    auto server = std::make_unique<Server>(*this);
    const quint16 bound = server->listen(QHostAddress(QHostAddress::LocalHost), 0);
    if (bound == 0)
        throw AppError(QStringLiteral("cannot listen on 127.0.0.1"));
    m_server = std::move(server);
    log::tagged(QStringLiteral("TrailerServer"),
                QStringLiteral("listening on http://127.0.0.1:%1").arg(bound));
    // Sent after m_server is set, so that listeners reading port() get the bound port.
    Q_EMIT runningChanged();
}

bool TrailerServer::isRunning() const { return m_server != nullptr; }

int TrailerServer::port() const {
    if (!m_server)
        return 0;
    const QList<QTcpServer *> servers = m_server->servers();
    return servers.isEmpty() ? 0 : servers.first()->serverPort();
}

bool TrailerServer::isVideoId(const QString &key) { return videoIdPattern().match(key).hasMatch(); }

// Call it after start(): until then port() is 0 and the link leads nowhere.
QString TrailerServer::urlFor(const QString &key) const {
    if (!isVideoId(key))
        return {};
    return QStringLiteral("http://127.0.0.1:%1/trailer/%2").arg(port()).arg(key);
}

QByteArray TrailerServer::buildHtml(const QString &videoId) {
    // The id is checked against its pattern before it gets here; escaping it
    // anyway keeps the page safe if that ever changes.
    const QString id = videoId.toHtmlEscaped();
    const QString html =
        QStringLiteral("<!doctype html>\n"
                       "<html>\n"
                       "<head>\n"
                       "<meta charset=\"utf-8\">\n"
                       "<style>\n"
                       "html, body { margin: 0; padding: 0; background: #000; overflow: hidden; height: 100%; }\n"
                       ".wrap { position: absolute; inset: 0; }\n"
                       "iframe { width: 100%; height: 100%; border: 0; display: block; }\n"
                       "</style>\n"
                       "</head>\n"
                       "<body>\n"
                       "<div class=\"wrap\">\n"
                       "<iframe id=\"player\" src=\"") +
        kEmbedHost + QStringLiteral("/embed/") + id +
        QStringLiteral("?autoplay=1&modestbranding=1&rel=0&playsinline=1\" "
                       "title=\"YouTube video player\" frameborder=\"0\" "
                       "allow=\"accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; "
                       "picture-in-picture; web-share\" "
                       "referrerpolicy=\"strict-origin-when-cross-origin\" allowfullscreen></iframe>\n"
                       "</div>\n"
                       "</body>\n"
                       "</html>\n");
    return html.toUtf8();
}

void TrailerServer::handle(const QHttpServerRequest &request, QHttpServerResponder &responder) const {
    // Only pages asked for under our own address: a page of another site that
    // points at this port (DNS rebinding) carries its own Host and is refused.
    const QByteArray expectedHost = QByteArrayLiteral("127.0.0.1:") + QByteArray::number(port());
    // Stays empty when the header is absent, which then fails the comparison.
    QByteArray host;
    for (const auto &[name, value] : request.headers()) {
        if (name.compare("host", Qt::CaseInsensitive) == 0) {
            host = value.trimmed();
            break;
        }
    }
    // The path leaves out the query, so "?x=1" after a valid id does not prevent a match.
    const QRegularExpressionMatch found = trailerPath().match(request.url().path(QUrl::FullyEncoded));
    if (host != expectedHost || !found.hasMatch()) {
        responder.write(QHttpServerResponder::StatusCode::NotFound);
        return;
    }
    responder.write(buildHtml(found.captured(1)),
                    {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/html; charset=utf-8")},
                     {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")}});
}

} // namespace morvet
