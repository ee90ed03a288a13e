/*
 * Checks the providers that turn a library item's name into TMDB data, and what they remember
 * between requests. A lookup tries a manual match, then searches by cleaned title, and may
 * complete a thin Turkish detail from an English one. Most tests compare the exact list of
 * requests received by a local fake server, since wasted or missing requests are what they look
 * for. They call start() before touching a provider, release providers to imitate a closed page,
 * and call drainEvents() so that late work is counted.
 */
#include "features/tmdb/tmdb_providers.h"

#include "core/config/app_paths.h"
#include "core/platform/secret_store.h"
#include "features/library/library_providers.h"

#include "support/library_fixture.h"
#include "support/fake_tmdb.h"
#include "support/log_capture.h"
#include "tmdb_test_support.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

using namespace morvet;
using morvet::test::await;
using morvet::test::FakeTmdb;
using morvet::test::waitUntil;

namespace {

// Also the text that must not turn up in captured log lines, so it has to be distinctive.
const QString kKey = QStringLiteral("tmdb-k3y-777");

// Wraps comma-separated JSON objects in the envelope of a TMDB search reply.
QByteArray results(const QByteArray &items) { return "{\"results\":[" + items + "]}"; }

// A detail reply; a complete one has an overview, a gallery image, a
// trailer and a review.
QByteArray detailJson(const char *titleKey, const QString &title, bool complete, const QString &review = "EN") {
    // The key is "title" for movies and "name" for series, as TMDB names them. Genres are present
    // in both variants, so they play no part in telling a thin detail from a complete one.
    QJsonObject o{{QLatin1StringView(titleKey), title}, {"genres", QJsonArray{QJsonObject{{"name", "Drama"}}}}};
    if (complete) {
        o.insert("overview", title + " overview.");
        // The review tag is also used in the image path and the trailer key, so a test can tell
        // which reply a part came from.
        o.insert("images", QJsonObject{{"backdrops", QJsonArray{QJsonObject{{"file_path", "/" + review + ".jpg"}}}}});
        o.insert("videos", QJsonObject{{"results", QJsonArray{QJsonObject{
                                                       {"site", "YouTube"}, {"key", review + "-trailer"}, {"type", "Trailer"}}}}});
        o.insert("reviews", QJsonObject{{"results", QJsonArray{QJsonObject{{"id", "r"}, {"content", review + " review"}}}}});
    } else {
        // The wording differs from the complete reply's, so a test can see whose overview survived
        // a completion.
        o.insert("overview", title + " local overview.");
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The stream id decides the item: "5" becomes "s1|5", the id under which a manual match is saved.
// Tests that share a server use different stream ids to keep remembered results apart.
TmdbLookupArgs movie(const QString &streamId, const QString &title, std::optional<int> year = std::nullopt) {
    return TmdbLookupArgs{QStringLiteral("s1"), streamId, title, year, MediaKind::Movie, false};
}

// Adds to the library fixture a fake TMDB that accepts kKey, and helpers that await a provider's
// result. Nothing is configured until start() runs, because tests differ in language, key and
// address.
class TmdbProvidersTest : public morvet::test::LibraryTest {
protected:
    TmdbProvidersTest() : tmdb(kKey) {}

    // The settings and the key of this run; before any provider is used.
    void start(const QString &locale, const QString &key = kKey, const QString &apiBase = {}) {
        // A null apiBase means the fake server. A test passes an address of its own to see how the
        // settings treat it.
        QJsonObject settings{{"locale", locale},
                             {"tmdb_api_base", apiBase.isNull() ? tmdb.baseUrl() : apiBase},
                             {"tmdb_image_base", tmdb.baseUrl()}};
        writeFile(AppPaths::userSettingsFile(), QJsonDocument(settings).toJson());
        // With an empty key nothing is stored, which leaves the run without one.
        if (!key.isEmpty())
            await(secrets().write(QStringLiteral("tmdb_api_key"), key));
    }

    // Holds the provider only for the length of the call. Two calls for the same item therefore
    // act like two visits to a page, and a result that needs no second request must have been kept
    // elsewhere.
    std::optional<TmdbDetail> lookup(const TmdbLookupArgs &args) {
        TmdbDetailProviderPtr provider = tmdbDetailProvider(args);
        return await(provider->future());
    }

    // Works for any provider with a future(). The caller's temporary pointer lives to the end of
    // the full expression, so the provider stays alive while it is awaited.
    template <class P>
    static auto value(const std::shared_ptr<P> &provider) {
        return await(provider->future());
    }

    FakeTmdb tmdb;
};

// Runs each route through the lookup chain and compares the requests in order. The cases share one
// server and one run, so they use different stream ids and titles: a reply or a remembered result
// of one case must not answer another.
TEST_F(TmdbProvidersTest, ChainRequestSequences) {
    start(QStringLiteral("tr"));
    test::LogCapture logs;
    struct Case {
        const char *name;
        TmdbLookupArgs args;
        std::function<void()> arrange;
        QStringList trail;
        std::function<void(const std::optional<TmdbDetail> &)> check;
    } cases[] = {
        {"a thin Turkish detail is completed from English", movie("1", "Inception (2010)", 2010),
         [&] {
             // "(2010)" is cleaned away before the search. Replies are bound to a language here,
             // so a request in the wrong language would find nothing.
             tmdb.setReply("/3/search/movie",
                           results(R"({"id":27205,"title":"Başlangıç","original_title":"Inception","release_date":"2010-07-15"})"),
                           {{"query", "Inception"}, {"language", "tr-TR"}});
             // This reply lacks images, videos and reviews, which is what makes the chain ask for
             // the English detail next.
             tmdb.setReply("/3/movie/27205", detailJson("title", "Başlangıç", false), {{"language", "tr-TR"}});
             tmdb.setReply("/3/movie/27205", detailJson("title", "Inception", true), {{"language", "en-US"}});
         },
         {"/3/search/movie?query=Inception&language=tr-TR", "/3/movie/27205?language=tr-TR",
          "/3/movie/27205?language=en-US"},
         [](const std::optional<TmdbDetail> &d) {
             ASSERT_TRUE(d);
             EXPECT_EQ(d->title, "Başlangıç");
             // Texts the Turkish reply has are kept; only the missing parts, such as the review
             // and the gallery, are taken from English.
             EXPECT_EQ(d->overview, "Başlangıç local overview.");
             ASSERT_EQ(d->reviews.size(), 1);
             EXPECT_EQ(d->reviews[0].content, "EN review");
             EXPECT_EQ(d->gallery.size(), 1);
         }},
        {"a complete Turkish detail needs no English one", movie("2", "Yüzüklerin Efendisi"),
         [&] {
             tmdb.setReply("/3/search/movie", results(R"({"id":120,"title":"Yüzüklerin Efendisi"})"),
                           {{"query", "Yüzüklerin Efendisi"}, {"language", "tr-TR"}});
             // Bound to no language, so an unneeded English request would succeed too; only the
             // trail would reveal it.
             tmdb.setReply("/3/movie/120", detailJson("title", "Yüzüklerin Efendisi", true, "TR"));
         },
         {"/3/search/movie?query=Yüzüklerin Efendisi&language=tr-TR", "/3/movie/120?language=tr-TR"},
         [](const std::optional<TmdbDetail> &d) {
             ASSERT_TRUE(d);
             EXPECT_EQ(d->reviews[0].content, "TR review");
         }},
        {"the strict title after both searches of the cleaned one",
         TmdbLookupArgs{"s1", "3", "Dark.2017.S01", 2017, MediaKind::Series, false},
         [&] {
             // The usual cleaning turns "Dark.2017.S01" into "Dark S01", which finds nothing in
             // either language. The strict one also drops the season and leaves "Dark", found at
             // the first try in Turkish.
             tmdb.setReply("/3/search/tv", results(R"({"id":70523,"name":"Dark","first_air_date":"2017-12-01"})"),
                           {{"query", "Dark"}, {"language", "tr-TR"}});
             tmdb.setReply("/3/tv/70523", detailJson("name", "Dark", true));
         },
         {"/3/search/tv?query=Dark S01&language=tr-TR", "/3/search/tv?query=Dark S01&language=en-US",
          "/3/search/tv?query=Dark&language=tr-TR", "/3/tv/70523?language=tr-TR"},
         [&](const std::optional<TmdbDetail> &d) {
             ASSERT_TRUE(d);
             EXPECT_EQ(d->id, 70523);
             EXPECT_TRUE(logs.contains("[TMDB] fallback strict clean: \"Dark\" (from \"Dark.2017.S01\")"));
         }},
        {"the English search when the Turkish one finds nothing", movie("4", "Obscure Film"),
         [&] {
             // Only the English search has a reply. The detail is then fetched in en-US as well,
             // the language in which the title was found, and needs no completion.
             tmdb.setReply("/3/search/movie", results(R"({"id":42,"title":"Obscure Film"})"),
                           {{"query", "Obscure Film"}, {"language", "en-US"}});
             tmdb.setReply("/3/movie/42", detailJson("title", "Obscure Film", true));
         },
         {"/3/search/movie?query=Obscure Film&language=tr-TR", "/3/search/movie?query=Obscure Film&language=en-US",
          "/3/movie/42?language=en-US"},
         [](const std::optional<TmdbDetail> &d) { ASSERT_TRUE(d); }},
        {"a manual match whose fetch fails falls back to the title search", movie("5", "Lost Film"),
         [&] {
             // There is no reply for movie 999, so the fetch of the match fails. The lookup then
             // goes on as if there were no match and finds 43.
             await(tmdbOverridesProvider().save("s1|5", true, "s1", 999));
             tmdb.setReply("/3/search/movie", results(R"({"id":43,"title":"Lost Film"})"),
                           {{"query", "Lost Film"}, {"language", "tr-TR"}});
             tmdb.setReply("/3/movie/43", detailJson("title", "Lost Film", true));
         },
         {"/3/movie/999?language=tr-TR", "/3/search/movie?query=Lost Film&language=tr-TR",
          "/3/movie/43?language=tr-TR"},
         [](const std::optional<TmdbDetail> &d) {
             ASSERT_TRUE(d);
             EXPECT_EQ(d->id, 43);
         }},
        {"a manual match is fetched by its own kind and completed", movie("6", "Anything"),
         [&] {
             // Saved as a series although the lookup is for a movie: the stored kind chooses
             // /3/tv, and no search is sent.
             await(tmdbOverridesProvider().save("s1|6", false, "s1", 1399));
             tmdb.setReply("/3/tv/1399", detailJson("name", "Taht Oyunları", false), {{"language", "tr-TR"}});
             tmdb.setReply("/3/tv/1399", detailJson("name", "Game of Thrones", true), {{"language", "en-US"}});
         },
         {"/3/tv/1399?language=tr-TR", "/3/tv/1399?language=en-US"},
         [](const std::optional<TmdbDetail> &d) {
             ASSERT_TRUE(d);
             EXPECT_EQ(d->title, "Taht Oyunları");
             // The trailer comes from the English reply, which shows that a manual match is
             // completed in the same way as a search result.
             EXPECT_EQ(d->trailers.size(), 1);
         }},
        {"a name of noise alone", movie("7", "1080p WEB-DL"), [] {}, {},
         [](const std::optional<TmdbDetail> &d) { EXPECT_FALSE(d); }},
        {"nothing found anywhere", movie("8", "Nowhere"), [] {},
         {"/3/search/movie?query=Nowhere&language=tr-TR", "/3/search/movie?query=Nowhere&language=en-US"},
         [](const std::optional<TmdbDetail> &d) { EXPECT_FALSE(d); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Cleared after arrange(), so that the trail holds just the requests of the lookup itself.
        tmdb.clearRequests();
        const std::optional<TmdbDetail> detail = lookup(c.args);
        // A title that cleans to nothing expects an empty trail, and a title found nowhere ends
        // after one search per language.
        EXPECT_EQ(tmdb.trail(), c.trail);
        c.check(detail);
    }
    // Log lines may describe requests, but the key that goes with them must not appear in any line
    // of the whole run.
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(kKey)) << line.toStdString();
}

TEST_F(TmdbProvidersTest, OtherLanguagesUseEnglishWithoutCompletion) {
    start(QStringLiteral("it"));
    // The detail reply is thin, and for Turkish that would cause a second fetch. Here the trail
    // must end after one detail, as it was English from the start.
    tmdb.setReply("/3/search/movie", results(R"({"id":438631,"title":"Dune"})"));
    tmdb.setReply("/3/movie/438631", detailJson("title", "Dune", false));
    const std::optional<TmdbDetail> d = lookup(movie("1", "Dune"));
    ASSERT_TRUE(d);
    EXPECT_EQ(tmdb.trail(QStringList{"language"}),
              QStringList({"/3/search/movie?language=en-US", "/3/movie/438631?language=en-US"}));
    EXPECT_EQ(tmdb.requests().first().queryValue("region"), QString()) << "the region goes into no request";
}

TEST_F(TmdbProvidersTest, NoRequestForLiveOrAdultItemsOrWithoutAKey) {
    start(QStringLiteral("en"));
    // A search would succeed, so a count of 0 shows that the kind or the adult flag stopped the
    // lookup before any request.
    tmdb.setReply("/3/search/movie", results(R"({"id":1,"title":"Dune"})"));
    EXPECT_FALSE(lookup(TmdbLookupArgs{"s1", "1", "Dune", std::nullopt, MediaKind::Live, false}));
    EXPECT_FALSE(lookup(TmdbLookupArgs{"s1", "2", "Dune", std::nullopt, MediaKind::Movie, true}));
    EXPECT_EQ(tmdb.requestCount(), 0);

    // Removing the key gives a service without one: nothing more is asked.
    ASSERT_TRUE(await(tmdbServiceProvider().future())->hasKey());
    await(tmdbApiKeyProvider().clear());
    // The service is rebuilt some time after the key is cleared, so the test waits before it asks
    // again.
    ASSERT_TRUE(waitUntil([] { return !tmdbService()->hasKey(); }));
    EXPECT_FALSE(lookup(movie("3", "Dune")));
    EXPECT_TRUE(value(tmdbSeasonProvider({1399, 1})).isEmpty());
    // Four letters are long enough for a search, so the missing key is the reason for the empty
    // list.
    EXPECT_TRUE(value(tmdbQuerySearchProvider("Dune")).isEmpty());
    EXPECT_FALSE(value(tmdbPersonProvider("Keanu Reeves")));
    // Without a key the name comes back unchanged rather than empty, so a caller still has
    // something to show.
    EXPECT_EQ(value(latinizedNameProvider("Киану Ривз")), "Киану Ривз");
    EXPECT_EQ(tmdb.requestCount(), 0);
}

TEST_F(TmdbProvidersTest, FoundDetailsAndMissesAreKeptForTheRun) {
    start(QStringLiteral("en"));
    tmdb.setReply("/3/search/movie", results(R"({"id":1,"title":"Dune"})"), {{"query", "Dune"}});
    tmdb.setReply("/3/movie/1", detailJson("title", "Dune", false));
    const TmdbLookupArgs dune = movie("1", "Dune (2021)", 2021);
    {
        // The inner scope drops the provider at its end. What follows then tests the remembered
        // detail and not a provider that is still alive.
        TmdbDetailProviderPtr first = tmdbDetailProvider(dune);
        TmdbLookupArgs sameItem = dune;
        sameItem.title = QStringLiteral("DUNE 2021 1080p");
        sameItem.year = std::nullopt;
        EXPECT_EQ(tmdbDetailProvider(sameItem), first) << "keys differing in title and year share one lookup";
        ASSERT_TRUE(await(first->future()));
    }
    test::drainEvents();
    // One search and one detail. The second lookup of the same item leaves the count at 2.
    EXPECT_EQ(tmdb.requestCount(), 2);
    ASSERT_TRUE(lookup(dune));
    EXPECT_EQ(tmdb.requestCount(), 2) << "a later holder gets the found detail without a request";

    const TmdbLookupArgs nothing = movie("2", "Nothing Here");
    EXPECT_FALSE(lookup(nothing));
    test::drainEvents();
    // A miss costs one more request: in an English run there is no second language to try.
    EXPECT_EQ(tmdb.requestCount(), 3);
    EXPECT_FALSE(lookup(nothing));
    EXPECT_EQ(tmdb.requestCount(), 3) << "a miss is remembered";
}

// The series browser asks for many items at once, and one title stands in
// several sources and categories: a search that found nothing goes out once
// per language, while it runs and after. A new search of the search page
// still asks, and so does every lookup after a manual match.
TEST_F(TmdbProvidersTest, ARepeatedMissIsAskedOncePerLanguage) {
    start(QStringLiteral("tr"));
    // The delay keeps the first search unanswered while the other rows start, so the rows have to
    // share a running search and not just its stored result.
    tmdb.setSlowDelayMs(200);
    tmdb.setFault(FakeTmdb::Fault::Slow, "/3/search/tv");
    const QString title = QStringLiteral("EN: Horizon: The Bitter Winter");
    const QStringList once = {"/3/search/tv?query=EN: Horizon: The Bitter Winter&language=tr-TR",
                              "/3/search/tv?query=EN: Horizon: The Bitter Winter&language=en-US"};
    QList<TmdbDetailProviderPtr> rows;
    for (int i = 0; i < 8; ++i) {
        // Eight different items, "100" to "107", alternating between the sources "s0" and "s1".
        // They have only the title and kind in common, so the sharing must go by the search and
        // not by the item.
        rows.append(tmdbDetailProvider(TmdbLookupArgs{QStringLiteral("s%1").arg(i % 2), QString::number(100 + i), title,
                                                      std::nullopt, MediaKind::Series, false}));
        // Reading the state starts the lookup without waiting for it; awaiting here would run the
        // rows one after another.
        rows.last()->state();
    }
    for (const TmdbDetailProviderPtr &row : rows)
        EXPECT_FALSE(await(row->future()));
    // Releases all eight providers, so that the second visit below has to build new ones.
    rows.clear();
    test::drainEvents();
    EXPECT_EQ(tmdb.trail(), once);

    // Another visit of the browser.
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(lookup(TmdbLookupArgs{"s0", QString::number(100 + i), title, std::nullopt, MediaKind::Series, false}));
    EXPECT_EQ(tmdb.trail(), once);

    // The search page's own search goes out.
    tmdb.clearFaults();
    EXPECT_TRUE(value(tmdbQuerySearchProvider(title)).isEmpty());
    // Two requests from before plus the new one: the remembered misses of item lookups do not
    // answer a typed search.
    EXPECT_EQ(tmdb.trail().size(), 3);

    // A manual match (of any item) asks again.
    tmdb.clearRequests();
    // The match belongs to an unrelated item, yet the misses are forgotten for all, and both
    // languages are searched again.
    await(tmdbOverridesProvider().save("s1|other", true, "s1", 5));
    EXPECT_FALSE(lookup(TmdbLookupArgs{"s0", "100", title, std::nullopt, MediaKind::Series, false}));
    EXPECT_EQ(tmdb.trail(), once);
}

// A search that picks a title whose detail TMDB does not have (404): the
// detail is asked for once in the run, not on every visit; a manual match to
// it asks again.
TEST_F(TmdbProvidersTest, ARepeated404IsAskedOnce) {
    start(QStringLiteral("en"));
    tmdb.setReply("/3/search/tv", results(R"({"id":77,"name":"Gone Show"})"));
    tmdb.setFault(FakeTmdb::Fault::NotFound, "/3/tv/77");
    // Counts only the detail path, since the number of searches is checked separately through the
    // total.
    const auto detailRequests = [&] {
        int n = 0;
        for (const test::TestRequest &request : tmdb.requests())
            n += request.path == u"/3/tv/77" ? 1 : 0;
        return n;
    };
    for (int visit = 0; visit < 5; ++visit) {
        // The page, its header and the title persisting ask at once.
        const TmdbLookupArgs args{"s1", QString::number(visit % 2), "Gone Show", std::nullopt, MediaKind::Series, false};
        // Two holders of the same item ask before either is answered. Across the five visits the
        // stream id alternates between 0 and 1, so two items share the outcome.
        TmdbDetailProviderPtr page = tmdbDetailProvider(args);
        TmdbDetailProviderPtr hero = tmdbDetailProvider(args);
        EXPECT_FALSE(await(page->future()));
        EXPECT_FALSE(await(hero->future()));
        page.reset();
        hero.reset();
        test::drainEvents();
    }
    EXPECT_EQ(detailRequests(), 1);
    // One search and one failed detail for all ten awaited results.
    EXPECT_EQ(tmdb.requestCount(), 2) << tmdb.trail().join(", ").toStdString();

    // A series has "series:" before its stream id in the item id, unlike a movie. With any other
    // id the match would not apply to the lookup below.
    await(tmdbOverridesProvider().save("s1|series:0", false, "s1", 77));
    EXPECT_FALSE(lookup(TmdbLookupArgs{"s1", "0", "Gone Show", std::nullopt, MediaKind::Series, false}));
    // One from before, then two more: the match asks for 77 and gets a 404, the fallback search
    // picks 77 again, and that is fetched once more.
    EXPECT_EQ(detailRequests(), 3) << "the match, then the search's pick: " << tmdb.trail().join(", ").toStdString();
}

TEST_F(TmdbProvidersTest, IdenticalLookupsInFlightShareOneChain) {
    start(QStringLiteral("en"));
    tmdb.setReply("/3/search/movie", results(R"({"id":1,"title":"Dune"})"));
    tmdb.setReply("/3/movie/1", detailJson("title", "Dune", true));
    // Leaves 300 ms in which the first holder can go and a second one arrive before the search is
    // answered.
    tmdb.setSlowDelayMs(300);
    tmdb.setFault(FakeTmdb::Fault::Slow, "/3/search/movie");
    TmdbDetailProviderPtr first = tmdbDetailProvider(movie("1", "Dune"));
    first->state();
    // Waits until the search has reached the server; dropping the provider any earlier might test
    // a lookup that never began.
    ASSERT_TRUE(waitUntil([&] { return tmdb.requestCount() == 1; }));
    first.reset(); // the screen went away while the search ran
    TmdbDetailProviderPtr second = tmdbDetailProvider(movie("1", "Dune"));
    ASSERT_TRUE(await(second->future()));
    test::drainEvents();
    // One search and one detail: the chain outlived its first holder, and the second joined it
    // instead of starting again.
    EXPECT_EQ(tmdb.trail(QStringList()), QStringList({"/3/search/movie", "/3/movie/1"}));
}

TEST_F(TmdbProvidersTest, EveryLookupThatJoinsAChainInFlightGetsTheWholeDetail) {
    start(QStringLiteral("en"));
    tmdb.setReply("/3/search/movie", results(R"({"id":1,"title":"Dune"})"));
    tmdb.setReply("/3/movie/1", detailJson("title", "Dune", true));
    tmdb.setSlowDelayMs(300);
    tmdb.setFault(FakeTmdb::Fault::Slow, "/3/search/movie");
    TmdbDetailProviderPtr detail = tmdbDetailProvider(movie("1", "Dune"));
    detail->state();
    ASSERT_TRUE(waitUntil([&] { return tmdb.requestCount() == 1; }));
    // Two more builds join the running chain; the last one is shown.
    detail->invalidate();
    detail->invalidate();
    const std::optional<TmdbDetail> shown = await(detail->future());
    ASSERT_TRUE(shown);
    // Several fields are checked because a result handed over by move to the first waiter would
    // leave empty texts and lists for the later ones.
    EXPECT_EQ(shown->title, "Dune");
    EXPECT_EQ(shown->overview, "Dune overview.");
    EXPECT_EQ(shown->genres, QStringList({"Drama"}));
    EXPECT_EQ(shown->reviews.size(), 1);
    test::drainEvents();
    EXPECT_EQ(tmdb.trail(QStringList()), QStringList({"/3/search/movie", "/3/movie/1"}));
}

TEST_F(TmdbProvidersTest, ManualMatchesAndInvalidationRebuildEveryKey) {
    start(QStringLiteral("en"));
    tmdb.setReply("/3/search/movie", results(R"({"id":1,"title":"Dune"})"));
    tmdb.setReply("/3/movie/1", detailJson("title", "Dune (1984)", true));
    tmdb.setReply("/3/movie/2", detailJson("title", "Dune (2021)", true));
    const TmdbLookupArgs dune = movie("1", "Dune");
    TmdbDetailProviderPtr detail = tmdbDetailProvider(dune);
    ASSERT_EQ(await(detail->future())->id, 1);
    // Two layers are tested: there may be no value yet, and a value may itself be an empty
    // optional when nothing was found.
    const auto shows = [&](qint64 id) {
        return waitUntil([&] {
            const auto *d = detail->state().valueOrNull();
            return detail->state().hasData() && d && *d && (*d)->id == id;
        });
    };

    tmdb.clearRequests();
    // The test does not ask for the detail again. The provider it holds must notice the saved
    // match and rebuild by itself.
    await(tmdbOverridesProvider().save(dune.itemId(), true, "s1", 2));
    ASSERT_TRUE(shows(2));
    EXPECT_EQ(tmdb.trail(QStringList()), QStringList({"/3/movie/2"})) << "the match is fetched instead of searching";

    tmdb.clearRequests();
    await(tmdbOverridesProvider().remove(dune.itemId(), "s1"));
    ASSERT_TRUE(shows(1));
    // Both requests go out again, so the detail found before the match is not reused once the
    // match is removed.
    EXPECT_EQ(tmdb.trail(QStringList()), QStringList({"/3/search/movie", "/3/movie/1"}));

    tmdb.clearRequests();
    invalidateTmdbDetails();
    // The id is 1 before and after, so waiting for the value alone could succeed at once. The
    // count shows that the rebuild really asked again.
    ASSERT_TRUE(waitUntil([&] { return detail->state().hasData() && tmdb.requestCount() == 2; }));
    EXPECT_EQ(tmdb.requestCount(), 2) << "found details are forgotten";
}

TEST_F(TmdbProvidersTest, SideLookups) {
    start(QStringLiteral("tr"));
    tmdb.setReply("/3/tv/1399/season/1",
                  R"({"episodes":[{"episode_number":1,"name":"Kış Geliyor"},{"episode_number":2,"name":"Kral Yolu"}]})",
                  {{"language", "tr-TR"}});
    const TmdbSeasonEpisodes episodes = value(tmdbSeasonProvider({1399, 1}));
    ASSERT_EQ(episodes.size(), 2);
    // The result is keyed by episode number, not by position: 1 gives the first entry of the
    // reply, where a list index would give the second.
    EXPECT_EQ(episodes[1].name, "Kış Geliyor");

    QByteArray hits;
    // Ten hits are offered, more than the eight that the search keeps.
    for (int i = 0; i < 10; ++i)
        hits += (i ? "," : "") + QStringLiteral(R"({"media_type":"tv","id":%1,"name":"abc %1"})").arg(i).toUtf8();
    tmdb.setReply("/3/search/multi", results(hits));
    tmdb.clearRequests();
    // Trimmed to two characters, which is too short to be sent. " abc " below has three after
    // trimming and goes out without its spaces.
    EXPECT_TRUE(value(tmdbQuerySearchProvider("ab ")).isEmpty());
    EXPECT_EQ(tmdb.requestCount(), 0);
    EXPECT_EQ(value(tmdbQuerySearchProvider(" abc ")).size(), 8);
    EXPECT_EQ(tmdb.trail(), QStringList({"/3/search/multi?query=abc&language=tr-TR"}));

    // A person without a Turkish biography takes the English one.
    tmdb.setReply("/3/search/person", results(R"({"id":5})"), {{"query", "Kıvanç Tatlıtuğ"}});
    tmdb.setReply("/3/person/5",
                  R"({"name":"Kıvanç Tatlıtuğ","biography":"","birthday":"1983-10-27",
                      "combined_credits":{"cast":[{"id":9,"media_type":"tv","name":"Aşk-ı Memnu","popularity":3}]}})",
                  {{"language", "tr-TR"}});
    tmdb.setReply("/3/person/5",
                  R"({"name":"Kivanc Tatlitug","biography":"Turkish actor.","place_of_birth":"Adana",
                      "combined_credits":{"cast":[]}})",
                  {{"language", "en-US"}});
    const std::optional<TmdbPerson> person = value(tmdbPersonProvider("Kıvanç Tatlıtuğ"));
    ASSERT_TRUE(person);
    // The two replies are merged field by field. Name, birthday and credits stay Turkish, although
    // the English reply has a name too; the empty biography and the missing birthplace are filled
    // from English.
    EXPECT_EQ(person->name, "Kıvanç Tatlıtuğ");
    EXPECT_EQ(person->biography, "Turkish actor.");
    EXPECT_EQ(person->birthday, "1983-10-27");
    EXPECT_EQ(person->placeOfBirth, "Adana");
    ASSERT_EQ(person->credits.size(), 1);
    EXPECT_EQ(person->credits[0].title, "Aşk-ı Memnu");

