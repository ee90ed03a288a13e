/*
 * Pins how TmdbReader turns raw TMDB JSON into details, search hits, seasons and people, with no
 * network involved. Two tests read whole fixture replies from FakeTmdb; the others build small
 * replies inline, each aimed at a rule such as a limit, a fallback order or a type check. Two
 * outcomes run through them: a missing or blank value leaves a null or empty field, while a wrong
 * type in certain places throws TmdbFormatError for the whole reply. The tests share no state
 * beyond a constant and two small helpers, so they can run in any order.
 */
#include "features/tmdb/tmdb_reader.h"

#include "support/fake_tmdb.h"
#include "tmdb_test_support.h"

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::FakeTmdb;
using morvet::test::jsonObject;

namespace {

// Expected picture addresses are this prefix, a size and the path from the reply, which brings its
// own slash: "w500" + "/poster.jpg".
const QString kImg = QStringLiteral("https://image.tmdb.org/t/p/");

// Reads an inline movie reply under the fixed id 7. The id comes from the caller and not from the
// JSON, so the replies below can leave it out.
TmdbDetail readMovie(const QByteArray &json, const QString &language = QStringLiteral("en-US"),
                     const QString &region = QStringLiteral("TR")) {
    return TmdbReader().movieDetail(jsonObject(json), 7, language, region);
}

// Reduces videos to their keys in list order, so one comparison checks both which videos were kept
// and how they were ranked.
QStringList keys(const QList<TmdbVideo> &videos) {
    QStringList out;
    for (const TmdbVideo &v : videos)
        out << v.key;
    return out;
}

TEST(TmdbReaderTest, AMovieDetailWithEveryBlock) {
    const TmdbDetail d = TmdbReader().movieDetail(jsonObject(FakeTmdb::fixture(QStringLiteral("movie_full.json"))),
                                                  27205, QStringLiteral("en-US"), QStringLiteral("TR"));
    EXPECT_EQ(d.id, 27205);
    EXPECT_EQ(d.title, "Inception");
    EXPECT_EQ(d.overview, "Cobb steals secrets from the subconscious.");
    EXPECT_EQ(d.genres, QStringList({"Action", "Science Fiction"}));
    EXPECT_EQ(d.certification, "PG-13") << "no TR entry; the US entry's first non-blank one, trimmed";
    EXPECT_EQ(d.voteAverage, 8.4);
    EXPECT_EQ(d.backdropUrl, kImg + "w1280/backdrop.jpg");
    EXPECT_EQ(d.posterUrl, kImg + "w500/poster.jpg");
    EXPECT_EQ(d.releaseDate, "2010-07-15");
    EXPECT_EQ(d.cast.size(), 10);
    EXPECT_EQ(d.cast.first(), "Leonardo DiCaprio");
    EXPECT_EQ(d.cast.last(), "Pete Postlethwaite") << "empty names dropped before the first 10 are taken";
    EXPECT_EQ(d.directors, QStringList({"Christopher Nolan"}));
    // Gallery backdrops are asked for at w780, while the single backdrop above uses w1280, so the
    // same picture has a different address in each field.
    EXPECT_EQ(d.gallery, QStringList({kImg + "w780/b3.jpg", kImg + "w780/b1.jpg", kImg + "w780/b2.jpg"}));
    // The hero video follows a rule of its own and is not the head of this list: the teaser stands
    // third here and still becomes heroVideoKey.
    EXPECT_EQ(keys(d.trailers), QStringList({"trai0000002", "trai0000001", "teas0000001", "feat0000001"}));
    EXPECT_EQ(d.trailers[2].name, "teaser") << "a blank name takes the type";
    EXPECT_EQ(d.trailers[2].thumbnailUrl(), "https://img.youtube.com/vi/teas0000001/hqdefault.jpg");
    EXPECT_EQ(d.heroVideoKey, "teas0000001");
    EXPECT_EQ(d.countries, "United States, Neverland");
    EXPECT_EQ(d.keywords, QStringList({"dream", "heist"}));
    // ASSERT instead of EXPECT, because the lines below index the list and must not run on a
    // shorter one.
    ASSERT_EQ(d.recommendations.size(), 2);
    EXPECT_EQ(d.recommendations[0].title, "The Dark Knight");
    EXPECT_TRUE(d.recommendations[0].isMovie);
    EXPECT_EQ(d.recommendations[0].year, 2008);
    EXPECT_EQ(d.recommendations[0].voteAverage, 8.5);
    EXPECT_EQ(d.recommendations[0].posterUrl, kImg + "w342/dk.jpg");
    EXPECT_FALSE(d.recommendations[1].isMovie);
    EXPECT_EQ(d.recommendations[1].title, "Game of Thrones");
    ASSERT_EQ(d.reviews.size(), 2);
    EXPECT_EQ(d.reviews[0].author, "Anonymous");
    EXPECT_EQ(d.reviews[0].content, "A dream of a film.");
    EXPECT_EQ(d.reviews[0].rating, 9.0);
    // The two reviews show both outcomes for an avatar: a complete address on another host here,
    // and the TMDB prefix with size w185 for the second.
    EXPECT_EQ(d.reviews[0].avatarUrl, "https://secure.gravatar.com/avatar/x.jpg");
    EXPECT_EQ(d.reviews[0].createdAt, "2016-01-01T10:00:00.000Z");
    EXPECT_EQ(d.reviews[1].author, "Kim");
    EXPECT_EQ(d.reviews[1].avatarUrl, kImg + "w185/kim.jpg");
    // A missing rating is nullopt and not 0, so it can't be mistaken for a very low score.
    EXPECT_EQ(d.reviews[1].rating, std::nullopt);
    // isNull is stricter than isEmpty: an empty but non-null string would fail here, so absent
    // text has to stay a null QString.
    EXPECT_TRUE(d.reviews[1].createdAt.isNull());
    EXPECT_EQ(d.imdbId, "tt1375666");
}

TEST(TmdbReaderTest, ASeriesDetailReadsItsOwnKeys) {
    // A series has its own entry point because TMDB names its fields differently: name and
    // first_air_date take the place of title and release_date, and certificates are flat ratings
    // instead of nested release dates.
    const TmdbDetail d = TmdbReader().tvDetail(jsonObject(FakeTmdb::fixture(QStringLiteral("tv_full.json"))), 1399,
                                               QStringLiteral("tr-TR"), QStringLiteral("TR"));
    EXPECT_EQ(d.title, "Game of Thrones");
    EXPECT_EQ(d.releaseDate, "2011-04-17");
    EXPECT_EQ(d.certification, "TV-MA");
    EXPECT_EQ(d.countries, "ABD, XQ") << "Turkish names; an unknown code stands for itself";
    EXPECT_EQ(d.gallery, QStringList({kImg + "w500/gp2.jpg", kImg + "w500/gp1.jpg"})) << "posters without backdrops";
    EXPECT_EQ(d.keywords, QStringList({"dragon"}));
    ASSERT_EQ(d.recommendations.size(), 1);
    EXPECT_FALSE(d.recommendations[0].isMovie) << "without media_type, of the detail's kind";
    EXPECT_EQ(d.heroVideoKey, "gotclip0001") << "no teaser or trailer: the first video";
    EXPECT_TRUE(d.imdbId.isNull());
    EXPECT_TRUE(d.reviews.isEmpty());
}

TEST(TmdbReaderTest, ListsAreCutToTheirLimits) {
    // Each list is built longer than its limit: 25 backdrops for 20, 40 keywords for 30, 15
    // reviews for 10 and 26 recommendations for 20.
    QJsonArray backdrops, keywords, reviews, recommendations;
    for (int i = 0; i < 40; ++i) {
        // The vote equals the index, so the best backdrop is added last. A reader that cut the
        // list before sorting it would lose b24 and put b19 first.
        if (i < 25)
            backdrops.append(QJsonObject{{"file_path", QStringLiteral("/b%1.jpg").arg(i)}, {"vote_average", i}});
        keywords.append(QJsonObject{{"name", QStringLiteral("k%1").arg(i)}});
        if (i < 15)
            reviews.append(QJsonObject{{"id", QStringLiteral("r%1").arg(i)}, {"content", "ok"}});
        if (i < 26)
            recommendations.append(QJsonObject{{"id", i}, {"title", QStringLiteral("t%1").arg(i)}});
    }
    const QJsonObject reply{{"images", QJsonObject{{"backdrops", backdrops}}},
                            {"keywords", QJsonObject{{"keywords", keywords}}},
                            {"reviews", QJsonObject{{"results", reviews}}},
                            {"recommendations", QJsonObject{{"results", recommendations}}}};
    const TmdbDetail d = TmdbReader().movieDetail(reply, 1, QStringLiteral("en-US"), QStringLiteral("US"));
    EXPECT_EQ(d.gallery.size(), 20);
    EXPECT_EQ(d.gallery.first(), kImg + "w780/b24.jpg") << "highest vote first";
    EXPECT_EQ(d.keywords.size(), 30);
    EXPECT_EQ(d.reviews.size(), 10);
    EXPECT_EQ(d.recommendations.size(), 20);
}

// Preference beats reply order: in the second case GB stands before US, yet US gives "R" once the
// TR entries prove blank. In the third an empty TR entry doesn't end the search, as the "tr" entry
// after it supplies "18+". A certificate for DE alone is not used for TR.
TEST(TmdbReaderTest, CertificationTriesTheRegionThenUsThenGb) {
    struct Case {
        const char *movieBlock;
        const char *region;
        QString expected;
    } cases[] = {
        {R"({"results":[{"iso_3166_1":"DE","release_dates":[{"certification":"12"}]}]})", "TR", QString()},
        {R"({"results":[{"iso_3166_1":"TR","release_dates":[{"certification":""},{"certification":" "}]},
                        {"iso_3166_1":"GB","release_dates":[{"certification":"15"}]},
                        {"iso_3166_1":"US","release_dates":[{"certification":"R"}]}]})",
         "TR", QStringLiteral("R")},
        {R"({"results":[{"iso_3166_1":"TR","release_dates":[]},{"iso_3166_1":"tr","release_dates":[{"certification":"18+"}]}]})",
         "tr", QStringLiteral("18+")},
        {R"({"results":[{"iso_3166_1":"GB","release_dates":[{"certification":"15"}]}]})", "TR", QStringLiteral("15")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TmdbReader::movieCert(jsonObject(c.movieBlock), QString::fromLatin1(c.region)), c.expected)
            << c.movieBlock;
    }
    // Series ratings sit directly on the country entry. The TR one is blank and there is no US
    // one, so GB's "15" is taken.
    const QJsonObject series = jsonObject(R"({"results":[{"iso_3166_1":"TR","rating":" "},{"iso_3166_1":"GB","rating":"15"}]})");
    EXPECT_EQ(TmdbReader::tvCert(series, QStringLiteral("TR")), "15");
}

