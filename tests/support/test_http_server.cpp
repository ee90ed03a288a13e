/*
 * Answers HTTP requests on the loopback interface, one at a time per connection, from inside the
 * Qt event loop. Received bytes collect in a buffer per socket; process() cuts one request out,
 * records it, runs the handler chosen by path and hands the result to answer(), which ends in
 * done(), directly or through sendBody(). done() closes the socket, or clears the answering flag
 * and calls process() again for bytes that came in meanwhile. The stalling faults leave that chain
 * early with the flag still set, so their connection takes no further request. The map of open
 * sockets decides whether a socket still counts as alive.
 */
#include "support/test_http_server.h"

#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <unordered_map>

namespace morvet::test {

namespace {

bool sameName(const QByteArray &a, const QByteArray &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // An unlisted status still gets a phrase: 418 goes out as "HTTP/1.1 418 Status".
    default: return "Status";
    }
}

QString decodeQueryPart(QByteArray part) {
    // Plus signs are replaced before the percent-decoding, so an encoded plus survives: "a%2Bb+c"
    // becomes "a%2Bb c" and then "a+b c". The other order would turn both into spaces.
    part.replace('+', ' ');
    return QUrl::fromPercentEncoding(part);
}

} // namespace

// ---------------------------------------------------------------------------

QByteArray TestRequest::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    // A header sent with an empty value gives the same result; hasHeader() tells the two apart.
    return {};
}

bool TestRequest::hasHeader(const QByteArray &name) const {
    for (const auto &header : headers) {
        if (sameName(header.first, name))
            return true;
    }
    return false;
}

// Names were decoded when the request was read, so the key is given in plain form. A key sent
// without "=" was stored with a null value and therefore looks like a missing one here.
QString TestRequest::queryValue(const QString &key) const {
    for (const auto &[name, value] : query) {
        if (name == key)
            return value;
    }
    return {};
}

// ---------------------------------------------------------------------------

TestResponse TestResponse::withType(QByteArray contentType, QByteArray body, int status) {
    TestResponse response;
    response.status = status;
    response.contentType = std::move(contentType);
    response.body = std::move(body);
    return response;
}

TestResponse TestResponse::json(QByteArray body, int status) {
    return withType("application/json; charset=utf-8", std::move(body), status);
}

TestResponse TestResponse::text(QByteArray body, int status) {
    return withType("text/plain; charset=utf-8", std::move(body), status);
}

TestResponse TestResponse::html(QByteArray body, int status) {
    return withType("text/html; charset=utf-8", std::move(body), status);
}

// Status and body keep their defaults, so HeadersThenStall made this way announces 200 with
// Content-Length: 0. Set a body or a Content-Length header on the result to announce bytes that
// never follow.
TestResponse TestResponse::failing(Fault fault) {
    TestResponse response;
    response.fault = fault;
    return response;
}

TestResponse TestResponse::redirect(const QByteArray &location, int status) {
    TestResponse response;
    response.status = status;
    // The location goes out as given, neither encoded nor made absolute.
    response.headers.append({"Location", location});
    return response;
}

// Returns a reference to the object it was called on. In a chain that starts from json() or text()
// this is a temporary, so the result has to be taken by value.
TestResponse &TestResponse::delayed(int ms) {
    delayMs = ms;
    return *this;
}

// A chunk size of zero or less means the body is written in one go.
TestResponse &TestResponse::slowBody(qsizetype chunkBytes, int intervalMs) {
    slowChunkBytes = chunkBytes;
    slowChunkIntervalMs = intervalMs;
    return *this;
}

TestResponse &TestResponse::withHeader(QByteArray name, QByteArray value) {
    // Appends without looking for the name, so two calls with one name send two header lines.
    headers.append({std::move(name), std::move(value)});
    return *this;
}

TestResponse &TestResponse::keepingAlive() {
    keepAlive = true;
    return *this;
}

// ---------------------------------------------------------------------------

struct TestHttpServer::Impl {
    struct Connection {
        QByteArray buffer;     // received, not yet read as a request
        bool answering = false; // a request is being answered; later ones wait
    };

    // One handler per path: registering a path again replaces the earlier handler.
    QHash<QString, TestHandler> exact;
    QList<std::pair<QString, TestHandler>> prefixes;
    TestHandler fallback;
    bool silent = false;
    QList<TestRequest> seen;
    int connections = 0;
    // The pointers are keys only; the sockets are children of the server, and forget() schedules
    // their deletion.
    std::unordered_map<QTcpSocket *, Connection> open;
    QTcpServer server; // last: destroyed first, while the rest still exists

    void accept(QTcpSocket *socket);
    void forget(QTcpSocket *socket);
    void process(QTcpSocket *socket);
    TestHandler handlerFor(const QString &path) const;
    void answer(QTcpSocket *socket, const TestResponse &response, bool head);
    void sendBody(QTcpSocket *socket, const TestResponse &response, qsizetype offset);
    void done(QTcpSocket *socket, bool keepAlive);
};