    // Latin names: as they are; a Cyrillic one through TMDB's other names.
    tmdb.clearRequests();
    // The curly apostrophe and the dashes count as Latin, so the name is returned as it is and no
    // request is made.
    EXPECT_EQ(value(latinizedNameProvider("Jean–Luc O’Neil — Jr")), "Jean–Luc O’Neil — Jr");
    EXPECT_EQ(tmdb.requestCount(), 0);
    // The reply exists for English only, so the Turkish search misses first. Of the names in the
    // detail, the first Latin one wins: the main name and the first alias are skipped, and "Keanu
    // Reeves" is taken before "K. Reeves".
    tmdb.setReply("/3/search/person", results(R"({"id":6384})"), {{"query", "Киану Ривз"}, {"language", "en-US"}});
    tmdb.setReply("/3/person/6384", R"({"name":"Киану Ривз","also_known_as":["Киану","Keanu Reeves","K. Reeves"]})");
    EXPECT_EQ(value(latinizedNameProvider("Киану Ривз")), "Keanu Reeves");
    EXPECT_EQ(tmdb.trail(), QStringList({"/3/search/person?query=Киану Ривз&language=tr-TR",
                                         "/3/search/person?query=Киану Ривз&language=en-US",
                                         "/3/person/6384?language=en-US"}));
    test::drainEvents();
    EXPECT_EQ(value(latinizedNameProvider("Киану Ривз")), "Keanu Reeves");
    EXPECT_EQ(tmdb.requestCount(), 3) << "a Latin name found through TMDB is kept";

