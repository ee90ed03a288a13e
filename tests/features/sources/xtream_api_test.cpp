/*
 * Checks the Xtream API client in two ways: requests sent over HTTP to a fake panel, and the
 * static readers called directly with hand-written replies. The first group covers what goes into
 * a request and how a reply becomes categories, items, details and account data; the second covers
 * single values such as dates and season keys. Further tests cover stream addresses, which exist
 * complete or as templates without credentials, and the errors for broken, late or refused
 * replies. Throughout, an empty list and a failure must stay distinguishable, and a password must
 * not show up in an error text.
 */
#include "features/sources/xtream_api.h"

#include "support/async.h"
#include "support/fake_xtream_panel.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace morvet;
using morvet::test::await;
using morvet::test::FakeXtreamPanel;

namespace {

// A distinctive text, so that a search for it in an error message or template cannot match by
// chance.
const QString kPassword = QStringLiteral("S3cr3t-pw");

class XtreamApiTest : public ::testing::Test {
protected:
    XtreamApiTest() { panel.setCredentials(QStringLiteral("alice"), kPassword); }

    // The declaration order matters: members are built from top to bottom, and api is given a
    // reference to client, so client has to come first.
    FakeXtreamPanel panel;
    HttpClient client;
    XtreamApi api{client};

    // The address expected for a live stream: server, "live", user, password, then the id and
    // extension, as in /live/alice/S3cr3t-pw/101.ts. The password has no characters that need
    // escaping, so plain joining is enough here.
    QString live(const QString &id, const QString &ext = QStringLiteral("ts")) const {
        return panel.serverUrl() + "/live/alice/" + kPassword + "/" + id + "." + ext;
    }
};

// Text that does not parse, or holds something other than an object, gives an empty object and no
// error, so a typing mistake in a test's JSON shows up as missing fields.
QJsonObject json(const char *text) { return QJsonDocument::fromJson(text).object(); }

TEST_F(XtreamApiTest, CategoriesKeepReplyOrderAndReadNumbersAsText) {
    const QList<MediaCategory> liveCats = await(api.liveCategories(panel.source()));
    ASSERT_EQ(liveCats.size(), 4);
    EXPECT_EQ(liveCats[0].id, "1");
    EXPECT_EQ(liveCats[0].name, "News");
    EXPECT_EQ(liveCats[1].id, "2"); // a number
    EXPECT_EQ(liveCats[2].id, "");  // missing
    EXPECT_EQ(liveCats[3].id, "1"); // repeated entries stay

    EXPECT_EQ(await(api.vodCategories(panel.source())).size(), 2);
    const QList<MediaCategory> seriesCats = await(api.seriesCategories(panel.source()));
    ASSERT_EQ(seriesCats.size(), 1);
    EXPECT_EQ(seriesCats[0].name, "Crime");

    // The panel's last request is that of the series categories, the final call above. Its
    // parameters are compared by position, so their order is part of the check.
    const test::TestRequest request = panel.server().lastRequest();
    ASSERT_EQ(request.query.size(), 3);
    EXPECT_EQ(request.query[0], std::make_pair(QStringLiteral("username"), QStringLiteral("alice")));
    EXPECT_EQ(request.query[1], std::make_pair(QStringLiteral("password"), kPassword));
    EXPECT_EQ(request.query[2], std::make_pair(QStringLiteral("action"), QStringLiteral("get_series_categories")));
}

TEST_F(XtreamApiTest, LiveStreams) {
    const QList<MediaItem> items = await(api.liveStreams(panel.source()));
    ASSERT_EQ(items.size(), 5);
    const MediaItem &a = items[0];
    // The identifier joins source id and stream id with "|", so equal stream numbers of two
    // sources do not collide.
    EXPECT_EQ(a.id(), "src1|101");
    EXPECT_EQ(a.sourceId(), "src1");
    EXPECT_EQ(a.streamId(), "101");
    EXPECT_EQ(a.name(), "TR: Kanal 1");
    EXPECT_EQ(a.kind(), MediaKind::Live);
    EXPECT_EQ(a.streamUrl(), live("101"));
    EXPECT_EQ(a.logoUrl(), "http://img.example/101.png");
    EXPECT_EQ(a.categoryId(), "1");
    EXPECT_EQ(a.epgChannelId(), "kanal1.tr");
    // Fields the panel did not send stay null or invalid instead of getting a made-up default.
    EXPECT_TRUE(a.plot().isNull());
    EXPECT_FALSE(a.addedAt().isValid());

    EXPECT_TRUE(items[1].logoUrl().isNull()); // "" is absent
    EXPECT_TRUE(items[1].epgChannelId().isNull());
    EXPECT_EQ(items[1].categoryId(), "7"); // empty category_id, category_ids [7, 9]
    EXPECT_EQ(items[2].categoryId(), "12"); // a number
    EXPECT_TRUE(items[2].logoUrl().isNull()); // null
    // Entries without "stream_id" share one identifier.
    EXPECT_EQ(items[3].id(), "src1|");
    EXPECT_EQ(items[4].id(), "src1|");
    // A missing id leaves the file name empty, so the address ends in "/.ts"; the entry is kept
    // and not dropped.
    EXPECT_EQ(items[3].streamUrl(), live(""));
}

TEST_F(XtreamApiTest, VodStreams) {
    const QList<MediaItem> items = await(api.vodStreams(panel.source()));
    ASSERT_EQ(items.size(), 3);
    const QDateTime added = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    EXPECT_EQ(items[0].kind(), MediaKind::Movie);
    EXPECT_EQ(items[0].streamUrl(), panel.serverUrl() + "/movie/alice/" + kPassword + "/201.mkv");
    EXPECT_EQ(items[0].rating(), 7.5);
    EXPECT_EQ(items[0].year(), 2019);
    EXPECT_EQ(items[0].plot(), "A plot.");
    EXPECT_EQ(items[0].addedAt(), added); // seconds
    EXPECT_EQ(items[1].addedAt(), added); // the same moment in milliseconds
    EXPECT_TRUE(items[1].streamUrl().endsWith("/202.mp4"));
    EXPECT_EQ(items[1].rating(), 6.0);
    // Null and empty are kept apart here: an empty plot was sent by the panel, a null one was not.
    // isEmpty() alone would be true for both.
    EXPECT_FALSE(items[1].plot().isNull()); // an empty plot stays empty
    EXPECT_TRUE(items[1].plot().isEmpty());
    EXPECT_FALSE(items[2].rating().has_value());
    EXPECT_FALSE(items[2].year().has_value());
    EXPECT_FALSE(items[2].addedAt().isValid());
    EXPECT_EQ(items[2].categoryId(), "10");
}

TEST_F(XtreamApiTest, SeriesList) {
    const QList<MediaItem> items = await(api.seriesList(panel.source()));
    ASSERT_EQ(items.size(), 2);
    // Series carry the prefix "series:" inside their identifier, which keeps series 301 apart from
    // a stream numbered 301. The stream id further down stays the bare "302".
    EXPECT_EQ(items[0].id(), "src1|series:301");
    EXPECT_EQ(items[0].kind(), MediaKind::Series);
    // A series has nothing to play by itself; the addresses belong to its episodes and come with
    // seriesInfo().
    EXPECT_TRUE(items[0].streamUrl().isEmpty());
    EXPECT_EQ(items[0].year(), 2019); // from releaseDate, before year
    EXPECT_EQ(items[0].logoUrl(), "http://img.example/301.jpg");
    EXPECT_EQ(items[0].backdropUrl(), "http://img.example/301b.jpg");
    EXPECT_EQ(items[0].rating(), 8.1);
    EXPECT_EQ(items[0].addedAt(), QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC)); // last_modified
    EXPECT_EQ(items[1].streamId(), "302");
    EXPECT_EQ(items[1].year(), 2020);
    EXPECT_TRUE(items[1].logoUrl().isNull());
    EXPECT_TRUE(items[1].backdropUrl().isNull());
}

