/*
 * Serves two routes from tables that the constructor fills with fixtures and the setters change.
 * The API route turns the action into a key, checks the login, picks body and content type, and
 * hands them to one function that sends them or applies the fault set for that key. The guide
 * route works the same way with a single stored body, except that a wrong login is refused before
 * any fault is looked up. Both handlers hold a pointer to the object, so it must stay at its
 * address while the server runs.
 */
#include "support/fake_xtream_panel.h"

#include "features/sources/iptv_source.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>

namespace morvet::test {

namespace {
// The key for a request without an action, so the account reply shares the body, type and fault
// tables with the named actions.
const QString kAccount = QStringLiteral("");
// Serves only to look up the guide's fault. The guide's body lives in m_guide, so calling setBody
// with this name leaves the guide unchanged.
const QString kGuide = QStringLiteral("xmltv");

// A body set for the id wins, even an empty one. Otherwise the maker runs, anew for each request
// because its result is not stored, and an empty result or no maker gives "{}".
QByteArray infoBody(const QHash<QString, QByteArray> &bodies, const FakeXtreamPanel::InfoMaker &maker,
                    const QString &id) {
    const auto found = bodies.constFind(id);
    if (found != bodies.constEnd())
        return *found;
    QByteArray made = maker ? maker(id) : QByteArray();
    return made.isEmpty() ? QByteArray("{}") : made;
}
} // namespace

QByteArray FakeXtreamPanel::fixture(const QString &fileName) {
    QFile file(QStringLiteral(MORVET_TEST_FIXTURES "/xtream/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture xtream/%s", qPrintable(fileName));
    return file.readAll();
}

FakeXtreamPanel::FakeXtreamPanel() {
    m_bodies.insert(kAccount, fixture(QStringLiteral("account.json")));
    m_bodies.insert(QStringLiteral("get_live_categories"), fixture(QStringLiteral("live_categories.json")));
    m_bodies.insert(QStringLiteral("get_vod_categories"), fixture(QStringLiteral("vod_categories.json")));
    m_bodies.insert(QStringLiteral("get_series_categories"), fixture(QStringLiteral("series_categories.json")));
    m_bodies.insert(QStringLiteral("get_live_streams"), fixture(QStringLiteral("live_streams.json")));
    m_bodies.insert(QStringLiteral("get_vod_streams"), fixture(QStringLiteral("vod_streams.json")));
    m_bodies.insert(QStringLiteral("get_series"), fixture(QStringLiteral("series.json")));
    m_vodInfo.insert(QStringLiteral("201"), fixture(QStringLiteral("vod_info_201.json")));
    m_seriesInfo.insert(QStringLiteral("301"), fixture(QStringLiteral("series_info_301.json")));
    m_seriesInfo.insert(QStringLiteral("302"), fixture(QStringLiteral("series_info_302.json")));
    m_guide = fixture(QStringLiteral("xmltv.xml"));

    m_server.route(QStringLiteral("/player_api.php"), [this](const TestRequest &request) {
        const QString action = request.queryValue(QStringLiteral("action"));
        const QString key = action.isNull() ? kAccount : action;
        // A wrong login still passes through answer(), so a fault such as ServerError replaces the
        // auth 0 reply as well.
        if (request.queryValue(QStringLiteral("username")) != m_username ||
            request.queryValue(QStringLiteral("password")) != m_password)
            return answer(request, key, R"({"user_info":{"auth":0}})", "application/json");
        QByteArray body;
        const QByteArray type = m_types.value(key, "application/json");
        // The two info actions read their own tables by id, so for them setBody changes the
        // content type but not the body. The body is built before the fault is looked up, so a
        // maker runs even when a fault then discards its result.
        if (key == u"get_vod_info")
            body = infoBody(m_vodInfo, m_vodInfoMaker, request.queryValue(QStringLiteral("vod_id")));
        else if (key == u"get_series_info")
            body = infoBody(m_seriesInfo, m_seriesInfoMaker, request.queryValue(QStringLiteral("series_id")));
        else
            body = m_bodies.value(key, "[]");
        return answer(request, key, body, type);
    });
    m_server.route(QStringLiteral("/xmltv.php"), [this](const TestRequest &request) {
        if (request.queryValue(QStringLiteral("username")) != m_username ||
            request.queryValue(QStringLiteral("password")) != m_password)
            return TestResponse::text("Unauthorized", 401);
        return answer(request, kGuide, m_guide, "application/xml");
    });
}

FakeXtreamPanel::~FakeXtreamPanel() = default;

QString FakeXtreamPanel::serverUrl() const { return m_server.baseUrl(); }

// A null serverUrl selects the panel itself, while an empty one is passed on as given. The fixed
// time keeps repeated calls from differing.
XtreamSource FakeXtreamPanel::source(const QString &id, const QString &serverUrl) const {
    return XtreamSource(id, QStringLiteral("Fake panel"), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC),
                        serverUrl.isNull() ? this->serverUrl() : serverUrl, m_username, m_password);
}

void FakeXtreamPanel::setCredentials(const QString &username, const QString &password) {
    m_username = username;
    m_password = password;
}

void FakeXtreamPanel::setBody(const QString &action, QByteArray body, QByteArray contentType) {
    m_bodies.insert(action, std::move(body));
    m_types.insert(action, std::move(contentType));
}

// Leaving the type to setBody's default also puts an action that was given another type back to
// application/json.
void FakeXtreamPanel::setList(const QString &action, const QJsonArray &list) {
    setBody(action, QJsonDocument(list).toJson(QJsonDocument::Compact));
}

void FakeXtreamPanel::setVodInfo(const QString &vodId, QByteArray body) { m_vodInfo.insert(vodId, std::move(body)); }

void FakeXtreamPanel::setSeriesInfo(const QString &seriesId, QByteArray body) {
    m_seriesInfo.insert(seriesId, std::move(body));
}

void FakeXtreamPanel::setGuide(QByteArray xml) { m_guide = std::move(xml); }

void FakeXtreamPanel::setFault(Fault fault, const QString &action) {
    if (action.isNull())
        m_globalFault = fault;
    else
        m_faults.insert(action, fault);
}

void FakeXtreamPanel::clearFaults() {
    m_faults.clear();
    m_globalFault = Fault::None;
}

// The global fault wins: with Slow set for everything and Drop for get_series, a get_series
// request is slow, not dropped. Once the global fault is None again, the Drop applies.
FakeXtreamPanel::Fault FakeXtreamPanel::faultFor(const QString &action) const {
    return m_globalFault != Fault::None ? m_globalFault : m_faults.value(action, Fault::None);
}

int FakeXtreamPanel::requestCount(const QString &action) const {
    int count = 0;
    for (const TestRequest &r : m_server.requests()) {
        if (r.path != u"/player_api.php")
            continue;
        const QString a = r.queryValue(QStringLiteral("action"));
        // A null action counts every request on this path, an empty one only those whose action is
        // absent or empty. The login is not looked at, so refused requests count too.
        if (action.isNull() || a == action || (action.isEmpty() && a.isNull()))
            ++count;
    }
    return count;
}

TestResponse FakeXtreamPanel::answer(const TestRequest &, const QString &action, const QByteArray &body,
                                     const QByteArray &contentType) const {
    // The given body is used only for None, Slow, JsonAsHtml and Drip; the other faults send their
    // own reply or none.
    switch (faultFor(action)) {
    case Fault::None:
        break;
    case Fault::Forbidden:
        return TestResponse::html("<html><body><h1>403 Forbidden</h1></body></html>", 403);
    case Fault::ServerError:
        return TestResponse::html("<html><body><h1>500 Internal Server Error</h1></body></html>", 500);
    case Fault::ErrorObject:
        return TestResponse::json(R"({"user_info":{"auth":0},"error":"Account disabled"})");
    case Fault::HtmlPage:
        return TestResponse::html("<!DOCTYPE html><html><head><title>Maintenance</title></head>"
                                  "<body>We will be back soon.</body></html>");
    case Fault::Blocked:
        return TestResponse::text("Blocked");
    case Fault::Slow: {
        TestResponse slow = TestResponse::withType(contentType, body);
        return slow.delayed(m_slowDelayMs);
    }
    case Fault::Drop:
        return TestResponse::failing(TestResponse::Fault::Drop);
    case Fault::JsonAsHtml:
        return TestResponse::html(body);
    // At one byte every 20 ms, a body of 6000 bytes takes about 120 seconds, so a limit on silence
    // between bytes does not end it but a limit on the total time can.
    case Fault::Drip: {
        TestResponse drip = TestResponse::withType(contentType, body);
        return drip.slowBody(1, 20);
    }
    }
    return TestResponse::withType(contentType, body);
}

} // namespace morvet::test