    // This search is answered in Turkish already, so an attempt costs two requests, search and
    // detail. None of the names is Latin, the given one comes back, and two attempts make four
    // requests.
    tmdb.setReply("/3/search/person", results(R"({"id":7})"), {{"query", "Ли Мин Хо"}});
    tmdb.setReply("/3/person/7", R"({"name":"이민호","also_known_as":["Ли Мин Хо","李敏镐"]})");
    tmdb.clearRequests();
    EXPECT_EQ(value(latinizedNameProvider("Ли Мин Хо")), "Ли Мин Хо");
    test::drainEvents();
    EXPECT_EQ(value(latinizedNameProvider("Ли Мин Хо")), "Ли Мин Хо");
    EXPECT_EQ(tmdb.requestCount(), 4) << "a name left as it was is asked again";
}

TEST_F(TmdbProvidersTest, TheServiceFollowsTheKeyAndTheSettingsBases) {
    start(QStringLiteral("en"));
    // Awaited first, so that the plain tmdbService() below has a finished service to return, and
    // it must be the same object.
    TmdbServicePtr first = await(tmdbServiceProvider().future());
    EXPECT_EQ(first->apiKey(), kKey);
    EXPECT_EQ(first->endpoints().apiBase, tmdb.baseUrl());
    EXPECT_EQ(first->endpoints().imageBase, tmdb.baseUrl());
    EXPECT_EQ(tmdbService(), first);
    // Surrounding spaces are removed before the key is used, as the comparison with "other-key"
    // shows.
    await(tmdbApiKeyProvider().setKey(QStringLiteral("  other-key ")));
    ASSERT_TRUE(waitUntil([] { return tmdbService()->apiKey() == "other-key"; }));
    // The service now carries a key the fake would not accept, but verifyKey() tests the key it is
    // given.
    EXPECT_EQ(await(tmdbService()->verifyKey(kKey)), TmdbVerifyResult::Ok);
}