TEST_F(XtreamApiTest, VodInfo) {
    const MediaDetail d = await(api.vodInfo(panel.source(), QStringLiteral("201")));
    EXPECT_EQ(panel.server().lastRequest().queryValue("action"), "get_vod_info");
    EXPECT_EQ(panel.server().lastRequest().queryValue("vod_id"), "201");
    EXPECT_EQ(d.cast, QStringList({"Keanu Reeves", "Carrie-Anne Moss"}));
    EXPECT_EQ(d.directors, QStringList({"Lana Wachowski", "Lilly Wachowski"}));
    EXPECT_EQ(d.genres, QStringList({"Action", "Sci-Fi"}));
    // 8160 seconds are 2 hours and 16 minutes.
    EXPECT_EQ(d.runtimeSeconds, 8160);
    EXPECT_EQ(d.releaseDate, "1999-03-31"); // info has none: movie_data's
    EXPECT_TRUE(d.country.isNull());
    EXPECT_EQ(d.backdrops, QStringList({"http://img.example/201-b1.jpg", "http://img.example/201-b2.jpg"}));
    // The single backdrop is the first of the list above.
    EXPECT_EQ(d.backdropUrl, "http://img.example/201-b1.jpg");
    EXPECT_EQ(d.trailerVideoId, "abc123");
    EXPECT_EQ(d.externalId, "603");
    EXPECT_EQ(d.rating, 8.7);
    EXPECT_EQ(d.plot, "Neo wakes up.");
    EXPECT_EQ(d.coverUrl, "http://img.example/201-cover.jpg");
    EXPECT_TRUE(d.keywords.isEmpty());
    EXPECT_TRUE(d.certification.isNull());

    // An unknown movie ({}) and an HTML page give an empty detail.
    EXPECT_TRUE(await(api.vodInfo(panel.source(), QStringLiteral("999"))).cast.isEmpty());
    // The fault is tied to one action. Unlike the list requests, which report an HTML page as an
    // error, a detail request treats it as a movie without details.
    panel.setFault(FakeXtreamPanel::Fault::HtmlPage, QStringLiteral("get_vod_info"));
    EXPECT_TRUE(await(api.vodInfo(panel.source(), QStringLiteral("201"))).plot.isNull());
}