TEST(TmdbReaderTest, TrailersRankByTypeInAnyCaseAndTheHeroIsTheTeaser) {
    const TmdbReader reader;
    // Official trailer d leads. Then c and g, whose flags are false and the text "true", keep
    // their reply order as unofficial trailers. Teaser b follows, and clip f passes featurette a
    // although a came first in the reply.
    const QList<TmdbVideo> ranked = reader.trailers(jsonObject(R"({"results":[
        {"site":"YouTube","key":"a","type":"Featurette"},
        {"site":"YouTube","key":"b","type":"TEASER"},
        {"site":"YouTube","key":"c","type":"trailer","official":false},
        {"site":"YouTube","key":"d","type":"Trailer","official":true},
        {"site":"YouTube","key":"e","type":"Behind the Scenes"},
        {"site":"YouTube","key":"f","type":"Clip"},
        {"site":"YouTube","key":"g","type":"trailer","official":"true"}]})"));
    EXPECT_EQ(keys(ranked), QStringList({"d", "c", "g", "b", "f", "a", "e"}))
        << "stable within a rank; only the JSON value true is official";
    EXPECT_EQ(TmdbReader::pickHeroVideo(ranked), "b");

    // These lists go to pickHeroVideo unranked, so it has to weigh type and official flag itself.
    // An official trailer at index 1 beats an unofficial one at 0, a trailer beats a clip ahead of
    // it, and with neither teaser nor trailer the first video wins.
    struct Case {
        QStringList types;
        QList<bool> official;
        QString hero;
    } cases[] = {
        {{"Trailer", "Trailer"}, {false, true}, "k1"},
        {{"Clip", "Trailer"}, {false, false}, "k1"},
        {{"Clip", "Featurette"}, {false, false}, "k0"},
        {{}, {}, QString()},
    };
    for (const Case &c : cases) {
        QList<TmdbVideo> videos;
        // The key is the position in the list, so "k1" means the second video. Both lists are
        // indexed by i and must have the same length in each case.
        for (int i = 0; i < c.types.size(); ++i)
            videos.append(TmdbVideo{QStringLiteral("k%1").arg(i), {}, c.types[i], c.official[i], {}});
        EXPECT_EQ(TmdbReader::pickHeroVideo(videos), c.hero) << c.types.join(',').toStdString();
    }
}