void TestHttpServer::Impl::accept(QTcpSocket *socket) {
    ++connections;
    open.emplace(socket, Connection{});
    // Connected before the silent check, so that a silent connection also leaves the map when the
    // client hangs up.
    QObject::connect(socket, &QTcpSocket::disconnected, &server, [this, socket] { forget(socket); });
    if (silent)
        return; // never read, never write
    QObject::connect(socket, &QTcpSocket::readyRead, &server, [this, socket] {
        auto it = open.find(socket);
        if (it == open.end())
            return;
        // A request may arrive in several pieces, so each piece is added to the buffer and
        // process() decides whether it is complete.
        it->second.buffer += socket->readAll();
        process(socket);
    });
}

// May run twice for one socket, as in close(), where abort() can trigger it through the
// disconnected signal first. Only the call that removes the map entry schedules the deletion.
// deleteLater() is needed because the socket may be in the middle of emitting that very signal.
void TestHttpServer::Impl::forget(QTcpSocket *socket) {
    if (open.erase(socket) != 0)
        socket->deleteLater();
}

// Returns a copy, so a handler may register or replace routes while it runs without destroying
// itself.
TestHandler TestHttpServer::Impl::handlerFor(const QString &path) const {
    if (const auto it = exact.constFind(path); it != exact.constEnd())
        return it.value();
    const TestHandler *best = nullptr;
    // Starts below zero so that an empty prefix, of length 0, can still win and catch every path
    // ahead of the fallback.
    qsizetype bestLength = -1;
    for (const auto &[prefix, handler] : prefixes) {
        // For "/live/u/1.ts" the prefix "/live/u/" (8) beats "/live/" (6) in either order of
        // registration. Of two equal prefixes the one added first stays. The match is plain text,
        // so "/live" also takes "/livestream".
        if (path.startsWith(prefix) && prefix.size() > bestLength) {
            best = &handler;
            bestLength = prefix.size();
        }
    }
    if (best)
        return *best;
    if (fallback)
        return fallback;
    return [](const TestRequest &) { return TestResponse::text("not found", 404); };
}

// Takes at most one complete request from the buffer. Until it is complete nothing is removed, so
// the next call parses again from the start and no half-read state has to be kept.
void TestHttpServer::Impl::process(QTcpSocket *socket) {
    auto it = open.find(socket);
    if (it == open.end() || it->second.answering)
        return;
    QByteArray &buffer = it->second.buffer;
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;

    TestRequest request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    // value() gives an empty string for a missing part, so a malformed request line yields an
    // empty method or target and no out-of-range access.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        // Split at the first colon only: "Host: localhost:8080" keeps "localhost:8080" as its
        // value.
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // Without the header this is 0, and the request ends at the blank line.
    const qsizetype bodyLength = request.header("Content-Length").toLongLong();
    // Skips the four bytes of the blank line. With headerEnd 60 and a Content-Length of 10 the
    // body starts at 64, and 74 bytes must be there.
    const qsizetype bodyStart = headerEnd + 4;
    if (buffer.size() < bodyStart + bodyLength)
        return; // wait for the rest of the body
    request.body = buffer.mid(bodyStart, bodyLength);
    // What remains belongs to the next request on this connection.
    buffer.remove(0, bodyStart + bodyLength);

    // The target is cut at the first raw "?" before decoding, so an encoded %3F stays part of the
    // path.
    const qsizetype question = request.target.indexOf('?');
    const QByteArray rawPath = question < 0 ? request.target : request.target.left(question);
    request.rawQuery = question < 0 ? QByteArray() : request.target.mid(question + 1);
    request.path = QUrl::fromPercentEncoding(rawPath);
    if (!request.rawQuery.isEmpty()) {
        // Items are split before they are decoded: "a=1%262&b" gives a = "1&2" and b with a null
        // value.
        for (const QByteArray &item : request.rawQuery.split('&')) {
            if (item.isEmpty())
                continue;
            const qsizetype equals = item.indexOf('=');
            request.query.append(equals < 0 ? std::pair{decodeQueryPart(item), QString()}
                                            : std::pair{decodeQueryPart(item.left(equals)),
                                                        decodeQueryPart(item.mid(equals + 1))});
        }
    }

    // Set before the handler runs, because a handler that spins the event loop could otherwise let
    // readyRead start the next request.
    it->second.answering = true;
    // Recorded before the handler is called, so a handler finds its own request in lastRequest(),
    // and requests that end in a fault count too.
    seen.append(request);
    const TestResponse response = handlerFor(request.path)(request);
    const bool head = request.method == "HEAD";
    // The socket is the timer's context: once it is deleted, the pending answer is dropped with
    // it. The lambda holds its own copy of the response.
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, [this, socket, response, head] { answer(socket, response, head); });
    else
        answer(socket, response, head);
}