TEST_F(XtreamApiTest, SeriesInfoWithEpisodesBySeason) {
    const MediaItem series = await(api.seriesList(panel.source())).first();
    // The item from the series list is handed in and comes back unchanged as s.item, next to the
    // details read from the reply.
    const SeriesDetail s = await(api.seriesInfo(panel.source(), QStringLiteral("301"), series));
    EXPECT_EQ(panel.server().lastRequest().queryValue("series_id"), "301");
    EXPECT_EQ(s.item, series);
    EXPECT_EQ(s.detail.coverUrl, "http://img.example/301-cover.jpg");
    EXPECT_EQ(s.detail.releaseDate, "2019-04-12");
    EXPECT_EQ(s.detail.genres, QStringList({"Crime", "Drama"}));
    EXPECT_FALSE(s.detail.runtimeSeconds.has_value());
    EXPECT_TRUE(s.detail.externalId.isNull());
    ASSERT_EQ(s.episodes.size(), 4);

    // Looking episodes up by id keeps these checks independent of their order, which is tested on
    // its own further down.
    QHash<QString, SeriesEpisode> byId;
    for (const SeriesEpisode &e : s.episodes)
        byId.insert(e.id, e);
    const SeriesEpisode e21 = byId.value("3021");
    EXPECT_EQ(e21.season, 2);
    EXPECT_EQ(e21.episodeNumber, 1);
    EXPECT_EQ(e21.title, "S2E1");
    EXPECT_EQ(e21.streamUrl, panel.serverUrl() + "/series/alice/" + kPassword + "/3021.mkv");
    EXPECT_EQ(e21.plot, "Second season.");
    EXPECT_EQ(e21.imageUrl, "http://img.example/e3021.jpg");
    EXPECT_EQ(e21.releaseDate, "2020-01-01");
    EXPECT_EQ(e21.addedAt, QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC));
    EXPECT_EQ(byId.value("3012").episodeNumber, 2); // a number
    EXPECT_EQ(byId.value("3012").releaseDate, "2019-04-19"); // air_date
    EXPECT_EQ(byId.value("3011").addedAt, QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC)); // info.added
    const SeriesEpisode odd = byId.value("3999"); // season key "S1"
    // "S1" is no number, so the season falls back to 0; the missing episode number and title fall
    // back to 0 and "Episode" in the same way. The episode itself is kept.
    EXPECT_EQ(odd.season, 0);
    EXPECT_EQ(odd.episodeNumber, 0);
    EXPECT_EQ(odd.title, "Episode");
    EXPECT_TRUE(odd.streamUrl.endsWith("/3999.mp4"));

    // Seasons in the order of the reply ("2", "1", "S1"), episodes by number.
    const QList<SeriesDetail::Season> seasons = s.bySeason();
    ASSERT_EQ(seasons.size(), 3);
    // Season 2 comes before season 1, because the panel sent it first; sorting by number would
    // turn the two round.
    EXPECT_EQ(seasons[0].first, 2);
    EXPECT_EQ(seasons[1].first, 1);
    EXPECT_EQ(seasons[2].first, 0);
    EXPECT_EQ(seasons[1].second.first().id, "3011");

    // "episodes" as a list gives no episodes.
    const SeriesDetail listed = await(api.seriesInfo(panel.source(), QStringLiteral("302"), series));
    EXPECT_TRUE(listed.episodes.isEmpty());
    EXPECT_TRUE(listed.detail.coverUrl.isNull());
}

