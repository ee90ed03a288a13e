// The servers of scripts/try, started as the program the script runs, in its
// servers-only form: the panel's account and a list, the guide, an image and
// the first bytes of a channel, all fetched over loopback; and TMDB details
// for the panel's movies through the application's own lookup.
#include "core/network/http_client.h"
#include "features/epg/xmltv_parser.h"
#include "features/sources/iptv_source.h"
#include "features/sources/xtream_api.h"
#include "features/tmdb/tmdb_lookup_chain.h"

#include "support/async.h"
#include "support/test_media.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

// GoogleTest makes a new fixture for each test, so each one starts its own servers on ports of
// their own and shares nothing with the others.
class TryServersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Checked first because the program itself only warns about a missing live.ts and starts
        // anyway, which would show up later as channels answering 404.
        MORVET_REQUIRE_TEST_MEDIA("live.ts");
        m_servers.setProgram(QStringLiteral(MORVET_TRY_SERVERS));
        // The small size fixes the counts the tests expect: 200 channels and 500 movies.
        m_servers.setArguments({QStringLiteral("--size"), QStringLiteral("small"), QStringLiteral("--media"),
                                test::testMediaDir()});
        // The program's warnings go straight to the test's own stderr, which keeps stdout free for
        // the lines parsed below.
        m_servers.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_servers.start();
        ASSERT_TRUE(m_servers.waitForStarted());
        // "<label>  <value>" lines, then "ready".
        QByteArray out;
        // Output arrives in pieces, so the search runs over everything gathered so far and finds
        // "ready" even if it was split. The wait also ends when the program exits early, instead
        // of running to the limit.
        ASSERT_TRUE(waitUntil(
            [&] {
                out += m_servers.readAllStandardOutput();
                return out.contains("\nready\n") || m_servers.state() == QProcess::NotRunning;
            },
            60000))
            << out.constData();
        // "panel     <address>" has its first space at 5, giving the label "panel" and the trimmed
        // address. "ready" has no space and is not stored.
        for (const QByteArray &line : out.split('\n')) {
            const qsizetype gap = line.indexOf(' ');
            if (gap > 0)
                m_values.insert(QString::fromUtf8(line.left(gap)), QString::fromUtf8(line.mid(gap).trimmed()));
        }
        // Needed besides the wait above, which also succeeds when the program has stopped without
        // getting ready.
        ASSERT_TRUE(out.contains("\nready\n")) << out.constData();
    }

    // GoogleTest also calls this after a failed SetUp, hence the check for a process that is not
    // running. The program serves until it is stopped, so it is asked to end first and killed if
    // it does not within ten seconds.
    void TearDown() override {
        if (m_servers.state() != QProcess::NotRunning) {
            m_servers.terminate();
            if (!m_servers.waitForFinished(10000))
                m_servers.kill();
        }
    }

    // A label that was not printed gives an empty string, which then fails the checks on its
    // value.
    QString value(const char *label) const { return m_values.value(QString::fromLatin1(label)); }

    HttpResponse get(const QString &url, QList<std::pair<QString, QString>> query = {}) {
        HttpRequest request;
        request.url = QUrl(url);
        request.query = std::move(query);
        return await(m_http.get(std::move(request)));
    }

    // Taken from the printed lines, so the login can change in the program without a change here.
    QList<std::pair<QString, QString>> account() const {
        return {{QStringLiteral("username"), value("username")}, {QStringLiteral("password"), value("password")}};
    }

    QProcess m_servers;
    QHash<QString, QString> m_values;
    HttpClient m_http;
};

} // namespace

