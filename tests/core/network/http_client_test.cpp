#include "core/network/http_client.h"
#include "core/state/app_scope.h"

#include "support/async.h"
#include "support/test_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QFile>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>
#include <optional>

using namespace morvet;
using morvet::test::TestHttpServer;
using morvet::test::TestRequest;
using morvet::test::TestResponse;
using Kind = HttpError::Kind;
using Fault = TestResponse::Fault;

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    HttpRequest request(const QString &path) const {
        HttpRequest r;
        r.url = server.url(path);
        return r;
    }

    HttpResponse get(HttpRequest r) { return test::await(client.get(std::move(r))); }

    // The error the request fails with; none (and a test failure) when it succeeds.
    std::optional<HttpError> failure(HttpRequest r) {
        try {
            get(std::move(r));
        } catch (const HttpError &error) {
            return error;
        }
        ADD_FAILURE() << "the request succeeded";
        return std::nullopt;
    }

    TestHttpServer server;
    HttpClient client;
};

QJsonValue parsed(const char *json) {
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

// ---------------------------------------------------------------------------
// Status rule

struct StatusCase {
    int status;
    StatusRule rule;
    bool accepted;
};

TEST_F(HttpClientTest, StatusRuleDecidesWhichRepliesAreReplies) {
    const StatusCase cases[] = {
        {200, StatusRule::Success2xx, true},  {201, StatusRule::Success2xx, true},
        {404, StatusRule::Success2xx, false}, {503, StatusRule::Success2xx, false},
        {404, StatusRule::Below500, true},    {401, StatusRule::Below500, true},
        {499, StatusRule::Below500, true},    {500, StatusRule::Below500, false},
        {502, StatusRule::Below500, false},
    };
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << " below500 " << (c.rule == StatusRule::Below500));
        server.route("/status", TestResponse::json(QByteArray("{\"code\":") + QByteArray::number(c.status) + "}", c.status));
        HttpRequest r = request("/status");
        r.statusRule = c.rule;
        if (c.accepted) {
            const HttpResponse response = get(r);
            EXPECT_EQ(response.statusCode, c.status);
            ASSERT_TRUE(response.json.has_value());
            EXPECT_EQ(response.json->toObject().value("code").toInt(), c.status);
        } else {
            const auto error = failure(r);
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind(), Kind::BadStatus);
            EXPECT_EQ(error->statusCode(), c.status);
            ASSERT_TRUE(error->response().has_value());
            EXPECT_TRUE(error->response()->body.contains(QByteArray::number(c.status)));
            EXPECT_TRUE(error->message().contains(QStringLiteral("bad status")));
            EXPECT_TRUE(error->message().contains(QStringLiteral("HTTP %1").arg(c.status)));
            EXPECT_TRUE(error->message().contains(server.url("/status").toString()));
        }
    }
}

// ---------------------------------------------------------------------------
// Body decoding

enum class Expect { Json, NoJson, BadBody };

struct BodyCase {
    const char *name;
    QByteArray contentType;
    QByteArray body;
    ResponseType type;
    Expect expect;
    const char *json = nullptr; // the expected value, for Expect::Json
};

