/*
 * Runs TmdbService against a fake TMDB server and checks both the requests that reach it and the
 * values that come back. The fixture joins an HTTP client, a key and the fake's endpoints into a
 * service, and await blocks until each asynchronous call has finished, so the recorded requests
 * can be read straight after it. A lookup is a search, a pick and a fetch, so the replies for both
 * paths have to be set before the call. Failed requests come back as empty results, or as a
 * TmdbVerifyResult for a key check. The matching tests at the end call static functions and need
 * no server.
 */
#include "features/tmdb/tmdb_service.h"

#include "core/network/http_client.h"

#include "support/async.h"
#include "support/fake_tmdb.h"
#include "support/log_capture.h"
#include "tmdb_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace morvet;
using morvet::test::await;
using morvet::test::FakeTmdb;
using morvet::test::jsonObject;
using morvet::test::TestRequest;

namespace {

// The fake server is built with this key and the log test searches for it, so it has to be text
// that no log line would hold by chance.
const QString kKey = QStringLiteral("k3y-S3CRET-0042");
using Params = QList<std::pair<QString, QString>>;

// Wraps items in the envelope of a TMDB search reply. They are pasted in as given, separated by
// the caller's own commas, so entries that aren't objects can be sent too.
QByteArray results(const QByteArray &items) { return "{\"page\":1,\"results\":[" + items + "]}"; }

// googletest builds a new fixture for each test, so faults, replies and recorded requests never
// carry over from one test to the next.
class TmdbServiceTest : public ::testing::Test {
protected:
    TmdbServiceTest() : tmdb(kKey) {}

    // Called without arguments this gives a working service with the default time-outs. Tests pass
    // an empty key to switch requests off, or a short time-out to force a failure.
    TmdbService service(const QString &key = kKey, TmdbTimeouts timeouts = {}) {
        return TmdbService(client, key, tmdb.endpoints(), timeouts);
    }