TEST_F(TryServersTest, ServesPanelGuideArtworkAndStreamsOnLoopback) {
    for (const char *label : {"panel", "images", "tmdb", "media"})
        EXPECT_TRUE(value(label).startsWith(QLatin1String("http://127.0.0.1:"))) << label;

    // The account, and the channel list with an artwork address of its own.
    const HttpResponse accountReply = get(value("panel") + QStringLiteral("/player_api.php"), account());
    // Has to be fatal, since the next line dereferences the JSON. The same holds for the list
    // below.
    ASSERT_TRUE(accountReply.json && accountReply.json->isObject());
    // toInt() gives 0 for a missing field or a string, so this passes only for a real number 1.
    EXPECT_EQ(accountReply.json->toObject().value(QLatin1String("user_info")).toObject().value(QLatin1String("auth")).toInt(),
              1);
    auto query = account();
    query.append({QStringLiteral("action"), QStringLiteral("get_live_streams")});
    const HttpResponse listReply = get(value("panel") + QStringLiteral("/player_api.php"), query);
    ASSERT_TRUE(listReply.json && listReply.json->isArray());
    const QJsonArray channels = listReply.json->toArray();
    EXPECT_EQ(channels.size(), 200);
    QString logo;
    for (const QJsonValue &channel : channels) {
        const QString icon = channel.toObject().value(QLatin1String("stream_icon")).toString();
        // Not every channel has to carry an icon from the artwork server, so the first one that
        // does is taken.
        if (icon.startsWith(value("images") + QStringLiteral("/logo/"))) {
            logo = icon;
            break;
        }
    }
    ASSERT_FALSE(logo.isEmpty());

    // The guide: readable, with programmes running now.
    const HttpResponse guideReply = get(value("guide"));
    const QList<EpgProgram> programmes = XmltvParser::parse(guideReply.body);
    ASSERT_FALSE(programmes.isEmpty());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(std::any_of(programmes.cbegin(), programmes.cend(), [&now](const EpgProgram &p) { return p.isLiveAt(now); }));

    // One logo, as a picture.
    const HttpResponse logoReply = get(logo);
    EXPECT_FALSE(QImage::fromData(logoReply.body).isNull()) << logoReply.contentType.constData();

    // A channel: the panel's address leads to MPEG-TS packets.
    bool played = false;
    for (const QJsonValue &channel : channels) {
        const QString id = QString::number(channel.toObject().value(QLatin1String("stream_id")).toInt());
        const QString streamUrl = XtreamApi::streamUrl(value("panel"), value("username"), value("password"), MediaKind::Live, id);
        // Uses its own network manager because the channel loops without end, and a request that
        // waits for the whole body would not return. The manager follows the panel's redirect, so
        // a playing channel's status is the media server's.
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(streamUrl)));
        QByteArray head;
        QObject::connect(reply, &QNetworkReply::readyRead, [&] { head += reply->readAll(); });
        // Four packets of 188 bytes make 752. A 404 finishes with far fewer, so the end of the
        // reply has to stop the wait too.
        ASSERT_TRUE(waitUntil([&] { return head.size() >= 188 * 4 || reply->isFinished(); }, 20000));
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->abort();
        reply->deleteLater();
        // Must come before the size check, which the short text of a 404 would fail.
        if (status == 404)
            continue; // an offline channel: try the next one
        EXPECT_EQ(status, 200);
        ASSERT_GE(head.size(), 188 * 4);
        // Each MPEG-TS packet starts with the sync byte 0x47, here at offsets 0, 188, 376 and 564.
        for (int packet = 0; packet < 4; ++packet)
            EXPECT_EQ(uchar(head[packet * 188]), 0x47) << "packet " << packet;
        played = true;
        break;
    }
    EXPECT_TRUE(played);
}

TEST_F(TryServersTest, TmdbKnowsAShareOfThePanelsMoviesAndPointsAtTheArtwork) {
    const XtreamSource source(QStringLiteral("try"), QStringLiteral("Try panel"), QDateTime::currentDateTimeUtc(),
                              value("panel"), value("username"), value("password"));
    XtreamApi api(m_http);
    const QList<MediaItem> movies = await(api.vodStreams(source));
    // Fatal because the loop below indexes the first 40 movies without checking.
    ASSERT_EQ(movies.size(), 500);

    TmdbEndpoints endpoints;
    // Both addresses point at the loopback servers, so the lookups and the posters stay off the
    // real service.
    endpoints.apiBase = value("tmdb");
    endpoints.imageBase = value("images");
    const auto service = std::make_shared<const TmdbService>(m_http, value("tmdb-key"), endpoints);
    int found = 0;
    QString poster;
    // Looks up 40 of the 500 titles, and `poster` keeps the last one found. The bounds below
    // accept 5 to 39 hits.
    for (qsizetype i = 0; i < 40; ++i) {
        const std::optional<TmdbDetail> detail = await(runTmdbLookupChain(
            service, TmdbLookupArgs::fromItem(movies[i]), QStringLiteral("en-US"), QStringLiteral("US"), std::nullopt));
        if (detail) {
            ++found;
            poster = detail->posterUrl;
        }
    }
    EXPECT_GT(found, 4) << "a share of the titles, not none";
    EXPECT_LT(found, 40) << "a share of the titles, not all";
    ASSERT_TRUE(poster.startsWith(value("images") + QStringLiteral("/t/p/"))) << qPrintable(poster);
    EXPECT_FALSE(QImage::fromData(get(poster).body).isNull());
}