TEST_F(HttpClientTest, BodyIsDecodedWhenItIsJsonWhateverItsLabel) {
    const BodyCase cases[] = {
        {"object", "application/json", R"({"a":1})", ResponseType::Json, Expect::Json, R"({"a":1})"},
        {"labelled html", "text/html; charset=UTF-8", R"({"user_info":{"auth":1}})", ResponseType::Json,
         Expect::Json, R"({"user_info":{"auth":1}})"},
        {"list without label", "", "[1,2]", ResponseType::Json, Expect::Json, "[1,2]"},
        {"string scalar", "text/plain", R"("Blocked")", ResponseType::Json, Expect::Json, R"("Blocked")"},
        {"number scalar", "application/json", " 42\n", ResponseType::Json, Expect::Json, "42"},
        {"true scalar", "text/html", "true", ResponseType::Json, Expect::Json, "true"},
        {"null scalar", "application/json", "null", ResponseType::Json, Expect::Json, "null"},
        {"byte order mark", "application/json", "\xEF\xBB\xBF{\"a\":1}", ResponseType::Json, Expect::Json,
         R"({"a":1})"},
        {"empty labelled json", "application/json", "", ResponseType::Json, Expect::NoJson},
        {"blank labelled json", "application/json", " \r\n", ResponseType::Json, Expect::NoJson},
        {"html labelled json", "application/json", "<html>oops</html>", ResponseType::Json, Expect::BadBody},
        {"truncated labelled json", "application/json", R"({"a":)", ResponseType::Json, Expect::BadBody},
        {"garbage labelled +json", "application/problem+json", "nope", ResponseType::Json, Expect::BadBody},
        {"two scalars labelled json", "application/json", "1, 2", ResponseType::Json, Expect::BadBody},
        {"html page", "text/html", "<html><body>Hi</body></html>", ResponseType::Json, Expect::NoJson},
        {"bare word", "text/plain", "Blocked", ResponseType::Json, Expect::NoJson},
        {"two scalars as text", "text/plain", "1, 2", ResponseType::Json, Expect::NoJson},
        {"plain-text request", "application/json", R"({"a":1})", ResponseType::PlainText, Expect::NoJson},
        {"plain-text request, garbage", "application/json", "<x>", ResponseType::PlainText, Expect::NoJson},
    };
    for (const BodyCase &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/body", TestResponse::withType(c.contentType, c.body));
        HttpRequest r = request("/body");
        r.responseType = c.type;
        if (c.expect == Expect::BadBody) {
            const auto error = failure(r);
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind(), Kind::BadBody);
            ASSERT_TRUE(error->response().has_value());
            EXPECT_EQ(error->response()->body, c.body);
            EXPECT_TRUE(error->message().contains(QStringLiteral("bad body")));
            continue;
        }
        const HttpResponse response = get(r);
        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(response.body, c.body);
        EXPECT_EQ(response.contentType, c.contentType);
        if (c.expect == Expect::Json) {
            ASSERT_TRUE(response.json.has_value());
            EXPECT_EQ(*response.json, parsed(c.json));
        } else {
            EXPECT_FALSE(response.json.has_value());
        }
    }
}

QByteArray bigChannelList(int count) {
    QByteArray body = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            body += ',';
        body += R"({"stream_id":)" + QByteArray::number(i) + R"(,"name":"Channel )" + QByteArray::number(i) +
                R"(","stream_icon":"http://img.example/)" + QByteArray::number(i) + R"(.png"})";
    }
    return body + "]";
}

TEST_F(HttpClientTest, LargeBodiesAreDecodedToo) {
    const QByteArray list = bigChannelList(20000); // well above the worker-thread threshold
    ASSERT_GT(list.size(), 1024 * 1024);

    server.route("/big", TestResponse::html(list));
    const HttpResponse response = get(request("/big"));
    ASSERT_TRUE(response.json.has_value());
    const QJsonArray items = response.json->toArray();
    ASSERT_EQ(items.size(), 20000);
    EXPECT_EQ(items.last().toObject().value("name").toString(), QStringLiteral("Channel 19999"));

    server.route("/big-broken", TestResponse::json(list.left(list.size() - 10)));
    const auto error = failure(request("/big-broken"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), Kind::BadBody);

    server.route("/big-page", TestResponse::html("<html>" + QByteArray(600 * 1024, 'x') + "</html>"));
    EXPECT_FALSE(get(request("/big-page")).json.has_value());
}

// A body asked into a file: written whole (across many pieces) before the
// request returns, owner-only in a folder made for it, never kept in memory
// nor decoded; a truncated reply still ends its writes before it fails, and a
// file that cannot be written fails the request.
TEST_F(HttpClientTest, BodyFileGetsTheWholeBodyBeforeTheRequestEnds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray list = bigChannelList(60000);
    ASSERT_GT(list.size(), 3 * 1024 * 1024); // several of the writer's pieces
    server.route("/guide", TestResponse::json(list));

    HttpRequest r = request("/guide");
    r.bodyFile = dir.filePath("made/for/it/guide.xml");
    const HttpResponse response = get(r);
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_FALSE(response.json.has_value());
    EXPECT_EQ(response.bodyBytes, list.size());
    QFile file(r.bodyFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == list);
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    file.close();

    // A second fetch into the same file replaces what it held.
    server.route("/short", TestResponse::text("<tv/>"));
    HttpRequest again = request("/short");
    again.bodyFile = r.bodyFile;
    EXPECT_EQ(get(again).bodyBytes, 5);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("<tv/>"));
    file.close();

    server.route("/truncated", TestResponse::text(list.left(2 * 1024 * 1024)).withHeader("Content-Length", "9999999"));
    HttpRequest cut = request("/truncated");
    cut.bodyFile = dir.filePath("cut.xml");
    const auto error = failure(cut);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), Kind::Connection);
    ASSERT_TRUE(QFile::remove(cut.bodyFile)); // no write comes after the failure
    QTest::qWait(50);
    EXPECT_FALSE(QFile::exists(cut.bodyFile));

    HttpRequest unwritable = request("/short");
    unwritable.bodyFile = dir.filePath("made/for/it/guide.xml/inside-a-file");
    EXPECT_THROW(get(unwritable), AppError);
}