// Depth alone doesn't decide: images as a string passes while images.backdrops as an object
// throws, but keywords.keywords as a string is tolerated. At the top level genres and credits may
// be null, yet any other wrong type tried here throws.
TEST(TmdbReaderTest, BadReplyShapes) {
    // Blocks of a wrong type that count as missing, and mismatches that make
    // the whole reply unreadable.
    struct Case {
        const char *reply;
        bool readable;
    } cases[] = {
        {R"({"images":"none","videos":[],"release_dates":"x","keywords":{"keywords":"x"},"recommendations":1,
             "reviews":null,"external_ids":[],"production_countries":{}})",
         true},
        {R"({"genres":null,"credits":null,"vote_average":null,"title":null})", true},
        {R"({"genres":"Action"})", false},
        {R"({"credits":[]})", false},
        {R"({"credits":{"cast":{}}})", false},
        {R"({"credits":{"crew":"x"}})", false},
        {R"({"images":{"backdrops":{}}})", false},
        {R"({"images":{"posters":"x"}})", false},
        {R"({"images":{"backdrops":[{"file_path":"/a.jpg","vote_average":"5"}]}})", false},
        {R"({"videos":{"results":{}}})", false},
        {R"({"release_dates":{"results":[{"iso_3166_1":"US","release_dates":{}}]}})", false},
        {R"({"reviews":{"results":[{"id":"1","content":"x","author_details":{"rating":"great"}}]}})", false},
        {R"({"vote_average":"high"})", false},
        {R"({"vote_average":true})", false},
    };
    // EXPECT_THROW also fails on an exception of another type, so the error type is part of what
    // is checked.
    for (const Case &c : cases) {
        if (c.readable)
            EXPECT_NO_THROW(readMovie(c.reply)) << c.reply;
        else
            EXPECT_THROW(readMovie(c.reply), TmdbFormatError) << c.reply;
    }
}