TEST_F(XtreamApiTest, AccountInfo) {
    const XtreamAccountInfo a = await(api.accountInfo(panel.source()));
    const test::TestRequest request = panel.server().lastRequest();
    // The account request is the one without an action: it has the user name and the password and
    // nothing else, hence two parameters.
    EXPECT_TRUE(request.queryValue("action").isNull());
    EXPECT_EQ(request.query.size(), 2);
    EXPECT_EQ(a.username, "alice");
    EXPECT_EQ(a.status, "Active");
    EXPECT_TRUE(a.isTrial); // " Yes "
    EXPECT_EQ(a.expiresAt, QDateTime::fromSecsSinceEpoch(1767225600));
    // Checked separately, because comparing two QDateTime values compares the moment and not the
    // time zone they are expressed in.
    EXPECT_EQ(a.expiresAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(a.maxConnections, 2);
    EXPECT_EQ(a.activeConnections, 1);
    EXPECT_EQ(a.allowedOutputFormats, QStringList({"m3u8", "ts"}));
    EXPECT_EQ(a.serverUrl, "panel.example");
    EXPECT_EQ(a.timezone, "Europe/Istanbul");

    const QJsonObject raw = await(api.auth(panel.source()));
    EXPECT_TRUE(raw.contains("user_info"));

    // Missing parts: the source's own user name, nothing else.
    const XtreamAccountInfo bare = XtreamApi::readAccountInfo(json(R"({"user_info":"x"})"), "bob");
    EXPECT_EQ(bare.username, "bob");
    EXPECT_TRUE(bare.status.isNull());
    EXPECT_FALSE(bare.isTrial);
    EXPECT_FALSE(bare.expiresAt.isValid());
    EXPECT_FALSE(bare.maxConnections.has_value());
    EXPECT_TRUE(bare.serverUrl.isNull());

    // A reply that is not an object is an empty account.
    panel.setFault(FakeXtreamPanel::Fault::HtmlPage, QStringLiteral(""));
    EXPECT_TRUE(await(api.auth(panel.source())).isEmpty());
}

// The flag may be a number or a text; blanks around it and upper case do not matter. 1 and "yes"
// or "true" mean a trial, while "2", "0" and a missing field do not.
TEST(XtreamReaders, IsTrial) {
    const struct {
        const char *reply;
        bool trial;
    } cases[] = {
        {R"({"user_info":{"is_trial":" Yes "}})", true}, {R"({"user_info":{"is_trial":"1"}})", true},
        {R"({"user_info":{"is_trial":1}})", true},       {R"({"user_info":{"is_trial":"TRUE"}})", true},
        {R"({"user_info":{"is_trial":"2"}})", false},    {R"({"user_info":{"is_trial":"0"}})", false},
        {R"({"user_info":{}})", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(XtreamApi::readAccountInfo(json(c.reply), "u").isTrial, c.trial) << c.reply;
}

TEST(XtreamReaders, ExpiryForms) {
    EXPECT_EQ(XtreamApi::parseExpiry(QJsonValue("1767225600")), QDateTime::fromSecsSinceEpoch(1767225600));
    EXPECT_EQ(XtreamApi::parseExpiry(QJsonValue(1767225600)), QDateTime::fromSecsSinceEpoch(1767225600));
    // A date without a zone is taken as local time, while the trailing "Z" in the next form makes
    // it UTC.
    EXPECT_EQ(XtreamApi::parseExpiry(QJsonValue("2025-01-01 00:00:00")),
              QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(XtreamApi::parseExpiry(QJsonValue("2025-01-01T00:00:00Z")),
              QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
    // Zero, blanks, null and unreadable text all mean that no expiry is known. They give an
    // invalid date, which callers must test for with isValid().
    for (const QJsonValue &none : {QJsonValue("0"), QJsonValue("null"), QJsonValue(" "), QJsonValue(0),
                                   QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Undefined),
                                   QJsonValue("next year")})
        EXPECT_FALSE(XtreamApi::parseExpiry(none).isValid()) << none.toVariant().toString().toStdString();
    // Digits that are read but lie out of range throw instead: as seconds, this value would be
    // about 1e17 milliseconds, beyond the largest time a date may hold.
    EXPECT_THROW(XtreamApi::parseExpiry(QJsonValue("99999999999999")), PanelFormatError);
}

TEST(XtreamReaders, AddedInSecondsOrMilliseconds) {
    // The current time is passed in, so the limit for dates in the future can be tested without
    // depending on the real clock.
    const qint64 now = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(1600000000, Qt::UTC);
    EXPECT_EQ(XtreamApi::parseAdded(QJsonValue("1600000000"), now), moment);
    EXPECT_EQ(XtreamApi::parseAdded(QJsonValue("1600000000000"), now), moment);
    // The fraction is cut off and not rounded: 1600000000.7 gives second 1600000000.
    EXPECT_EQ(XtreamApi::parseAdded(QJsonValue(1600000000.7), now), moment);
    // 29 days ahead is accepted and 31 days ahead is refused, so the limit lies between them; a
    // panel's clock may run fast, but not by more than that.
    const qint64 in29Days = now / 1000 + 29 * 86400;
    EXPECT_TRUE(XtreamApi::parseAdded(QJsonValue(QString::number(in29Days)), now).isValid());
    const qint64 in31Days = now / 1000 + 31 * 86400;
    for (const QJsonValue &none : {QJsonValue("0"), QJsonValue("-5"), QJsonValue("abc"), QJsonValue(""),
                                   QJsonValue(QJsonValue::Null), QJsonValue(QString::number(in31Days)),
                                   QJsonValue("9000000000000000")})
        EXPECT_FALSE(XtreamApi::parseAdded(none, now).isValid()) << none.toVariant().toString().toStdString();
    // Exactly 1000000000000 still counts as seconds.
    const qint64 farFuture = 2'000'000'000'000'000LL;
    EXPECT_EQ(XtreamApi::parseAdded(QJsonValue("1000000000000"), farFuture).toMSecsSinceEpoch(),
              1'000'000'000'000'000LL);
    // One more than the border is read as milliseconds: 1000000000000 seconds become 1e15 ms,
    // while 1000000000001 stays as it is.
    EXPECT_EQ(XtreamApi::parseAdded(QJsonValue("1000000000001"), farFuture).toMSecsSinceEpoch(), 1000000000001LL);
}

// The forms panels write a time stamp in: numbers, texts of digits with or
// without blanks, fractions and exponents; anything else is no time.
TEST(XtreamReaders, AddedInEveryWrittenForm) {
    const qint64 now = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const struct {
        // Kept as a JSON value, so that a number, a text and a wrong type each reach the reader in
        // the form a reply would have.
        QJsonValue value;
        qint64 ms; // -1: no time
    } cases[] = {
        {QJsonValue(1600000000), 1600000000000},
        {QJsonValue(1600000000123.0), 1600000000123},
        {QJsonValue("0001600000000"), 1600000000000},
        {QJsonValue(" 1600000000\n"), 1600000000000},
        {QJsonValue("1600000000.9"), 1600000000000},
        {QJsonValue("1.6e9"), 1600000000000},
        {QJsonValue("+1600000000"), 1600000000000},
        {QJsonValue("1600000000123"), 1600000000123},
        {QJsonValue("8640000000000000"), -1}, // the largest time, but more than 30 days ahead
        {QJsonValue("86400000000000001"), -1},
        {QJsonValue("16O0000000"), -1},
        {QJsonValue(true), -1},
        {QJsonValue(QJsonArray{1600000000}), -1},
        {QJsonValue(QJsonObject{{"s", 1600000000}}), -1},
    };
    for (const auto &c : cases) {
        const QDateTime at = XtreamApi::parseAdded(c.value, now);
        // An invalid date is mapped to -1, so accepted and refused forms can share one table.
        EXPECT_EQ(at.isValid() ? at.toMSecsSinceEpoch() : -1, c.ms) << c.value.toVariant().toString().toStdString();
    }
}

TEST(XtreamReaders, EpisodeKeyOrderFollowsTheText) {
    // The order has to be read from the raw text, because QJsonObject keeps its keys sorted and
    // would return "1", "10", "2" for the first reply. That reply also hides brackets and an
    // escaped quote inside texts, which must not confuse the search, and the second one writes
    // "S1" with an escape.
    const struct {
        const char *body;
        QStringList keys;
    } cases[] = {
        {R"({"info":{"a":"}{\"[","b":[1,{"c":"]"}]},"episodes":{"10":[{"id":"x"}],"2":[],"1":{}}})",
         {"10", "2", "1"}},
        {R"( { "seasons" : [ ] , "episodes" : { "S\u0031" : [ ] , "3" : null } } )", {"S1", "3"}},
        {R"({"episodes":[{"id":"1"}]})", {}}, // a list: no seasons
        {R"({"episodes":{"1":[)", {}},        // cut off
        {R"([1,2])", {}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(XtreamApi::episodeKeyOrder(c.body), c.keys) << c.body;

    // Seasons the order does not name follow in number order.
    const QJsonObject reply = json(R"({"episodes":{"3":[{"id":"c"}],"1":[{"id":"a"}],"2":[{"id":"b"}]}})");
    const XtreamApi::Addressing addressing{"http://h", "u", "p", StreamAddresses::Complete};
    // The order names season 2 alone, so "b" comes first, followed by season 1 with "a" and season
    // 3 with "c".
    const SeriesDetail s = XtreamApi::readSeriesInfo(reply, MediaItem(), addressing, 0, {"2"});
    ASSERT_EQ(s.episodes.size(), 3);
    EXPECT_EQ(s.episodes[0].id, "b");
    EXPECT_EQ(s.episodes[1].id, "a");
    EXPECT_EQ(s.episodes[2].id, "c");
}

TEST(XtreamReaders, WronglyTypedTextFailsTheWholeList) {
    const XtreamApi::Addressing addressing{"http://h", "u", "p", StreamAddresses::Complete};
    // The first entry is fine and the second has a number as its icon. The reader must throw
    // rather than return the one good entry, so a caller cannot take a shortened list for the full
    // one.
    const QJsonArray entries = QJsonDocument::fromJson(R"([{"stream_id":1},{"stream_id":2,"stream_icon":5}])").array();
    EXPECT_THROW(XtreamApi::readLiveStreams("s", entries, addressing), PanelFormatError);
    EXPECT_THROW(XtreamApi::readVodInfo(json(R"({"info":{"cast":["A","B"]}})")), PanelFormatError);
}

TEST_F(XtreamApiTest, TypeErrorFromThePanelReachesTheCaller) {
    // The same rule seen from the outside: the reader's error passes through the request and the
    // awaited task with its type intact.
    panel.setBody("get_vod_streams", R"([{"stream_id":1,"plot":3}])");
    EXPECT_THROW(await(api.vodStreams(panel.source())), PanelFormatError);
}

TEST_F(XtreamApiTest, TrailingSlashInTheServerAddress) {
    const QList<MediaItem> plain = await(api.liveStreams(panel.source()));
    // The same panel with a "/" behind its address must lead to the same stream addresses and to
    // the same request path, without a doubled slash.
    const QList<MediaItem> slashed = await(api.liveStreams(panel.source("src1", panel.serverUrl() + "/")));
    ASSERT_EQ(slashed.size(), plain.size());
    EXPECT_EQ(slashed[0].streamUrl(), plain[0].streamUrl());
    EXPECT_EQ(panel.server().lastRequest().path, "/player_api.php");
    // Only one "/" is removed.
    EXPECT_EQ(XtreamApi::streamUrl("http://h:8080//", "u", "p", MediaKind::Live, "1"), "http://h:8080//live/u/p/1.ts");
    EXPECT_EQ(XtreamApi::guideUrl("http://h/", "u", "p"), "http://h/xmltv.php?username=u&password=p");
}

TEST_F(XtreamApiTest, SpecialCharactersInCredentialsReachThePanelIntact) {
    const QString user = QStringLiteral("al ice+1");
    // Each of these characters has a meaning in an address: "#" starts the fragment, "?" the
    // query, "/" splits the path, and "&", "=" and "%" matter in queries and escapes.
    const QString pass = QStringLiteral("p#s?s/%&=x");
    panel.setCredentials(user, pass);

    const QList<MediaItem> items = await(api.liveStreams(panel.source()));
    ASSERT_EQ(items.size(), 5); // the panel accepted them
    EXPECT_EQ(items[0].streamUrl(), panel.serverUrl() + "/live/al%20ice%2B1/p%23s%3Fs%2F%25%26%3Dx/101.ts");
    const QUrl parsed(items[0].streamUrl());
    EXPECT_TRUE(parsed.isValid());
    // Compared in encoded form, because decoding would turn "%2F" back into "/" and hide whether
    // the password stayed a single path segment.
    EXPECT_EQ(parsed.path(QUrl::FullyEncoded), "/live/al%20ice%2B1/p%23s%3Fs%2F%25%26%3Dx/101.ts");
    EXPECT_TRUE(parsed.query().isEmpty());
    EXPECT_TRUE(parsed.fragment().isEmpty());

    // The guide address opens with the same credentials.
    const QString guide = XtreamApi::guideUrl(panel.source());
    HttpRequest request;
    request.url = QUrl(guide);
    request.responseType = ResponseType::PlainText;
    const HttpResponse reply = await(client.get(request));
    EXPECT_EQ(reply.statusCode, 200);
    EXPECT_TRUE(reply.text().contains("kanal1.tr"));
    // The panel decodes the query to exactly the password that was set, so the guide address
    // escapes it correctly as well.
    EXPECT_EQ(panel.server().lastRequest().queryValue("password"), pass);
}

// A template has placeholders where the credentials belong, so it can be kept without them.
// Filling it in must give exactly the address that a complete request returns for the same entry.
TEST_F(XtreamApiTest, TemplatesHoldNoCredentialsAndCompleteToTheStreamAddress) {
    const QList<MediaItem> templated = await(api.vodStreams(panel.source(), StreamAddresses::Template));
    const QList<MediaItem> complete = await(api.vodStreams(panel.source()));
    ASSERT_EQ(templated.size(), complete.size());
    for (qsizetype i = 0; i < templated.size(); ++i) {
        const QString &t = templated[i].streamUrl();
        EXPECT_FALSE(t.contains(kPassword)) << t.toStdString();
        EXPECT_FALSE(t.contains("alice"));
        EXPECT_TRUE(XtreamApi::isStreamTemplate(t));
        EXPECT_EQ(XtreamApi::completeStreamUrl(t, "alice", kPassword), complete[i].streamUrl());
    }
    EXPECT_EQ(XtreamApi::streamTemplate("http://h/", MediaKind::Movie, "7", "mkv"),
              "http://h/movie/{username}/{password}/7.mkv");
    // An address without placeholders passes through unchanged, so completing can be applied to
    // any stored address.
    EXPECT_EQ(XtreamApi::completeStreamUrl("http://cdn/a.m3u8", "u", "p"), "http://cdn/a.m3u8");
    // Filling in escapes "#" and "?", and a series address without a given extension ends in
    // ".mp4".
    EXPECT_EQ(XtreamApi::streamUrl("http://h", "u", "p#?", MediaKind::Series, "9"), "http://h/series/u/p%23%3F/9.mp4");

    const MediaItem series = await(api.seriesList(panel.source())).first();
    const SeriesDetail s =
        await(api.seriesInfo(panel.source(), QStringLiteral("301"), series, StreamAddresses::Template));
    for (const SeriesEpisode &e : s.episodes)
        EXPECT_TRUE(XtreamApi::isStreamTemplate(e.streamUrl)) << e.streamUrl.toStdString();
}

TEST(XtreamAddresses, PlaylistAddressesOfAnAccountBecomeTemplates) {
    struct Case {
        const char *address;
        const char *templated;
        // Set for the cases where the round trip changes the spelling but not the meaning: "%2b"
        // comes back as "%2B", for instance, since completing writes its escapes in upper case.
        const char *completed = nullptr; // nullptr: the address itself
    };
    // The account bob / "p@ss+1".
    const Case cases[] = {
        {"http://h:8080/live/bob/p%40ss%2B1/1.ts", "http://h:8080/live/{username}/{password}/1.ts"},
        {"http://h/bob/p@ss+1/2", "http://h/{username}/{password:raw}/2"},
        {"http://h/movie/bob/p%40ss%2b1/3.mkv", "http://h/movie/{username}/{password}/3.mkv",
         "http://h/movie/bob/p%40ss%2B1/3.mkv"},
        {"http://h/play?Username=bob&password=p%40ss%2B1&id=4#t", "http://h/play?Username={username}&password={password}&id=4#t"},
        {"rtmp://bob:p%40ss%2B1@h/live/5", "rtmp://{username}:{password}@h/live/5"},
        {"http://h/live/x/bob/p%40ss%2B1", "http://h/live/x/{username}/{password}"},
        // Nothing that spells the account's password is left alone.
        {"http://cdn.example/6.ts", "http://cdn.example/6.ts"},
        {"http://h/live/bob/other/7.ts", "http://h/live/bob/other/7.ts"},
        {"http://h/live/alice/p%40ss%2B1/8.ts", "http://h/live/alice/p%40ss%2B1/8.ts"},
        {"http://h/x?username=bob&password=p", "http://h/x?username=bob&password=p"},
        {"http://bob@h/9.ts", "http://bob@h/9.ts"},
        // A "{" of the playlist never becomes a placeholder.
        {"http://h/{password}/bob/p%40ss%2B1/10.ts", "http://h/%7Bpassword}/{username}/{password}/10.ts",
         "http://h/%7Bpassword}/bob/p%40ss%2B1/10.ts"},
    };
    for (const Case &c : cases) {
        const QString t = XtreamApi::accountStreamTemplate(c.address, "bob", "p@ss+1");
        EXPECT_EQ(t.toStdString(), c.templated);
        EXPECT_EQ(XtreamApi::completeStreamUrl(t, "bob", "p@ss+1").toStdString(), c.completed ? c.completed : c.address);
        // The search text leaves out the closing brace, so it finds both {password} and
        // {password:raw}. Addresses that were left alone must not count as templates.
        EXPECT_EQ(XtreamApi::isStreamTemplate(t), QString(c.templated).contains("{password")) << c.address;
    }
    EXPECT_EQ(XtreamApi::accountStreamTemplate("http://h/bob//1.ts", "bob", ""), "http://h/bob//1.ts");
}

TEST_F(XtreamApiTest, EmptyListsAreNotErrors) {
    // An empty object is accepted as an empty list, as is a list with blanks inside; an object
    // that has keys is an error, as the fault test below shows.
    for (const QByteArray &body : {QByteArray("[]"), QByteArray("{}"), QByteArray(" [ ] \n")}) {
        panel.setBody("get_live_streams", body);
        panel.setBody("get_vod_streams", body);
        panel.setBody("get_series", body);
        panel.setBody("get_live_categories", body);
        EXPECT_TRUE(await(api.liveStreams(panel.source())).isEmpty()) << body.constData();
        EXPECT_TRUE(await(api.vodStreams(panel.source())).isEmpty());
        EXPECT_TRUE(await(api.seriesList(panel.source())).isEmpty());
        EXPECT_TRUE(await(api.liveCategories(panel.source())).isEmpty());
    }
}

TEST_F(XtreamApiTest, JsonLabelledAsHtmlIsStillRead) {
    // Set without an action name, the fault reaches both requests below. The content type is wrong
    // but the body is good, so the body decides.
    panel.setFault(FakeXtreamPanel::Fault::JsonAsHtml);
    EXPECT_EQ(await(api.liveStreams(panel.source())).size(), 5);
    EXPECT_EQ(await(api.accountInfo(panel.source())).status, "Active");
}

// Runs a list request and returns its error; fails the test when it succeeds.
template <class Error>
Error listError(const std::function<void()> &run) {
    // The error is caught by the exact kind the caller names and returned as a copy, so its fields
    // can be checked after the request is gone.
    try {
        run();
    } catch (const Error &e) {
        return e;
    } catch (const std::exception &e) {
        // An error of another kind is recorded as a failure and thrown on, since there is no value
        // of the wanted type to return.
        ADD_FAILURE() << "unexpected error: " << e.what();
        throw;
    }
    ADD_FAILURE() << "no error";
    // Needed for the same reason: the function has to end the test here, as no error is there to
    // hand back.
    throw std::logic_error("no error");
}

TEST_F(XtreamApiTest, FaultsGiveClearErrorsNeverEmptyLists) {
    using Fault = FakeXtreamPanel::Fault;
    const struct {
        Fault fault;
        const char *says;
    } replyFaults[] = {
        {Fault::ErrorObject, "an object with the keys error, user_info"},
        {Fault::HtmlPage, "an HTML page"},
        {Fault::Blocked, "the text \"Blocked\""},
    };
    // Wrapped as functions, so every fault in both tables can be run against all four requests. A
    // fault that came through as an empty list would be reported by listError() as "no error".
    const std::function<void()> requests[] = {
        [&] { await(api.liveStreams(panel.source())); },
        [&] { await(api.vodStreams(panel.source())); },
        [&] { await(api.seriesList(panel.source())); },
        [&] { await(api.vodCategories(panel.source())); },
    };
    for (const auto &c : replyFaults) {
        panel.setFault(c.fault);
        for (const auto &request : requests) {
            const PanelReplyError e = listError<PanelReplyError>(request);
            // The message says what came instead of a list, so someone reading it can tell a login
            // page from a block or an account error.
            EXPECT_TRUE(e.message().contains(c.says)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("did not send a list")) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(kPassword));
        }
    }

    // Here the exchange itself fails, so the error is an HttpError and not a PanelReplyError. A
    // dropped connection has no reply and therefore status 0.
    const struct {
        Fault fault;
        HttpError::Kind kind;
        int status;
    } httpFaults[] = {
        {Fault::Forbidden, HttpError::Kind::BadStatus, 403},
        {Fault::ServerError, HttpError::Kind::BadStatus, 500},
        {Fault::Drop, HttpError::Kind::Connection, 0},
    };
    for (const auto &c : httpFaults) {
        panel.setFault(c.fault);
        for (const auto &request : requests) {
            const HttpError e = listError<HttpError>(request);
            EXPECT_EQ(e.kind(), c.kind) << e.message().toStdString();
            EXPECT_EQ(e.statusCode(), c.status);
            EXPECT_FALSE(e.message().contains(kPassword)) << e.message().toStdString();
            // what() is checked besides message(), because it is the text that general exception
            // handlers log.
            EXPECT_FALSE(QString::fromUtf8(e.what()).contains(kPassword));
        }
    }
}

// Stream lists are read entry by entry: a wrongly typed field deep in a long
// list (read in chunks on several threads) still fails the whole list with
// its own error, and a list that is no JSON fails as a decoding of the whole
// body says, wherever it breaks.
TEST_F(XtreamApiTest, ALongListFailsWithTheErrorOfItsFirstBadEntry) {
    QByteArray entries = "[";
    // Entries 0 to 9999, of which number 9000 has a number as its plot. It sits far behind the
    // start, so it is met in a later part of the list and not in the first.
    for (int i = 0; i < 10000; ++i)
        entries += (i ? "," : "") + QByteArray(R"({"stream_id":)") + QByteArray::number(i) +
                   (i == 9000 ? R"(,"plot":3})" : "}");
    panel.setBody("get_vod_streams", entries + "]");
    try {
        await(api.vodStreams(panel.source()));
        ADD_FAILURE() << "no error";
    } catch (const PanelFormatError &e) {
        EXPECT_TRUE(e.message().contains("plot")) << e.message().toStdString();
    }

    // replace() changes entries itself and removes the bad field, so the same 10000 entries must
    // now load completely. This shows that the field caused the failure, not the length.
    panel.setBody("get_vod_streams", entries.replace(R"(,"plot":3})", "}") + "]");
    EXPECT_EQ(await(api.vodStreams(panel.source())).size(), 10000);

    // Both bodies start with a good entry. The first then breaks JSON's rule against leading zeros
    // with 02, the second stops before its closing brackets.
    const QByteArray brokenEntry = R"([{"stream_id":1,"name":"A"},{"stream_id":02}])";
    const QByteArray cutShort = R"([{"stream_id":1,"name":"A"},{"stream_id":2)";
    for (const QByteArray &body : {brokenEntry, cutShort}) {
        SCOPED_TRACE(body.constData());
        panel.setBody("get_live_streams", body, "application/json");
        // Labelled as JSON, the body fails while it is being decoded, as an HttpError. Labelled as
        // HTML, the same body is reported further down as a reply that is no list.
        EXPECT_EQ(listError<HttpError>([&] { await(api.liveStreams(panel.source())); }).kind(),
                  HttpError::Kind::BadBody);
        panel.setBody("get_live_streams", body, "text/html");
        const PanelReplyError e = listError<PanelReplyError>([&] { await(api.liveStreams(panel.source())); });
        EXPECT_TRUE(e.message().contains("did not send a list")) << e.message().toStdString();
    }
}

TEST_F(XtreamApiTest, SlowReplies) {
    panel.setFault(FakeXtreamPanel::Fault::Slow, "get_live_streams");
    panel.setSlowDelayMs(100);
    EXPECT_EQ(await(api.liveStreams(panel.source())).size(), 5); // slow but in time

    // A second client with its own limit of 200 ms meets a delay of 1500 ms, so the time-out is
    // certain and the fixture's client keeps its settings.
    HttpClientDefaults impatient = HttpClientDefaults::standard();
    impatient.receiveTimeoutMs = 200;
    HttpClient quick(impatient);
    XtreamApi quickApi(quick);
    panel.setSlowDelayMs(1500);
    const HttpError e = listError<HttpError>([&] { await(quickApi.liveStreams(panel.source())); });
    EXPECT_EQ(e.kind(), HttpError::Kind::ReceiveTimeout);
    EXPECT_FALSE(e.message().contains(kPassword));
}

TEST_F(XtreamApiTest, WrongCredentialsAndEmptyRepliesAreErrors) {
    XtreamSource wrong(QStringLiteral("src1"), QStringLiteral("Fake"), QDateTime::currentDateTimeUtc(),
                       panel.serverUrl(), QStringLiteral("alice"), QStringLiteral("not-the-password"));
    // The panel answers wrong credentials with an object holding "user_info" and not with an HTTP
    // error, so the refusal shows up as a reply that is no list.
    const PanelReplyError denied = listError<PanelReplyError>([&] { await(api.vodStreams(wrong)); });
    EXPECT_TRUE(denied.message().contains("user_info"));
    EXPECT_FALSE(denied.message().contains("not-the-password"));

    panel.setBody("get_live_streams", "", "text/plain");
    const PanelReplyError empty = listError<PanelReplyError>([&] { await(api.liveStreams(panel.source())); });
    EXPECT_TRUE(empty.message().contains("an empty reply"));
}

TEST_F(XtreamApiTest, ErrorTextsNeverHoldTheCredentials) {
    // A panel that echoes the request back in its error text.
    panel.setBody("get_live_streams",
                  QByteArray("Denied: /live/alice/") + kPassword.toUtf8() + "/1.ts?username=alice&password=" +
                      kPassword.toUtf8() + " (" + kPassword.toUtf8() + ")",
                  "text/plain");
    const PanelReplyError e = listError<PanelReplyError>([&] { await(api.liveStreams(panel.source())); });
    EXPECT_FALSE(e.message().contains(kPassword)) << e.message().toStdString();
    EXPECT_FALSE(QString::fromUtf8(e.what()).contains(kPassword));
    // The message must still name the panel and the action, so that hiding the credentials does
    // not make the error useless.
    EXPECT_TRUE(e.message().startsWith("The panel \"Fake panel\" did not send a list for \"get_live_streams\""));
}

} // namespace