TEST_F(TmdbProvidersTest, ABaseThatIsNeitherHttpsNorLoopbackIsIgnored) {
    test::LogCapture logs;
    // The address is plain http on a host other than 127.0.0.1. The default is used in its place
    // and the log names the setting, so the run goes on.
    start(QStringLiteral("en"), kKey, QStringLiteral("http://example.com:8080"));
    EXPECT_EQ(await(tmdbServiceProvider().future())->endpoints().apiBase, TmdbEndpoints::kDefaultApiBase);
    EXPECT_TRUE(logs.contains("[TMDB] ignored tmdb_api_base \"http://example.com:8080\": only https, or http on 127.0.0.1"));
}

TEST(TmdbEndpointsTest, AcceptedBases) {
    struct Case {
        const char *address;
        bool accepted;
    } cases[] = {
        {"https://api.themoviedb.org", true}, {"https://tmdb.example.org:8443/proxy", true},
        {"http://127.0.0.1:8123", true},      {"http://127.0.0.1", true},
        {"http://localhost:8123", false},     {"http://example.com", false},
        {"ftp://127.0.0.1", false},           {"file:///tmp/tmdb", false},
        {"https://", false},                  {"https://host/?a=1", false},
        {"not an address", false},            {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TmdbEndpoints::isAcceptedBase(QString::fromLatin1(c.address)), c.accepted) << c.address;
    // The trailing slash is dropped and "/3" is put between base and path, which gives
    // "/tmdb/3/movie/1" without a double slash. The image base was not set and keeps its default.
    const TmdbEndpoints set = TmdbEndpoints::fromSettings("https://proxy.example/tmdb/", QString());
    EXPECT_EQ(set.apiUrl("/movie/1").toString(), "https://proxy.example/tmdb/3/movie/1");
    EXPECT_EQ(set.imageUrl("w500", "/p.jpg"), "https://image.tmdb.org/t/p/w500/p.jpg");
}

} // namespace