TEST_F(HttpClientTest, GetJsonRequiresAJsonBody) {
    server.route("/json", TestResponse::html(R"({"ok":true})"));
    EXPECT_EQ(test::await(client.getJson(request("/json"))).toObject().value("ok"), QJsonValue(true));

    server.route("/scalar", TestResponse::text(R"("Blocked")"));
    EXPECT_EQ(test::await(client.getJson(request("/scalar"))), QJsonValue(QStringLiteral("Blocked")));

    const std::pair<const char *, TestResponse> refused[] = {
        {"html page", TestResponse::html("<html><body>Maintenance</body></html>")},
        {"empty body", TestResponse::json("")},
    };
    for (const auto &[name, answer] : refused) {
        SCOPED_TRACE(name);
        server.route("/not-json", answer);
        HttpRequest r = request("/not-json");
        r.responseType = ResponseType::PlainText; // getJson asks for JSON whatever the request says
        try {
            test::await(client.getJson(r));
            ADD_FAILURE() << "getJson succeeded";
        } catch (const HttpError &error) {
            EXPECT_EQ(error.kind(), Kind::BadBody);
            ASSERT_TRUE(error.response().has_value());
            EXPECT_EQ(error.response()->body, answer.body);
            EXPECT_TRUE(error.message().contains(QStringLiteral("bad body")));
        }
    }
}

// ---------------------------------------------------------------------------
// Time-outs and connection failures

TEST_F(HttpClientTest, TlsHandshakeThatNeverCompletesIsAConnectTimeout) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    server.setSilent(true); // accepts, never speaks
    HttpRequest r;
    r.url = QUrl(QStringLiteral("https://127.0.0.1:%1/player_api.php").arg(server.port()));
    r.connectTimeoutMs = 300;
    const auto error = failure(r);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), Kind::ConnectTimeout);
    EXPECT_TRUE(error->message().contains(QStringLiteral("connect time-out")));
    EXPECT_TRUE(error->message().contains(QStringLiteral("300 ms")));
    EXPECT_EQ(server.connectionCount(), 1);
}

struct SilenceCase {
    const char *name;
    TestResponse answer;
    std::optional<Kind> failure; // none: the request succeeds
};

TestResponse withFault(TestResponse response, Fault fault) {
    response.fault = fault;
    return response;
}

TEST_F(HttpClientTest, ReceiveTimeoutIsTheLongestSilence) {
    const QByteArray list = bigChannelList(50);
    const SilenceCase cases[] = {
        {"request read, never answered", TestResponse::failing(Fault::NoAnswer), Kind::ReceiveTimeout},
        {"headers, then silence", withFault(TestResponse::json(list), Fault::HeadersThenStall), Kind::ReceiveTimeout},
        {"status line too late", TestResponse::json(list).delayed(1500), Kind::ReceiveTimeout},
        {"body shorter than announced, connection kept",
         TestResponse::json(list).withHeader("Content-Length", QByteArray::number(list.size() + 100)).keepingAlive(),
         Kind::ReceiveTimeout},
        {"status line a little late", TestResponse::json(list).delayed(100), std::nullopt},
        // ~1 s in all, but never more than 100 ms without data
        {"body trickling in", TestResponse::json(list).slowBody(list.size() / 10 + 1, 100), std::nullopt},
    };
    for (const SilenceCase &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/slow", c.answer);
        HttpRequest r = request("/slow");
        r.connectTimeoutMs = 300; // the connect clock must stop once the request is out
        r.receiveTimeoutMs = 400;
        if (c.failure) {
            const auto error = failure(r);
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->kind(), *c.failure);
            EXPECT_TRUE(error->message().contains(QStringLiteral("receive time-out")));
        } else {
            const HttpResponse response = get(r);
            ASSERT_TRUE(response.json.has_value());
            EXPECT_EQ(response.json->toArray().size(), 50);
        }
    }
}

