#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests: the fake panel, the fake
// TMDB and the media file server are all routes on one of these. It is built
// on a raw QTcpServer so that it can also misbehave on purpose: answer late,
// never answer, drop the connection, stall after the headers or trickle the
// body.
//
//   TestHttpServer server;                       // listening at once, port chosen by the system
//   server.route("/player_api.php", [](const TestRequest &req) {
//       if (req.queryValue("action") == "get_live_streams")
//           return TestResponse::json(R"([{"stream_id":1}])");
//       return TestResponse::json(R"({"user_info":{}})");
//   });
//   server.route("/blocked", TestResponse::text("Blocked", 403));
//   server.route("/silent", TestResponse::failing(TestResponse::Fault::NoAnswer));
//   QUrl url = server.url("/player_api.php");   // http://127.0.0.1:<port>/player_api.php
//   ... run the code under test ...
//   EXPECT_EQ(server.lastRequest().queryValue("password"), "a#b?c");
//
// Everything runs on the thread that created the server (the test's main
// thread), so the test drives it by running the event loop, for example
// through morvet::test::await().

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

namespace morvet::test {

// One request as the server read it.
struct TestRequest {
    QByteArray method;                                // "GET", "HEAD", ...
    QByteArray target;                                // the request target as received: "/path?query"
    QString path;                                     // percent-decoded path, without the query
    QByteArray rawQuery;                              // the query as received, without "?"
    QList<std::pair<QString, QString>> query;         // decoded items in order; "+" reads as a space (as PHP does)
    QList<std::pair<QByteArray, QByteArray>> headers; // in the order received, names as sent
    QByteArray body;

    // First value of a header (name compared without case); empty when missing.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // First value of a query key; a null string when missing.
    QString queryValue(const QString &key) const;
};

// What to answer, and how.
struct TestResponse {
    enum class Fault {
        None,
        NoAnswer,         // read the request, then never write anything (the connection stays open)
        Drop,             // close the connection without answering
        HeadersThenStall, // send the status line and headers, then nothing (the connection stays open)
    };

    int status = 200;
    QByteArray contentType; // empty: no Content-Type header
    QByteArray body;
    // Extra headers. One named Content-Type, Content-Length or Connection
    // replaces the server's own (a wrong Content-Length makes a truncated
    // or overlong body).
    QList<std::pair<QByteArray, QByteArray>> headers;

    Fault fault = Fault::None;
    int delayMs = 0;               // wait this long before the status line
    qsizetype slowChunkBytes = 0;  // > 0: send the body in pieces of this size...
    int slowChunkIntervalMs = 0;   // ...one piece every this many milliseconds
    bool keepAlive = false;        // keep the connection open for further requests

    static TestResponse json(QByteArray body, int status = 200);
    static TestResponse text(QByteArray body, int status = 200);
    static TestResponse html(QByteArray body, int status = 200);
    static TestResponse withType(QByteArray contentType, QByteArray body, int status = 200);
    static TestResponse failing(Fault fault);
    static TestResponse redirect(const QByteArray &location, int status = 302);

    // Chainable adjustments: TestResponse::json("{}").delayed(500)
    TestResponse &delayed(int ms);
    TestResponse &slowBody(qsizetype chunkBytes, int intervalMs);
    TestResponse &withHeader(QByteArray name, QByteArray value);
    TestResponse &keepingAlive();
};

using TestHandler = std::function<TestResponse(const TestRequest &)>;

class TestHttpServer {
public:
    // Starts listening on 127.0.0.1 with a port chosen by the system.
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer &) = delete;
    TestHttpServer &operator=(const TestHttpServer &) = delete;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>" + pathAndQuery (which starts with "/").
    QString baseUrl() const;
    QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;

    // Routing is by the decoded path: an exact route first, then the
    // longest matching prefix route, then the fallback (404 "not found").
    void route(const QString &path, TestHandler handler);
    void route(const QString &path, TestResponse response);
    void routePrefix(const QString &prefix, TestHandler handler);
    void setFallback(TestHandler handler);

    // Silent: accept connections and never read or write on them (a TLS
    // client then waits for its handshake forever).
    void setSilent(bool silent);

    // Stops accepting connections; open connections are closed at once.
    void close();

    // The requests read so far, in order.
    QList<TestRequest> requests() const;
    TestRequest lastRequest() const; // empty when there is none
    int requestCount() const;
    int connectionCount() const;     // connections accepted so far
    int openConnectionCount() const; // connections not yet closed by either side
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace morvet::test