TEST(TmdbReaderTest, TextFieldsTakeAnyValueAndBlankIsNone) {
    // The number 42 becomes text and the text "7.5" becomes a number, whereas "high" or true as a
    // vote average makes the reply unreadable in the test above.
    const TmdbDetail d = readMovie(R"({"title":42,"original_title":"  ","overview":"","vote_average":"7.5",
        "release_date":"  2001  ","poster_path":"","external_ids":{"imdb_id":"   "}})");
    EXPECT_EQ(d.title, "42");
    EXPECT_TRUE(d.originalTitle.isNull());
    EXPECT_TRUE(d.overview.isNull());
    EXPECT_EQ(d.voteAverage, 7.5);
    EXPECT_EQ(d.releaseDate, "  2001  ") << "kept unchanged";
    EXPECT_TRUE(d.posterUrl.isNull());
    EXPECT_TRUE(d.imdbId.isNull());
    EXPECT_TRUE(d.genres.isEmpty());
}

TEST(TmdbReaderTest, SearchHitsSeasonsAndPeople) {
    const TmdbReader reader;
    // Five results leave three hits: the person is dropped, and so is id 3, which has no title of
    // either kind.
    const QJsonObject search = jsonObject(R"({"results":[
        {"media_type":"person","name":"Somebody"},
        {"media_type":"movie","id":1,"title":"A","release_date":"1999-01-01","vote_average":"6.5","poster_path":"/a.jpg"},
        {"media_type":"tv","id":"2","name":"","original_name":"B","first_air_date":"20"},
        {"media_type":"movie","id":3},
        {"media_type":"tv","id":4,"name":"C"}]})");
    const QList<TmdbSearchHit> hits = reader.searchHits(search, 8);
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(hits[0].id, 1);
    EXPECT_EQ(hits[0].year, 1999);
    EXPECT_EQ(hits[0].voteAverage, 6.5);
    EXPECT_EQ(hits[0].posterUrl, kImg + "w342/a.jpg");
    // An id sent as text is not converted, yet the hit stays in the list, so code using a hit has
    // to check its id first.
    EXPECT_EQ(hits[1].id, std::nullopt);
    EXPECT_EQ(hits[1].originalTitle, "B");
    EXPECT_FALSE(hits[1].isMovie);
    // "20" is too short to hold a four-digit year, so there is no year at all.
    EXPECT_EQ(hits[1].year, std::nullopt);
    // The limit counts hits and not raw results. Cutting the results to two first would leave one
    // hit, since the first result is a person.
    EXPECT_EQ(reader.searchHits(search, 2).size(), 2);
    EXPECT_THROW(reader.searchHits(jsonObject(R"({"results":{}})"), 8), TmdbFormatError);

    // The result is keyed by episode number, so episodes[1] below looks up number 1 and is not the
    // second element. An entry whose number is text is left out without failing the reply.
    const TmdbSeasonEpisodes episodes = reader.seasonEpisodes(jsonObject(R"({"episodes":[
        {"episode_number":1,"name":"First","still_path":"/s1.jpg","air_date":"2011-04-17"},
        {"episode_number":"2","name":"Skipped"},
        {"episode_number":1,"name":"Again","overview":"  "}]})"));
    ASSERT_EQ(episodes.size(), 1);
    EXPECT_EQ(episodes[1].name, "Again") << "a later episode of the same number replaces an earlier one";
    EXPECT_TRUE(episodes[1].overview.isNull());
    EXPECT_TRUE(reader.seasonEpisodes(QJsonObject()).isEmpty());
    EXPECT_THROW(reader.seasonEpisodes(jsonObject(R"({"episodes":{}})")), TmdbFormatError);

    // Of the five credits, the one without an id and the one of kind person are dropped. Ids 2, 1
    // and 4 remain, in order of popularity: 9, 1.5 and 0 for the missing value. Among the other
    // names, blanks and the number 5 are dropped.
    const TmdbPerson p = reader.person(jsonObject(R"({"name":"  ","biography":"","profile_path":"/p.jpg","gender":2,
        "also_known_as":["Лео", "  ", 5, "Leo"],
        "combined_credits":{"cast":[
            {"id":1,"media_type":"movie","title":"Low","popularity":1.5,"release_date":"","first_air_date":"2001-01-01"},
            {"id":2,"media_type":"tv","name":"High","popularity":9,"character":" "},
            {"media_type":"movie","title":"No id"},
            {"id":3,"media_type":"person","title":"Not a title"},
            {"id":4,"media_type":"movie"}]}})"),
                                        42);
    EXPECT_EQ(p.id, 42);
    EXPECT_EQ(p.name, "");
    EXPECT_TRUE(p.biography.isNull());
    EXPECT_EQ(p.profileUrl, kImg + "h632/p.jpg");
    EXPECT_EQ(p.gender, 2);
    EXPECT_EQ(p.alsoKnownAs, QStringList({"Лео", "Leo"}));
    ASSERT_EQ(p.credits.size(), 3);
    EXPECT_EQ(p.credits[0].title, "High") << "most popular first";
    EXPECT_TRUE(p.credits[0].character.isNull());
    // The empty release_date is passed over for first_air_date, even though the credit is a movie.
    EXPECT_EQ(p.credits[1].date, "2001-01-01");
    EXPECT_EQ(p.credits[2].title, "");
    EXPECT_EQ(p.credits[2].popularity, 0);

    // People are read more strictly than search hits: a credit id sent as text throws here, while
    // searchHits keeps such an entry without an id.
    for (const char *bad : {R"({"gender":"2"})", R"({"gender":1.5})", R"({"also_known_as":"Leo"})",
                            R"({"combined_credits":[]})", R"({"combined_credits":{"cast":[{"id":"5","media_type":"movie"}]}})",
                            R"({"combined_credits":{"cast":[{"id":5,"media_type":"movie","popularity":"3"}]}})"}) {
        EXPECT_THROW(reader.person(jsonObject(bad), 1), TmdbFormatError) << bad;
    }
}

