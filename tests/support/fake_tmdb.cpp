/*
 * Answers the HTTP requests that reach the server's fallback from replies held in memory. One
 * function makes the whole decision: a fault that replaces the reply comes first, then the API key
 * check, then the best recorded reply for the path, then the built-in answers. The setters only
 * change the tables this function reads, so a change applies from the next request on. The
 * fallback holds a pointer to the object, which must therefore stay at its address while the
 * server runs.
 */
#include "support/fake_tmdb.h"

#include <QFile>

#include <algorithm>

namespace morvet::test {

namespace {

// The message goes into the JSON unescaped, so it must hold no quotes or backslashes. The code is
// the number inside the body and the status is the HTTP one, such as 7 with 401.
TestResponse tmdbError(int status, int code, const char *message) {
    return TestResponse::json(QStringLiteral(R"({"status_code":%1,"status_message":"%2","success":false})")
                                  .arg(code)
                                  .arg(QString::fromLatin1(message))
                                  .toUtf8(),
                              status);
}

TestResponse unauthorized() { return tmdbError(401, 7, "Invalid API key: You must be granted a valid key."); }

TestResponse notFound() { return tmdbError(404, 34, "The resource you requested could not be found."); }

} // namespace

FakeTmdb::FakeTmdb(QString apiKey) : m_apiKey(std::move(apiKey)) {
    m_server.setFallback([this](const TestRequest &request) { return answer(request); });
}

FakeTmdb::~FakeTmdb() = default;

QString FakeTmdb::baseUrl() const { return m_server.baseUrl(); }

TmdbEndpoints FakeTmdb::endpoints() const {
    TmdbEndpoints endpoints;
    endpoints.apiBase = baseUrl();
    endpoints.imageBase = baseUrl();
    endpoints.videoImageBase = baseUrl() + QStringLiteral("/yt");
    return endpoints;
}

QByteArray FakeTmdb::fixture(const QString &fileName) {
    QFile file(QStringLiteral(MORVET_TEST_FIXTURES "/tmdb/") + fileName);
    // A fixture that cannot be opened ends the test program here, so callers get no error to
    // check.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture tmdb/%s", qPrintable(fileName));
    return file.readAll();
}

void FakeTmdb::setReply(const QString &path, QByteArray body, Params when) {
    // Appends rather than replaces: setting a path twice keeps both replies, and the choice
    // between them is made per request.
    m_replies[path].append(Reply{std::move(when), std::move(body)});
}

QList<QByteArray> FakeTmdb::replyBodies() const {
    QList<QByteArray> bodies;
    for (const QList<Reply> &replies : m_replies) {
        for (const Reply &reply : replies)
            bodies.append(reply.body);
    }
    return bodies;
}

void FakeTmdb::setFault(Fault fault, const QString &path) {
    // Only a null path means every path; an empty string would be stored as a path of its own.
    if (path.isNull())
        m_globalFault = fault;
    else
        m_faults.insert(path, fault);
}

void FakeTmdb::clearFaults() {
    m_faults.clear();
    m_globalFault = Fault::None;
}

QStringList FakeTmdb::trail(const QStringList &keys) const {
    QStringList out;
    for (const TestRequest &request : m_server.requests()) {
        QStringList parts;
        // The pairs follow the request's query, not the order of keys, so an expected string must
        // list them as the request does.
        for (const auto &[key, value] : request.query) {
            if (keys.contains(key))
                parts.append(key + QLatin1Char('=') + value);
        }
        out.append(parts.isEmpty() ? request.path : request.path + QLatin1Char('?') + parts.join(QLatin1Char('&')));
    }
    return out;
}

TestResponse FakeTmdb::answer(const TestRequest &request) const {
    // A global fault hides the ones set per path, and storing Fault::None for a path does not
    // exempt it.
    const Fault fault = m_globalFault != Fault::None ? m_globalFault : m_faults.value(request.path, Fault::None);
    switch (fault) {
    case Fault::None:
    case Fault::Slow:
        break;
    case Fault::Unauthorized:
        return unauthorized();
    case Fault::NotFound:
        return notFound();
    case Fault::ServerError:
        return TestResponse::html("<html><body><h1>500 Internal Server Error</h1></body></html>", 500);
    case Fault::Unavailable:
        return TestResponse::html("<html><body><h1>503 Service Unavailable</h1></body></html>", 503);
    case Fault::NotJson:
        return TestResponse::html("<!DOCTYPE html><html><body>Maintenance</body></html>");
    }

    TestResponse response;
    if (request.queryValue(QStringLiteral("api_key")) != m_apiKey) {
        response = unauthorized();
    } else {
        const Reply *best = nullptr;
        const auto recorded = m_replies.constFind(request.path);
        if (recorded != m_replies.cend()) {
            for (const Reply &reply : *recorded) {
                const bool matches = std::all_of(reply.when.cbegin(), reply.when.cend(), [&request](const auto &param) {
                    return request.queryValue(param.first) == param.second;
                });
                // Given a reply without conditions (0 values) and one for query=Dark (1 value), a
                // request for Dark takes the second and any other query the first, whichever was
                // set earlier. Using >= instead of > lets a later reply beat an earlier one with
                // the same count.
                if (matches && (!best || reply.when.size() >= best->when.size()))
                    best = &reply;
            }
        }
        if (best)
            response = TestResponse::json(best->body);
        else if (request.path.startsWith(QLatin1String("/3/search/")))
            response = TestResponse::json(R"({"page":1,"results":[],"total_pages":0,"total_results":0})");
        else if (request.path == u"/3/configuration")
            response = TestResponse::json(R"({"images":{"secure_base_url":"https://image.tmdb.org/t/p/"}})");
        else
            response = notFound();
    }
    if (fault == Fault::Slow)
        response.delayed(m_slowDelayMs);
    return response;
}

} // namespace morvet::test