void TestHttpServer::Impl::answer(QTcpSocket *socket, const TestResponse &response, bool head) {
    using Fault = TestResponse::Fault;
    if (response.fault == Fault::NoAnswer)
        return;
    if (response.fault == Fault::Drop) {
        socket->disconnectFromHost();
        return;
    }

    // Each flag says whether the server writes its own line; an extra header of the same name
    // switches it off.
    bool ownType = !response.contentType.isEmpty();
    bool ownLength = true;
    bool ownConnection = true;
    for (const auto &header : response.headers) {
        ownType = ownType && !sameName(header.first, "Content-Type");
        ownLength = ownLength && !sameName(header.first, "Content-Length");
        ownConnection = ownConnection && !sameName(header.first, "Connection");
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (ownType)
        out += "Content-Type: " + response.contentType + "\r\n";
    // The full body size is announced for HEAD as well, although no body follows.
    if (ownLength)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    // Only text for the client: whether the socket really closes depends on keepAlive alone, even
    // when an extra Connection header says otherwise.
    if (ownConnection)
        out += response.keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    socket->write(out);

    if (response.fault == Fault::HeadersThenStall)
        return;
    if (head || response.body.isEmpty()) {
        done(socket, response.keepAlive);
        return;
    }
    sendBody(socket, response, 0);
}

// With a body of 10 bytes and pieces of 4 it writes 0-4, 4-8 and 8-10. The first piece follows the
// headers at once, and the interval lies between pieces.
void TestHttpServer::Impl::sendBody(QTcpSocket *socket, const TestResponse &response, qsizetype offset) {
    if (response.slowChunkBytes <= 0) {
        socket->write(response.body);
        done(socket, response.keepAlive);
        return;
    }
    const qsizetype end = std::min(response.body.size(), offset + response.slowChunkBytes);
    socket->write(response.body.constData() + offset, end - offset);
    if (end >= response.body.size()) {
        done(socket, response.keepAlive);
        return;
    }
    QTimer::singleShot(response.slowChunkIntervalMs, socket,
                       [this, socket, response, end] { sendBody(socket, response, end); });
}

void TestHttpServer::Impl::done(QTcpSocket *socket, bool keepAlive) {
    if (!keepAlive) {
        socket->disconnectFromHost(); // after the written bytes have gone out
        return;
    }
    auto it = open.find(socket);
    if (it == open.end())
        return;
    it->second.answering = false;
    // Needed because readyRead does not fire again for bytes that are already in the buffer.
    process(socket); // a request that arrived meanwhile
}

// ---------------------------------------------------------------------------

TestHttpServer::TestHttpServer() : d(std::make_unique<Impl>()) {
    QObject::connect(&d->server, &QTcpServer::newConnection, &d->server, [this] {
        // One signal can stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *socket = d->server.nextPendingConnection())
            d->accept(socket);
    });
    // A failure to listen is not reported here; isListening() shows it.
    d->server.listen(QHostAddress::LocalHost, 0);
}

// Closes the sockets while the map that their disconnected handlers use still exists.
TestHttpServer::~TestHttpServer() { close(); }

bool TestHttpServer::isListening() const { return d->server.isListening(); }

// Zero once the server is closed, so URLs have to be built before close().
quint16 TestHttpServer::port() const { return d->server.serverPort(); }

QString TestHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

QUrl TestHttpServer::url(const QString &pathAndQuery) const { return QUrl(baseUrl() + pathAndQuery); }

void TestHttpServer::route(const QString &path, TestHandler handler) { d->exact.insert(path, std::move(handler)); }

void TestHttpServer::route(const QString &path, TestResponse response) {
    route(path, [response = std::move(response)](const TestRequest &) { return response; });
}

void TestHttpServer::routePrefix(const QString &prefix, TestHandler handler) {
    d->prefixes.append({prefix, std::move(handler)});
}

void TestHttpServer::setFallback(TestHandler handler) { d->fallback = std::move(handler); }

// Looked at only when a connection is accepted; connections already open keep their behaviour.
void TestHttpServer::setSilent(bool silent) { d->silent = silent; }

void TestHttpServer::close() {
    d->server.close();
    // The pointers are copied first, because abort() can lead to forget(), which erases from the
    // map being walked.
    std::vector<QTcpSocket *> sockets;
    for (const auto &entry : d->open)
        sockets.push_back(entry.first);
    for (QTcpSocket *socket : sockets) {
        socket->abort();
        d->forget(socket);
    }
}

QList<TestRequest> TestHttpServer::requests() const { return d->seen; }

TestRequest TestHttpServer::lastRequest() const { return d->seen.isEmpty() ? TestRequest{} : d->seen.last(); }

int TestHttpServer::requestCount() const { return int(d->seen.size()); }

int TestHttpServer::connectionCount() const { return d->connections; }

int TestHttpServer::openConnectionCount() const { return int(d->open.size()); }

void TestHttpServer::clearRequests() { d->seen.clear(); }

} // namespace morvet::test