    // Members are destroyed in reverse order, so the client goes before the server it talks to.
    FakeTmdb tmdb;
    HttpClient client;
};

// The query is compared as an ordered list of pairs, so a moved, repeated or extra parameter fails
// the test. The year travels as year for a movie and as first_air_date_year for a series, and is
// left out when there is none. The region given to lookups and detail calls appears in no request.
TEST_F(TmdbServiceTest, RequestPathsAndParameterOrder) {
    const TmdbService s = service();
    // append_to_response brings all these blocks in one request. The two lists differ only in
    // their first entry, where movies and series keep their certificates.
    const QString appendMovie = "release_dates,credits,images,videos,keywords,recommendations,reviews,external_ids";
    const QString appendTv = "content_ratings,credits,images,videos,keywords,recommendations,reviews,external_ids";
    struct Case {
        const char *name;
        // Runs in the loop below and not while the table is built, so each request is sent after
        // the record has been cleared for its case.
        std::function<void()> call;
        QString path;
        Params query;
    } cases[] = {
        {"multi", [&] { await(s.searchMulti("tr-TR", "Dune")); }, "/3/search/multi",
         {{"api_key", kKey}, {"query", "Dune"}, {"language", "tr-TR"}, {"include_adult", "true"}}},
        {"movie with year", [&] { await(s.lookupMovie("en-US", "Dune", "US", 2021)); }, "/3/search/movie",
         {{"api_key", kKey}, {"query", "Dune"}, {"year", "2021"}, {"language", "en-US"}, {"include_adult", "true"}}},
        {"movie", [&] { await(s.lookupMovie("en-US", "Dune", "US", std::nullopt)); }, "/3/search/movie",
         {{"api_key", kKey}, {"query", "Dune"}, {"language", "en-US"}, {"include_adult", "true"}}},
        {"tv with year", [&] { await(s.lookupTv("de-DE", "Dark", "DE", 2021)); }, "/3/search/tv",
         {{"api_key", kKey}, {"query", "Dark"}, {"first_air_date_year", "2021"}, {"language", "de-DE"},
          {"include_adult", "true"}}},
        {"tv", [&] { await(s.lookupTv("de-DE", "Dark", "DE", std::nullopt)); }, "/3/search/tv",
         {{"api_key", kKey}, {"query", "Dark"}, {"language", "de-DE"}, {"include_adult", "true"}}},
        {"movie detail", [&] { await(s.fetchMovie(27205, "tr-TR", "TR")); }, "/3/movie/27205",
         {{"api_key", kKey}, {"language", "tr-TR"}, {"append_to_response", appendMovie},
          {"include_video_language", "tr-TR,en"}}},
        {"tv detail", [&] { await(s.fetchTv(1399, "fr-FR", "FR")); }, "/3/tv/1399",
         {{"api_key", kKey}, {"language", "fr-FR"}, {"append_to_response", appendTv},
          {"include_video_language", "fr-FR,en"}}},
        {"season", [&] { await(s.getTvSeason(1399, 2, "es-ES")); }, "/3/tv/1399/season/2",
         {{"api_key", kKey}, {"language", "es-ES"}}},
        {"person search", [&] { await(s.lookupPerson("en-US", "Keanu Reeves")); }, "/3/search/person",
         {{"api_key", kKey}, {"query", "Keanu Reeves"}, {"language", "en-US"}, {"include_adult", "true"}}},
        {"person", [&] { await(s.fetchPersonById(6384, "ar-SA")); }, "/3/person/6384",
         {{"api_key", kKey}, {"language", "ar-SA"}, {"append_to_response", "combined_credits,images"}}},
        {"key check", [&] { await(s.verifyKey("  other-key \n")); }, "/3/configuration", {{"api_key", "other-key"}}},
    };
    // The key check differs from the others: it sends the key it is given, without the surrounding
    // spaces and newline, and not the one the service holds.
    for (const Case &c : cases) {
        tmdb.clearRequests();
        c.call();
        // The lookups count one request as well: their search finds nothing to pick here, so no
        // detail request follows.
        ASSERT_EQ(tmdb.requestCount(), 1) << c.name;
        const TestRequest request = tmdb.requests().first();
        EXPECT_EQ(request.method, "GET") << c.name;
        EXPECT_EQ(request.path, c.path) << c.name;
        EXPECT_EQ(request.query, c.query) << c.name;
    }
}

TEST_F(TmdbServiceTest, SpecialCharactersInQueriesArriveAsTyped) {
    const TmdbService s = service();
    // Each query holds characters with a meaning in an address: & and = divide parameters, # and ?
    // divide the address, + can be read as a space and % starts an escape. Unescaped, they would
    // change the query on its way.
    for (const QString &query : {QStringLiteral("Tom & Jerry"), QStringLiteral("C++ #1: 100% a=b"),
                                QStringLiteral("  Amélie – Çağ 東京  "), QStringLiteral("a/b?c")}) {
        tmdb.clearRequests();
        await(s.searchMulti(QStringLiteral("en-US"), query));
        ASSERT_EQ(tmdb.requestCount(), 1);
        const TestRequest request = tmdb.requests().first();
        // The four are the key, the query, the language and include_adult. A raw & in "Tom &
        // Jerry" would add a fifth.
        EXPECT_EQ(request.query.size(), 4) << query.toStdString();
        EXPECT_EQ(request.queryValue(QStringLiteral("query")), query) << "not trimmed, not split";
    }
}

// Only a 401 counts against the key. Other bad statuses and a lost connection give NetworkError,
// so an outage isn't reported as a wrong key. A key of nothing but white space is Empty and costs
// no request.
TEST_F(TmdbServiceTest, VerifyKey) {
    struct Case {
        const char *name;
        QString key;
        FakeTmdb::Fault fault;
        TmdbVerifyResult expected;
        int requests;
    } cases[] = {
        {"200", kKey, FakeTmdb::Fault::None, TmdbVerifyResult::Ok, 1},
        {"200 trimmed", "  " + kKey + " ", FakeTmdb::Fault::None, TmdbVerifyResult::Ok, 1},
        {"401", QStringLiteral("wrong"), FakeTmdb::Fault::None, TmdbVerifyResult::Invalid, 1},
        {"404", kKey, FakeTmdb::Fault::NotFound, TmdbVerifyResult::NetworkError, 1},
        {"500", kKey, FakeTmdb::Fault::ServerError, TmdbVerifyResult::NetworkError, 1},
        {"503", kKey, FakeTmdb::Fault::Unavailable, TmdbVerifyResult::NetworkError, 1},
        {"blank", QStringLiteral(" \t "), FakeTmdb::Fault::None, TmdbVerifyResult::Empty, 0},
    };
    // The service's own key plays no part.
    const TmdbService s = service(QString());
    for (const Case &c : cases) {
        tmdb.clearRequests();
        // Set for every case, None included, so the fault of the case before doesn't linger.
        tmdb.setFault(c.fault);
        EXPECT_EQ(await(s.verifyKey(c.key)), c.expected) << c.name;
        EXPECT_EQ(tmdb.requestCount(), c.requests) << c.name;
    }
    // Closing comes last because the cases above need the server.
    tmdb.server().close();
    EXPECT_EQ(await(s.verifyKey(kKey)), TmdbVerifyResult::NetworkError) << "no server";
}

TEST_F(TmdbServiceTest, FailuresAndBadRepliesGiveTheEmptyResultWithoutTheKeyInAnyLine) {
    // Capture starts before the first request, so the key check at the end covers what all the
    // calls in between have logged.
    test::LogCapture logs;
    TmdbTimeouts impatient;
    // Only the search limit is shortened. Against the delay of 600 ms set below, a search gives up
    // after 200 ms while the detail request waits and succeeds.
    impatient.searchReceiveMs = 200;
    const TmdbService s = service(kKey, impatient);
    const QString movie = QStringLiteral("/3/movie/1");
    // Id 1 matches the path in movie, so a reply or fault set for that path governs this call.
    const auto detail = [&] { return await(s.fetchMovie(1, QStringLiteral("en-US"), QStringLiteral("US"))); };
    tmdb.setReply(movie, R"({"title":"One"})");

    // A reply slower than the search's own time-out; the detail request has
    // the client's longer one.
    tmdb.setSlowDelayMs(600);
    tmdb.setFault(FakeTmdb::Fault::Slow);
    tmdb.setReply(QStringLiteral("/3/search/multi"), results(R"({"media_type":"movie","id":1,"title":"One"})"));
    EXPECT_TRUE(await(s.searchMulti(QStringLiteral("en-US"), QStringLiteral("One"))).isEmpty());
    ASSERT_TRUE(detail().has_value());
    // Once the delay is gone the same search finds its hit, which shows that the empty result came
    // from the time-out and not from the reply.
    tmdb.clearFaults();
    EXPECT_EQ(await(s.searchMulti(QStringLiteral("en-US"), QStringLiteral("One"))).size(), 1);

    for (const FakeTmdb::Fault fault : {FakeTmdb::Fault::ServerError, FakeTmdb::Fault::Unavailable,
                                        FakeTmdb::Fault::Unauthorized, FakeTmdb::Fault::NotFound,
                                        FakeTmdb::Fault::NotJson}) {
        tmdb.setFault(fault, movie);
        EXPECT_FALSE(detail().has_value()) << int(fault);
    }
    tmdb.clearFaults();
    // These bodies come without a fault: an empty one, JSON that isn't an object, an object cut
    // short, and two objects with fields of a wrong type. The reader throws TmdbFormatError for
    // the last two, and the service has to turn that into nullopt instead of letting it out.
    for (const QByteArray &body : {QByteArray(""), QByteArray("[1,2]"), QByteArray("\"text\""), QByteArray("{\"title\":"),
                                  QByteArray(R"({"genres":"Drama"})"), QByteArray(R"({"vote_average":"n/a"})")}) {
        tmdb.setReply(movie, body);
        EXPECT_FALSE(detail().has_value()) << body.toStdString();
    }
    // Calls that return a collection follow the same rule: a wrongly typed list gives an empty
    // collection, with no exception reaching the caller.
    tmdb.setReply(QStringLiteral("/3/search/multi"), R"({"results":{"id":1}})");
    EXPECT_TRUE(await(s.searchMulti(QStringLiteral("en-US"), QStringLiteral("One"))).isEmpty());
    tmdb.setReply(QStringLiteral("/3/tv/5/season/1"), R"({"episodes":"none"})");
    EXPECT_TRUE(await(s.getTvSeason(5, 1, QStringLiteral("en-US"))).isEmpty());

    // The series search logs its failures, with the status and no address.
    tmdb.setFault(FakeTmdb::Fault::Unavailable, QStringLiteral("/3/search/tv"));
    EXPECT_FALSE(await(s.lookupTv(QStringLiteral("en-US"), QStringLiteral("Dark"), QStringLiteral("US"), 2017)));
    EXPECT_TRUE(logs.contains(QStringLiteral("[TMDB] tv search FAILED q=\"Dark\": status=503 type=bad status")));
    tmdb.server().close();
    EXPECT_FALSE(await(s.lookupTv(QStringLiteral("en-US"), QStringLiteral("Dark"), QStringLiteral("US"), 2017)));
    // No answer arrived this time, so the status is null and the type alone tells the cause.
    EXPECT_TRUE(logs.contains(QStringLiteral("[TMDB] tv search FAILED q=\"Dark\": status=null type=connection failed")));

    // Without this check a capture that recorded nothing would let the loop below pass with
    // nothing examined.
    ASSERT_FALSE(logs.lines().isEmpty());
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(kKey)) << line.toStdString();
}

