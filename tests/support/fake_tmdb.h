#pragma once

// A fake TMDB web API for tests, on a TestHttpServer (127.0.0.1, port chosen
// by the system). It answers the paths under "/3" with replies the test
// records by path (and, where one path must answer differently, by query
// values), checks the API key like TMDB does (another key gets 401 with
// TMDB's error object), records every request, and has fault modes.
//
//   FakeTmdb tmdb;                                   // key "test-key"
//   tmdb.setReply("/3/search/movie", R"({"results":[{"id":1,"title":"Dark"}]})",
//                 {{"query", "Dark"}, {"language", "en-US"}});
//   tmdb.setReply("/3/movie/1", FakeTmdb::fixture("movie_full.json"));
//   tmdb.setFault(FakeTmdb::Fault::ServerError, "/3/movie/1");
//   TmdbService service(client, tmdb.apiKey(), tmdb.endpoints());
//   ...
//   EXPECT_EQ(tmdb.trail(), QStringList({"/3/search/movie?query=Dark&language=en-US", "/3/movie/1?language=en-US"}));
//
// Without a recorded reply a search path answers an empty result list,
// "/3/configuration" a small configuration object and every other path 404
// with TMDB's error object. Everything runs on the thread that created it.

#include "support/test_http_server.h"

#include "features/tmdb/tmdb_endpoints.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace morvet::test {

class FakeTmdb {
public:
    enum class Fault {
        None,
        Unauthorized, // 401 with TMDB's error object
        NotFound,     // 404 with TMDB's error object
        ServerError,  // 500 with an HTML page
        Unavailable,  // 503 with an HTML page
        Slow,         // the normal reply after slowDelayMs()
        NotJson,      // 200 with an HTML page
    };
    using Params = QList<std::pair<QString, QString>>;

    explicit FakeTmdb(QString apiKey = QStringLiteral("test-key"));
    ~FakeTmdb();

    TestHttpServer &server() { return m_server; }
    const QString &apiKey() const { return m_apiKey; }
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    // API and images at this server, thumbnails at "<base>/yt".
    TmdbEndpoints endpoints() const;

    // The reply (JSON) of a path; with `when`, only for requests whose query
    // holds every one of those values. The reply with the most matching
    // values wins; among equals the one set last.
    void setReply(const QString &path, QByteArray body, Params when = {});
    // Every body set with setReply: what TMDB may show on the screens.
    QList<QByteArray> replyBodies() const;
    // The fault for one path, or for every path when path is null.
    void setFault(Fault fault, const QString &path = QString());
    void clearFaults();
    void setSlowDelayMs(int ms) { m_slowDelayMs = ms; }
    int slowDelayMs() const { return m_slowDelayMs; }

    QList<TestRequest> requests() const { return m_server.requests(); }
    int requestCount() const { return m_server.requestCount(); }
    void clearRequests() { m_server.clearRequests(); }
    // Each request as "<path>?<key>=<value>&..." with only the given query
    // keys, in request order ("<path>" alone when it has none of them).
    QStringList trail(const QStringList &keys = {QStringLiteral("query"), QStringLiteral("language")}) const;

    static QByteArray fixture(const QString &fileName); // tests/fixtures/tmdb/<fileName>

private:
    struct Reply {
        Params when;
        QByteArray body;
    };
    TestResponse answer(const TestRequest &request) const;

    TestHttpServer m_server;
    QString m_apiKey;
    QHash<QString, QList<Reply>> m_replies;
    QHash<QString, Fault> m_faults;
    Fault m_globalFault = Fault::None;
    int m_slowDelayMs = 1500;
};

} // namespace morvet::test