// A server that sends a byte now and then is never silent for long: only
// the whole request's deadline ends it, the longer one for a big list.
TEST_F(HttpClientTest, ADeadlineEndsARequestWhoseBodyNeverEnds) {
    HttpClientDefaults defaults = HttpClientDefaults::standard();
    defaults.receiveTimeoutMs = 2000;
    defaults.deadlineMs = 300;
    defaults.bulkDeadlineMs = 700;
    HttpClient shortLived(defaults);
    const QByteArray list = bigChannelList(50);
    server.route("/drip", TestResponse::json(list).slowBody(1, 20));
    server.route("/quick", TestResponse::json(list));
    struct Case {
        const char *name;
        const char *path;
        bool bulk;
        const char *limit; // in the message of the failure; none: the request succeeds
    };
    const Case cases[] = {
        {"a request", "/drip", false, "300 ms"},
        {"a big list", "/drip", true, "700 ms"},
        {"a reply in time", "/quick", false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest r = request(c.path);
        r.bulk = c.bulk;
        try {
            const HttpResponse response = test::await(shortLived.get(r));
            EXPECT_EQ(c.limit, nullptr) << "the request succeeded";
            ASSERT_TRUE(response.json.has_value());
            EXPECT_EQ(response.json->toArray().size(), 50);
        } catch (const HttpError &error) {
            ASSERT_NE(c.limit, nullptr) << error.message().toStdString();
            EXPECT_EQ(error.kind(), Kind::Deadline);
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.limit))) << error.message().toStdString();
        }
    }
    // The connections of the requests that were ended are closed.
    EXPECT_TRUE(test::waitUntil([&] { return server.openConnectionCount() == 0; }));
}

// A deleted source's requests end at once, without waiting for their
// servers, and a retired owner's later requests are never sent.
TEST_F(HttpClientTest, CancellingAnOwnerEndsItsRequestsAtOnce) {
    server.route("/silent", TestResponse::failing(Fault::NoAnswer));
    server.route("/list", TestResponse::json("[1]"));
    auto owned = [this](const char *path, const char *owner) {
        HttpRequest r = request(path);
        r.owner = QString::fromLatin1(owner);
        return r;
    };
    auto cancelled = [](QCoro::Task<HttpResponse> task) {
        try {
            test::await(std::move(task));
        } catch (const HttpError &error) {
            return error.kind() == Kind::Cancelled;
        }
        return false;
    };
    auto mine = client.get(owned("/silent", "a"));
    auto other = client.get(owned("/silent", "b"));
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount() == 2; }));

    client.cancelOwner("a");
    EXPECT_TRUE(cancelled(std::move(mine)));
    EXPECT_TRUE(test::waitUntil([&] { return server.openConnectionCount() == 1; }));
    // Cancelled, not retired: a later request of the owner runs.
    EXPECT_EQ(get(owned("/list", "a")).json->toArray().size(), 1);

    client.retireOwner("b");
    EXPECT_TRUE(cancelled(std::move(other)));
    EXPECT_TRUE(test::waitUntil([&] { return server.openConnectionCount() == 0; }));
    const int sent = server.requestCount();
    const auto late = failure(owned("/list", "b"));
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->kind(), Kind::Cancelled);
    EXPECT_EQ(server.requestCount(), sent);
    // A request of no one, or of another owner, is not touched.
    EXPECT_EQ(get(request("/list")).json->toArray().size(), 1);
    EXPECT_EQ(get(owned("/list", "c")).json->toArray().size(), 1);
}

TEST_F(HttpClientTest, TransportFailuresAreConnectionErrors) {
    quint16 closedPort = 0;
    {
        TestHttpServer gone;
        closedPort = gone.port();
    }
    server.route("/drop", TestResponse::failing(Fault::Drop));
    server.route("/truncated", TestResponse::json(R"([1,2,3])").withHeader("Content-Length", "100"));

    const std::pair<const char *, QUrl> cases[] = {
        {"dropped without answer", server.url("/drop")},
        {"closed in the middle of the body", server.url("/truncated")},
        {"refused", QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort))},
        {"not http", QUrl(QStringLiteral("file:///etc/hostname"))},
    };
    for (const auto &[name, url] : cases) {
        SCOPED_TRACE(name);
        HttpRequest r;
        r.url = url;
        const auto error = failure(r);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), Kind::Connection);
        EXPECT_FALSE(error->response().has_value());
        EXPECT_TRUE(error->message().contains(QStringLiteral("connection failed")));
    }
}