TEST_F(TmdbServiceTest, NoRequestWithoutAKeyOrAQuery) {
    const TmdbService keyless = service(QString());
    EXPECT_FALSE(keyless.hasKey());
    EXPECT_TRUE(await(keyless.searchMulti("en-US", "Dune")).isEmpty());
    EXPECT_FALSE(await(keyless.lookupMovie("en-US", "Dune", "US", std::nullopt)));
    EXPECT_FALSE(await(keyless.lookupTv("en-US", "Dark", "US", std::nullopt)));
    EXPECT_TRUE(await(keyless.getTvSeason(1, 1, "en-US")).isEmpty());
    EXPECT_FALSE(await(keyless.lookupPerson("en-US", "Keanu")));
    const TmdbService s = service();
    // A query of spaces counts as none, although a query with other text is sent with its outer
    // spaces kept.
    EXPECT_TRUE(await(s.searchMulti("en-US", "   ")).isEmpty());
    EXPECT_FALSE(await(s.lookupMovie("en-US", " ", "US", std::nullopt)));
    EXPECT_FALSE(await(s.lookupPerson("en-US", "")));
    // The empty results above look just like those of a failed request, so this count is what
    // proves that nothing was sent.
    EXPECT_EQ(tmdb.requestCount(), 0);
}

