#pragma once

// A fake Xtream-style panel for tests and benchmarks, on a TestHttpServer
// (127.0.0.1, port chosen by the system). It serves
//
//   /player_api.php   no action: the account ("account.json");
//                     get_live_categories, get_vod_categories, get_series_categories,
//                     get_live_streams, get_vod_streams, get_series: the lists;
//                     get_vod_info with vod_id, get_series_info with series_id
//   /xmltv.php        the guide
//
// from the fixtures in tests/fixtures/xtream/ (or from bodies set by the
// test), answers only the configured user name and password (others get
// {"user_info":{"auth":0}} like real panels, and 401 for the guide), and can
// be switched into fault modes per action or for everything.
//
//   FakeXtreamPanel panel;                      // fixtures, user "alice"
//   panel.setCredentials("bob", "p#ss?/%");
//   panel.setList("get_vod_streams", bigArray); // or setBody() with prepared bytes
//   panel.setFault(FakeXtreamPanel::Fault::HtmlPage, "get_live_streams");
//   XtreamSource source = panel.source();       // points at the panel
//
// Everything runs on the thread that created it (the event loop serves it).

#include "support/test_http_server.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QString>

#include <functional>

namespace morvet {
class XtreamSource;
}

namespace morvet::test {

class FakeXtreamPanel {
public:
    enum class Fault {
        None,
        Forbidden,   // HTTP 403 with a small HTML page
        ServerError, // HTTP 500
        ErrorObject, // 200 with {"user_info":{"auth":0},"error":"..."} instead of the reply
        HtmlPage,    // 200 with an HTML page (text/html)
        Blocked,     // 200 with the word "Blocked" (text/plain)
        Slow,        // the normal reply, after slowDelayMs()
        Drop,        // the connection is closed without an answer
        JsonAsHtml,  // the normal reply labelled text/html
        Drip,        // the normal reply, one byte every 20 ms: never silent, done only after minutes
    };

    // Loads the fixtures; user name "alice", password "secret".
    FakeXtreamPanel();
    ~FakeXtreamPanel();

    TestHttpServer &server() { return m_server; }
    // "http://127.0.0.1:<port>" (no trailing "/").
    QString serverUrl() const;
    // An XtreamSource for this panel with the configured credentials.
    XtreamSource source(const QString &id = QStringLiteral("src1"), const QString &serverUrl = {}) const;

    void setCredentials(const QString &username, const QString &password);
    const QString &username() const { return m_username; }
    const QString &password() const { return m_password; }

    // The body of an action (an empty action is the account reply), served
    // with the given content type.
    void setBody(const QString &action, QByteArray body, QByteArray contentType = "application/json");
    void setList(const QString &action, const QJsonArray &list);
    void setVodInfo(const QString &vodId, QByteArray body);
    void setSeriesInfo(const QString &seriesId, QByteArray body);
    void setGuide(QByteArray xml);
    // Makes the get_vod_info / get_series_info body of an id that has none
    // set, when it is asked for (a generated catalogue too big to hold every
    // body); an empty result answers "{}".
    using InfoMaker = std::function<QByteArray(const QString &id)>;
    void setVodInfoMaker(InfoMaker maker) { m_vodInfoMaker = std::move(maker); }
    void setSeriesInfoMaker(InfoMaker maker) { m_seriesInfoMaker = std::move(maker); }

    // The fault for one action ("xmltv" for the guide, "" for the account),
    // or for every request when action is null.
    void setFault(Fault fault, const QString &action = QString());
    void clearFaults();
    void setSlowDelayMs(int ms) { m_slowDelayMs = ms; }
    int slowDelayMs() const { return m_slowDelayMs; }

    // Requests to player_api.php with this action (null: any) so far.
    int requestCount(const QString &action = QString()) const;

    static QByteArray fixture(const QString &fileName); // tests/fixtures/xtream/<fileName>

private:
    TestResponse answer(const TestRequest &request, const QString &action, const QByteArray &body,
                        const QByteArray &contentType) const;
    Fault faultFor(const QString &action) const;

    TestHttpServer m_server;
    QString m_username = QStringLiteral("alice");
    QString m_password = QStringLiteral("secret");
    QHash<QString, QByteArray> m_bodies;
    QHash<QString, QByteArray> m_types; // set only for bodies that are not application/json
    QHash<QString, QByteArray> m_vodInfo;
    QHash<QString, QByteArray> m_seriesInfo;
    InfoMaker m_vodInfoMaker;
    InfoMaker m_seriesInfoMaker;
    QByteArray m_guide;
    QHash<QString, Fault> m_faults;
    Fault m_globalFault = Fault::None;
    int m_slowDelayMs = 1500;
};

} // namespace morvet::test