TEST_F(HttpClientTest, RequestStillRunningWhenTheClientGoesIsCancelled) {
    server.route("/silent", TestResponse::failing(Fault::NoAnswer));
    auto owned = std::make_unique<HttpClient>();
    auto task = owned->get(request("/silent"));
    ASSERT_TRUE(test::waitUntil([&] { return server.requestCount() == 1; }));
    owned.reset();
    try {
        test::await(std::move(task));
        ADD_FAILURE() << "the request succeeded";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind(), Kind::Cancelled);
    }
}

// ---------------------------------------------------------------------------
// What goes out

TEST_F(HttpClientTest, QueryPairsAreAppendedInOrderAndEncoded) {
    server.route("/player_api.php", TestResponse::json("[]"));
    HttpRequest r;
    r.url = server.url("/player_api.php?type=m3u");
    r.query = {{"username", "some user"}, {"password", "a#b?c/%d&e+f"}, {"action", "get_live_streams"}};
    get(r);

    const TestRequest seen = server.lastRequest();
    EXPECT_EQ(seen.path, QStringLiteral("/player_api.php"));
    EXPECT_EQ(seen.rawQuery, QByteArray("type=m3u&username=some%20user&password=a%23b%3Fc%2F%25d%26e%2Bf"
                                        "&action=get_live_streams"));
    const QList<std::pair<QString, QString>> expected = {
        {"type", "m3u"}, {"username", "some user"}, {"password", "a#b?c/%d&e+f"}, {"action", "get_live_streams"}};
    EXPECT_EQ(seen.query, expected);
}

TEST_F(HttpClientTest, DefaultHeadersAreSentAndRequestHeadersReplaceThem) {
    server.route("/h", TestResponse::json("{}"));
    get(request("/h"));
    TestRequest seen = server.lastRequest();
    EXPECT_EQ(seen.method, QByteArray("GET"));
    EXPECT_EQ(seen.header("User-Agent"),
              QByteArray("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
                         "Chrome/120.0.0.0 Safari/537.36"));
    EXPECT_EQ(seen.header("Accept"), QByteArray("application/json, text/javascript, text/plain, */*;q=0.8"));
    EXPECT_EQ(seen.header("Connection"), QByteArray("close"));

    HttpRequest r = request("/h");
    r.headers = {{"User-Agent", "Morvet-Test/1"}, {"X-Extra", "yes"}};
    get(r);
    seen = server.lastRequest();
    int userAgents = 0;
    for (const auto &header : seen.headers)
        userAgents += header.first.compare("User-Agent", Qt::CaseInsensitive) == 0 ? 1 : 0;
    EXPECT_EQ(userAgents, 1);
    EXPECT_EQ(seen.header("User-Agent"), QByteArray("Morvet-Test/1"));
    EXPECT_EQ(seen.header("X-Extra"), QByteArray("yes"));
    EXPECT_EQ(seen.header("Accept"), QByteArray("application/json, text/javascript, text/plain, */*;q=0.8"));
}

TEST_F(HttpClientTest, NoConnectionIsKeptIdle) {
    // The server would keep the connection; the client closes it.
    server.route("/kept", TestResponse::json("{}").keepingAlive());
    get(request("/kept"));
    EXPECT_TRUE(test::waitUntil([&] { return server.openConnectionCount() == 0; }, 3000));
    get(request("/kept"));
    EXPECT_EQ(server.connectionCount(), 2);
}

TEST_F(HttpClientTest, ManyRequestsToOneHostAllComplete) {
    // Qt 6.4 opens at most 6 connections per host and manager; the client
    // deals its requests over four, and the rest wait their turn.
    int peakConnections = 0;
    server.route("/slow", [&](const TestRequest &req) {
        peakConnections = std::max(peakConnections, server.openConnectionCount());
        return TestResponse::json("{\"n\":" + req.queryValue("n").toUtf8() + "}").delayed(150);
    });
    std::vector<QCoro::Task<HttpResponse>> running;
    for (int i = 0; i < 30; ++i) {
        HttpRequest r = request("/slow");
        r.query = {{"n", QString::number(i)}};
        running.push_back(client.get(r));
    }
    for (int i = 0; i < 30; ++i) {
        const HttpResponse response = test::await(std::move(running[i]));
        ASSERT_TRUE(response.json.has_value());
        EXPECT_EQ(response.json->toObject().value("n").toInt(), i);
    }
    EXPECT_GT(peakConnections, 6) << "more than one manager's six";
    EXPECT_LE(peakConnections, 24);
}