TEST_F(TmdbServiceTest, LookupsSearchPickAndFetch) {
    test::LogCapture logs;
    const TmdbService s = service();
    // Both films carry the same title, so the choice between them falls to the year or, without
    // one, to the vote count.
    tmdb.setReply("/3/search/movie", results(R"({"id":10,"title":"Dune","release_date":"1984-12-14","vote_count":3000},
        {"id":11,"title":"Dune","release_date":"2021-09-15","vote_count":5000})"));
    // The delimiter j is needed because the text contains a closing bracket followed by a quote,
    // which would end a plain raw string early.
    tmdb.setReply("/3/movie/10", R"j({"title":"Dune (1984)"})j");
    tmdb.setReply("/3/movie/11", R"j({"title":"Dune (2021)"})j");
    // 1985 is one year from 1984 and 36 from 2021, so id 10 is fetched. The year picks the nearest
    // film and need not match exactly.
    EXPECT_EQ(await(s.lookupMovie("en-US", "dune", "US", 1985))->title, "Dune (1984)");
    EXPECT_EQ(await(s.lookupMovie("en-US", "dune", "US", std::nullopt))->id, 11);

    tmdb.setReply("/3/search/tv", results(R"({"id":70523,"name":"Dark","original_name":"Dark","first_air_date":"2017-12-01","popularity":55.5},
        {"id":1,"name":"Darker"},"junk")"));
    tmdb.setReply("/3/tv/70523", R"({"name":"Dark","original_name":"Dark","poster_path":"/d.jpg","overview":"Time.",
        "images":{"backdrops":[{},{}],"posters":[{}]},"videos":{"results":[]},"vote_average":8.4})");
    // Drops the requests of the movie lookups, so the trail below holds this lookup alone.
    tmdb.clearRequests();
    const std::optional<TmdbDetail> dark = await(s.lookupTv("de-DE", "Dark", "DE", std::nullopt));
    ASSERT_TRUE(dark);
    EXPECT_EQ(dark->id, 70523);
    // The detail request follows the search and keeps its language. The trail shows only the query
    // and the language, not the other parameters.
    EXPECT_EQ(tmdb.trail(), QStringList({"/3/search/tv?query=Dark&language=de-DE", "/3/tv/70523?language=de-DE"}));
    // The count covers the raw entries, "junk" included, although that one is no object and can't
    // be picked.
    EXPECT_TRUE(logs.contains("[TMDB] tv search q=\"Dark\" lang=de-DE results=3"));
    EXPECT_TRUE(logs.contains(
        "[TMDB]   - id=70523 name=\"Dark\" original=\"Dark\" first_air=2017-12-01 pop=55.5"));
    // Fields missing from a hit are logged as null, and for the original name the word stands
    // inside the quotes.
    EXPECT_TRUE(logs.contains("[TMDB]   - id=1 name=\"Darker\" original=\"null\" first_air=null pop=null"));
    EXPECT_TRUE(logs.contains("[TMDB] tv picked id=70523 for q=\"Dark\""));
    // The picture counts are those of the raw lists: the empty objects in images still give two
    // backdrops and one poster. The overview is logged only by its length, 5 for "Time.".
    EXPECT_TRUE(logs.contains("[TMDB] tv/70523 fetched lang=de-DE name=\"Dark\" original=\"Dark\" poster_path=/d.jpg "
                              "backdrop_path=null overview_len=5 backdrops=2 posters=1 videos=0 rating=8.4"));

    // A person: the first hit's id, then the person.
    tmdb.setReply("/3/search/person", results(R"({"id":"x"},{"id":6384})"));
    // The first hit is final: the usable id 6384 in second place is not tried.
    EXPECT_FALSE(await(s.lookupPerson("en-US", "Keanu"))) << "the first hit has no integer id";
    tmdb.setReply("/3/search/person", results(R"({"id":6384,"name":"Keanu Reeves"})"));
    tmdb.setReply("/3/person/6384", R"({"name":"Keanu Reeves","biography":"Actor."})");
    // The search reply holds no biography, so this text can only have come from the second
    // request.
    EXPECT_EQ(await(s.lookupPerson("en-US", "Keanu"))->biography, "Actor.");
}

TEST_F(TmdbServiceTest, SearchMultiStopsAtTheLimit) {
    QByteArray items;
    // The comma goes before every item but the first, which keeps the list valid JSON, and arg
    // fills both places marked %1 with the same number.
    for (int i = 0; i < 30; ++i)
        items += (i ? "," : "") + QStringLiteral(R"({"media_type":"movie","id":%1,"title":"T%1"})").arg(i).toUtf8();
    tmdb.setReply("/3/search/multi", results(items));
    const TmdbService s = service();
    // With 30 hits on offer, the default limit gives 8 and an explicit 20 replaces it.
    EXPECT_EQ(await(s.searchMulti("en-US", "T")).size(), 8);
    EXPECT_EQ(await(s.searchMulti("en-US", "T", 20)).size(), 20);
}

// Titles are compared trimmed and in any case. An exact match on any title key comes first, then a
// title that begins with the query or the reverse, then the first object. Among exact matches the
// nearest year decides, or without a year a score. The score cases fit votes plus a hundredth of
// popularity: 3000 + 900 beats 3500 + 0.1, and 10 + 1 ties with 11, where the earlier entry stays.
TEST(TmdbMatchingTest, PickBestMatch) {
    const QStringList movieKeys{"title", "original_title"};
    struct Case {
        const char *name;
        QByteArray results;
        QString query;
        // An undated first entry counts as year 9999, so for 2000 it is 7999 away and loses to
        // 1990, which is 10 away. A later entry without a readable year is passed over, so there
        // the undated first one stays.
        std::optional<int> year;
        // nullopt covers two endings: no object to pick from, and a picked object whose id is not
        // an integer.
        std::optional<qint64> expected;
    } cases[] = {
        {"year picks the 2021 one",
         R"([{"id":1,"title":" DUNE ","release_date":"1984-12-14","vote_count":3000},{"id":2,"title":"dune","release_date":"2021-09-15","vote_count":5000}])",
         " Dune ", 2021, 2},
        {"year picks the 1984 one",
         R"([{"id":1,"title":" DUNE ","release_date":"1984-12-14","vote_count":3000},{"id":2,"title":"dune","release_date":"2021-09-15","vote_count":5000}])",
         "Dune", 1985, 1},
        {"score without a year",
         R"([{"id":1,"title":"Dune","vote_count":3000,"popularity":90000},{"id":2,"title":"Dune","vote_count":3500,"popularity":10}])",
         "Dune", std::nullopt, 1},
        {"equal scores: the earlier",
         R"([{"id":1,"title":"Dune","vote_count":10,"popularity":100},{"id":2,"title":"Dune","vote_count":11}])",
         "Dune", std::nullopt, 1},
        {"no date counts as 9999 for the first",
         R"([{"id":1,"title":"Dune"},{"id":2,"title":"Dune","release_date":"1990"}])", "Dune", 2000, 2},
        {"later entries without a year are passed over",
         R"([{"id":1,"title":"Dune"},{"id":2,"title":"Dune","release_date":"20"}])", "Dune", 2000, 1},
        {"equal distance: the earlier",
         R"([{"id":1,"title":"Dune","release_date":"1999"},{"id":2,"title":"Dune","release_date":"2001"}])", "Dune",
         2000, 1},
        {"exact on the original title",
         R"([{"id":1,"title":"Dune Part Two"},{"id":2,"title":"Çöl Gezegeni","original_title":"Dune"}])", "dune",
         std::nullopt, 2},
        {"a title that begins with the query",
         R"([{"id":1,"title":"Arrival"},{"id":2,"title":"Dune Part Two"},{"id":3,"title":"Dune Messiah"}])", "Dune",
         std::nullopt, 2},
        {"a query that begins with the title",
         R"([{"id":1,"title":"Arrival"},{"id":2,"title":"Dune"}])", "Dune Extended Edition", std::nullopt, 2},
        {"otherwise the first object", R"(["junk",{"id":5,"title":"Arrival"},{"id":6,"title":"Sicario"}])", "Dune",
         std::nullopt, 5},
        {"an id that is not an integer", R"([{"id":"5","title":"Dune"}])", "Dune", std::nullopt, std::nullopt},
        {"no objects", R"([1,"a"])", "Dune", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        // Malformed JSON would parse to an empty array, so a slip in a case's text shows up as an
        // unexpected nullopt and not as a parse error.
        const QJsonArray list = QJsonDocument::fromJson(c.results).array();
        EXPECT_EQ(TmdbService::pickBestMatch(list, "release_date", c.query, movieKeys, c.year), c.expected) << c.name;
    }
    const QJsonArray textCounts =
        QJsonDocument::fromJson(R"([{"id":1,"title":"Dune","vote_count":"10"},{"id":2,"title":"Dune"}])").array();
    // Without a year the score is needed, so the vote count sent as text is read and throws
    // instead of counting as 0.
    EXPECT_THROW(TmdbService::pickBestMatch(textCounts, "release_date", "Dune", movieKeys, std::nullopt), TmdbFormatError);
    const QJsonArray series = QJsonDocument::fromJson(R"([{"id":1,"name":"Dark","first_air_date":"2017"},
        {"id":2,"name":"Dark","first_air_date":"2005"}])").array();
    // The caller names the date key and the title keys, so one matcher serves films and series.
    // For 2004, 2005 is one year away and 2017 is 13, so id 2 wins.
    EXPECT_EQ(TmdbService::pickBestMatch(series, "first_air_date", "dark", {"name", "original_name"}, 2004), 2);
}

TEST(TmdbMatchingTest, MergeLocaleFallbackFillsWhatIsMissing) {
    TmdbDetail local;
    local.id = 7;
    local.title = QStringLiteral("Yerel");
    // Spaces alone count as missing, so the English overview has to replace them.
    local.overview = QStringLiteral("   ");
    local.genres = QStringList{"Dram"};
    // A merge that took 0 for missing would put the English 7.0 here.
    local.voteAverage = 0.0;
    TmdbDetail english;
    english.id = 8;
    english.title = QStringLiteral("Local");
    english.originalTitle = QStringLiteral("Original");
    english.overview = QStringLiteral("English overview.");
    english.genres = QStringList{"Drama"};
    english.voteAverage = 7.0;
    english.trailers = {TmdbVideo{"abc", "Trailer", "Trailer", true, {}}};
    english.heroVideoKey = QStringLiteral("abc");
    english.reviews = {TmdbReview{"Ann", "Good.", std::nullopt, {}, {}}};
    english.certification = QStringLiteral("PG");
    english.imdbId = QStringLiteral("tt1");

    // The order of arguments matters: the first detail keeps its id and every value it has, and
    // the second only fills gaps.
    const TmdbDetail merged = TmdbService::mergeLocaleFallback(local, english);
    EXPECT_EQ(merged.id, 7);
    EXPECT_EQ(merged.title, "Yerel");
    EXPECT_EQ(merged.originalTitle, "Original");
    EXPECT_EQ(merged.overview, "English overview.");
    // Lists are taken whole and not joined: the local genre stays alone, without "Drama" beside
    // it.
    EXPECT_EQ(merged.genres, QStringList{"Dram"});
    EXPECT_EQ(merged.voteAverage, 0.0) << "a vote average of 0 is a value";
    ASSERT_EQ(merged.trailers.size(), 1);
    // The hero key names an entry of trailers. Both come from the English detail here, so the key
    // still finds its video in the merged list.
    EXPECT_EQ(merged.heroVideoKey, "abc");
    EXPECT_EQ(merged.reviews.size(), 1);
    EXPECT_EQ(merged.certification, "PG");
    EXPECT_EQ(merged.imdbId, "tt1");
    // Neither detail has a backdrop, so the field stays null.
    EXPECT_TRUE(merged.backdropUrl.isNull());
}

} // namespace