TEST(TmdbReaderTest, PersonAge) {
    struct Case {
        QString birthday;
        QString deathday;
        // The current day is passed in, so the expected ages don't shift with the clock.
        QDate today;
        std::optional<int> age;
    } cases[] = {
        {"1980-03-10", {}, QDate(2024, 3, 9), 43},
        {"1980-03-10", {}, QDate(2024, 3, 10), 44},
        {"1980-03-10", "2000-01-01", QDate(2024, 3, 10), 19},
        {"1980-03-10", "someday", QDate(2024, 3, 10), 44},
        {"a long time ago", {}, QDate(2024, 3, 10), std::nullopt},
        {{}, {}, QDate(2024, 3, 10), std::nullopt},
        {"2030-01-01", {}, QDate(2024, 3, 10), std::nullopt},
    };
    // The age grows on the birthday itself: 43 on 9 March, 44 on the 10th. A death on 1 January
    // 2000 stops it at 19, before that year's birthday. An unreadable deathday is ignored, while
    // an unreadable, missing or future birthday gives no age.
    for (const Case &c : cases) {
        TmdbPerson p;
        p.birthday = c.birthday;
        p.deathday = c.deathday;
        EXPECT_EQ(p.age(c.today), c.age) << c.birthday.toStdString() << " " << c.deathday.toStdString();
    }
}

} // namespace