TEST_F(HttpClientTest, RedirectsAreFollowed) {
    server.route("/old", TestResponse::redirect("/new"));
    server.route("/new", TestResponse::json(R"({"moved":true})"));
    const HttpResponse response = get(request("/old"));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.url.path(), QStringLiteral("/new"));
    ASSERT_TRUE(response.json.has_value());
    EXPECT_EQ(response.json->toObject().value("moved"), QJsonValue(true));
}

TEST_F(HttpClientTest, ARedirectLoopFailsAsTooManyRedirects) {
    server.route("/loop", TestResponse::redirect("/loop"));
    const auto error = failure(request("/loop"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), Kind::TooManyRedirects);
    EXPECT_TRUE(error->message().contains(QStringLiteral("too many redirects"))) << error->message().toStdString();
}

// A stream's body may never end: headersOnly ends the request with the
// status of the final reply, long before any receive time-out.
TEST_F(HttpClientTest, HeadersOnlyEndsAtTheFinalRepliesHeaders) {
    const QByteArray list = bigChannelList(50);
    server.route("/endless", withFault(TestResponse::text(list), Fault::HeadersThenStall));
    server.route("/moved", TestResponse::redirect("/gone"));
    server.route("/gone", withFault(TestResponse::text("gone", 410), Fault::HeadersThenStall));
    struct Case {
        const char *path;
        int status;
    };
    for (const Case &c : {Case{"/endless", 200}, Case{"/moved", 410}}) {
        SCOPED_TRACE(c.path);
        HttpRequest r = request(QString::fromLatin1(c.path));
        r.headersOnly = true;
        r.statusRule = StatusRule::Below500;
        r.responseType = ResponseType::PlainText;
        r.receiveTimeoutMs = 60'000;
        QElapsedTimer took;
        took.start();
        const HttpResponse response = get(r);
        EXPECT_EQ(response.statusCode, c.status);
        EXPECT_TRUE(response.body.isEmpty());
        EXPECT_LT(took.elapsed(), 30'000) << "it waited for the body";
    }
}

// ---------------------------------------------------------------------------
// Messages

TEST_F(HttpClientTest, ErrorMessagesHoldNoCredentials) {
    server.routePrefix("/live/", [](const TestRequest &req) {
        if (req.queryValue("mode") == "drop")
            return TestResponse::failing(Fault::Drop);
        if (req.queryValue("mode") == "silent")
            return TestResponse::failing(Fault::NoAnswer);
        return TestResponse::html("<html>no</html>", 404);
    });
    const std::pair<const char *, Kind> cases[] = {
        {"status", Kind::BadStatus}, {"drop", Kind::Connection}, {"silent", Kind::ReceiveTimeout}};
    for (const auto &[mode, kind] : cases) {
        SCOPED_TRACE(mode);
        HttpRequest r;
        r.url = QUrl(QStringLiteral("http://bob:s3cret@127.0.0.1:%1/live/bob/hunter2/1.ts?username=bob").arg(server.port()));
        r.query = {{"password", "hunter2#x"}, {"mode", mode}};
        r.receiveTimeoutMs = 300;
        const auto error = failure(r);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), kind);
        const QString message = error->message();
        EXPECT_FALSE(message.contains(QStringLiteral("hunter2"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("s3cret"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("bob"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("127.0.0.1:%1/live/").arg(server.port()))) << message.toStdString();
        EXPECT_TRUE(message.contains(HttpError::kindName(kind))) << message.toStdString();
    }
}

TEST(DioProviderTest, OneSharedClientWithTheStandardDefaults) {
    AppScope::resetForTesting();
    HttpClient &client = httpClient();
    EXPECT_EQ(&client, &httpClient());
    EXPECT_EQ(client.defaults().connectTimeoutMs, 15000);
    EXPECT_EQ(client.defaults().sendTimeoutMs, 15000);
    EXPECT_EQ(client.defaults().receiveTimeoutMs, 30000);
    EXPECT_EQ(client.defaults().deadlineMs, 120000);
    EXPECT_EQ(client.defaults().bulkDeadlineMs, 600000);
    AppScope::resetForTesting();
}

} // namespace
