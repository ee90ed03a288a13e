/*
 * Checks the recommendation scoring by building small in-memory inputs and comparing the returned
 * list with scores worked out by hand. The helpers put items, details, ratings and history rows
 * under one source id, so that entries in the different containers refer to the same titles. Each
 * test fills an Inputs value with a catalogue, details by id and user signals, then calls
 * computeNow and reads the returned list straight away, without waiting. A touched title supplies
 * the taste, and untouched ones are matched to it by shared genre, keyword, cast or director.
 * Later tests pin the exclusions, the limit of thirty and the order of equal scores.
 */
#include "features/recommendations/personalized_recommender.h"

#include <gtest/gtest.h>

using namespace morvet;

namespace {

using std::chrono::seconds;

MediaItem item(const QString &stream, MediaKind kind = MediaKind::Movie, const QString &name = QString()) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("s");
    f.streamId = stream;
    // Only a null name gets the default; an empty but non-null one would be kept as it is.
    f.name = name.isNull() ? QStringLiteral("Title ") + stream : name;
    f.kind = kind;
    return MediaItem(std::move(f));
}

QString id(const QString &stream, MediaKind kind = MediaKind::Movie) {
    return MediaItem::makeId(QStringLiteral("s"), stream, kind);
}

// Without a rating the panel's part of the score is zero, so a test can check the profile's part
// alone.
MediaDetail detail(const QStringList &genres, std::optional<double> rating = std::nullopt) {
    MediaDetail d;
    d.genres = genres;
    d.rating = rating;
    return d;
}

RatingEntry rating(const QString &stream, double score) {
    RatingEntry r;
    // The id is built with the default kind, so this helper can rate movies only.
    r.contentId = id(stream);
    r.sourceId = QStringLiteral("s");
    r.score = score;
    return r;
}

HistoryEntry watched(const QString &contentId, qint64 positionS, qint64 watchedS, qint64 forwardJumps = 0) {
    HistoryEntry e;
    e.contentId = contentId;
    e.sourceId = QStringLiteral("s");
    // With a fixed length of 100 seconds, positions and watched times read as percentages: 96 is
    // 96 % of the title.
    e.duration = seconds(100);
    e.position = seconds(positionS);
    e.actualWatch = seconds(watchedS);
    e.seekForwardCount = forwardJumps;
    return e;
}

// A library of the touched title "t" (genre Drama) and the candidate "m"
// (genre Drama, rated 7 by the panel).
PersonalizedRecommender::Inputs library() {
    PersonalizedRecommender::Inputs in;
    in.items = {item("t"), item("m")};
    in.details.insert(id("t"), detail({"Drama"}));
    // The spaces and capitals differ from the liked "Drama" on purpose: every case that expects a
    // result also depends on the keys being normalised.
    in.details.insert(id("m"), detail({" DRAMA "}, 7.0));
    return in;
}

TEST(PersonalizedRecommender, EverySignalWithItsFactorAndWeight) {
    const struct {
        const char *name;
        std::function<void(PersonalizedRecommender::Inputs &)> signal;
        // Written as factor times weight where both apply. Rated 6 gives 0.4 * 0.2 = 0.08, and the
        // panel's 7 adds 0.35, so "m" must score 0.43.
        std::optional<double> genreScore; // none: an empty list
    } cases[] = {
        {"rated 9", [](auto &in) { in.ratings.insert(id("t"), rating("t", 9)); }, 1.0 * 0.8},
        {"rated 10", [](auto &in) { in.ratings.insert(id("t"), rating("t", 10)); }, 1.0 * 1.0},
        {"rated 6", [](auto &in) { in.ratings.insert(id("t"), rating("t", 6)); }, 0.4 * 0.2},
        {"rated 5", [](auto &in) { in.ratings.insert(id("t"), rating("t", 5)); }, std::nullopt},
        {"rated 2", [](auto &in) { in.ratings.insert(id("t"), rating("t", 2)); }, std::nullopt},
        {"favourite", [](auto &in) { in.favourites.add(id("t")); }, 0.5},
        {"watchlist", [](auto &in) { in.watchlistIds.insert(id("t")); }, 0.6},
        {"completed", [](auto &in) { in.history.append(watched(id("t"), 96, 96)); }, 0.4},
        {"skimmed", [](auto &in) { in.history.append(watched(id("t"), 96, 96, 9)); }, std::nullopt},
        {"half watched", [](auto &in) { in.history.append(watched(id("t"), 30, 30)); }, std::nullopt},
        {"nothing", [](auto &) {}, std::nullopt},
    };
    for (const auto &c : cases) {
        // A fresh library for each case keeps the signals from adding up across the table.
        PersonalizedRecommender::Inputs in = library();
        c.signal(in);
        const QList<RecommendedItem> out = PersonalizedRecommender::computeNow(in);
        // The candidate still has its panel rating of 7 here, so an empty list also shows that a
        // panel rating alone does not bring a title in.
        if (!c.genreScore) {
            EXPECT_TRUE(out.isEmpty()) << c.name;
            continue;
        }
        // Must be fatal: the lines below index the first element.
        ASSERT_EQ(out.size(), 1) << c.name;
        EXPECT_EQ(out[0].item.streamId(), "m") << c.name;
        // The profile's part plus 0.05 x the panel's rating.
        EXPECT_NEAR(out[0].score, *c.genreScore + 0.05 * 7.0, 1e-9) << c.name;
    }
}

// A key is the value trimmed and lower-cased, whatever its length and
// letters.
TEST(PersonalizedRecommender, KeysMatchTrimmedAndLowerCased) {
    const struct {
        const char16_t *liked;
        const char16_t *candidate;
        bool match;
    } cases[] = {
        {u"Science Fiction", u"  science FICTION\t", true},
        {u"\u0130lker Ayr\u0131k", u"i\u0307lker AYR\u0131k", true}, // the dotted capital I as i and a dot
        {u"Ayr\u0131k", u"Ayrik", false},
        {u"\u00C7OCUK KANALI", u"\u00E7ocuk kanali", true},
        {u"Drama", u"Dramas", false},
        {u"Ab", u"aB", true},
        {u"Documentary Film", u"Documentary Fil", false},
    };
    for (const auto &c : cases) {
        PersonalizedRecommender::Inputs in;
        in.items = {item("t"), item("m")};
        in.details.insert(id("t"), detail({QString::fromUtf16(c.liked)}));
        // The candidate has no rating and shares nothing else with the liked title, so the genre
        // key alone decides whether it appears.
        in.details.insert(id("m"), detail({QString::fromUtf16(c.candidate)}));
        in.ratings.insert(id("t"), rating("t", 10));
        const QList<RecommendedItem> out = PersonalizedRecommender::computeNow(in);
        EXPECT_EQ(out.size(), c.match ? 1 : 0) << QString::fromUtf16(c.candidate).toStdString();
    }
}

TEST(PersonalizedRecommender, ProfilesRankTheUntouchedTitles) {
    // Rated 9: c = 0.8. Genres count c, keywords 1.6 c, the first 8 cast
    // names 0.8 c, directors 1.2 c.
    PersonalizedRecommender::Inputs in;
    MediaDetail liked = detail({"Drama", "War"});
    liked.keywords = {"Siege"};
    liked.cast = {"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "Ninth"};
    liked.directors = {"Dee"};
    in.ratings.insert(id("t"), rating("t", 9));
    in.items = {item("t"), item("genre"), item("key"), item("ninth"), item("dir"), item("live", MediaKind::Live),
                item("adult", MediaKind::Movie, "XXX Night"), item("nodetail"), item("low")};
    in.details.insert(id("t"), liked);
    in.details.insert(id("genre"), detail({"war"}, 8.0));
    MediaDetail key = detail({});
    key.keywords = {"siege"};
    in.details.insert(id("key"), key);
    MediaDetail ninth = detail({});
    // The x names match nothing and the shared name comes ninth, so this title earns no score and
    // must be missing from the result.
    ninth.cast = {"x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "Ninth"};
    in.details.insert(id("ninth"), ninth);
    MediaDetail dir = detail({});
    dir.directors = {"dee"};
    dir.cast = {"C1"};
    in.details.insert(id("dir"), dir);
    in.details.insert(id("live"), detail({"Drama"}));
    in.details.insert(id("adult"), detail({"Drama"}));
    // The panel's 9 would add 0.45, more than the 0.36 the disliked genre takes away. The title
    // must stay out all the same, so a high panel rating cannot make up for a profile part that is
    // not positive.
    in.details.insert(id("low"), detail({"Comedy"}, 9.0));
    // A title rated 2 (c = -0.36) pushes comedies down to nothing.
    in.ratings.insert(id("c"), rating("c", 2));
    // "c" is in no catalogue entry; its rating shapes the profile through its details alone.
    in.details.insert(id("c"), detail({"Comedy"}));

    QList<RecommendedItem> out = PersonalizedRecommender::computeNow(in);
    QStringList order;
    for (const RecommendedItem &r : out)
        order << r.item.streamId();
    // key 1.28, dir 0.96 + 0.64, genre 0.8 + 0.4; the ninth cast name does
    // not count on either side; live channels and adult titles never.
    EXPECT_EQ(order, QStringList({"dir", "key", "genre"}));
    EXPECT_NEAR(out[0].score, 1.2 * 0.8 + 0.8 * 0.8, 1e-9);
    EXPECT_NEAR(out[1].score, 1.6 * 0.8, 1e-9);
    EXPECT_NEAR(out[2].score, 0.8 + 0.05 * 8.0, 1e-9);

    // With the adult filter showing adult titles, the adult one comes in.
    in.dropAdult = false;
    out = PersonalizedRecommender::computeNow(in);
    bool adult = false;
    for (const RecommendedItem &r : out)
        adult = adult || r.item.streamId() == "adult";
    EXPECT_TRUE(adult);
}

TEST(PersonalizedRecommender, TouchedTitlesAndWatchedSeriesAreNeverRecommended) {
    PersonalizedRecommender::Inputs in;
    in.items = {item("t"), item("fav"), item("list"), item("seen"), item("series", MediaKind::Series), item("new")};
    // Every title shares the liked genre, so each one missing from the result was left out because
    // it was touched, not for want of a match.
    for (const MediaItem &it : in.items)
        in.details.insert(it.id(), detail({"Drama"}));
    in.ratings.insert(id("t"), rating("t", 9));
    in.favourites.add(id("fav"));
    in.watchlistIds.insert(id("list"));
    in.history.append(watched(id("seen"), 10, 10)); // no signal, still seen
    HistoryEntry episode = watched(QStringLiteral("s|ep-77"), 10, 10);
    // The episode's own id matches no catalogue item; only the parent id ties it to the series.
    episode.parentId = id("series", MediaKind::Series);
    in.history.append(episode);

    const QList<RecommendedItem> out = PersonalizedRecommender::computeNow(in);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].item.streamId(), "new");
}

TEST(PersonalizedRecommender, KeepsTheBestThirtyWithTheirArtwork) {
    PersonalizedRecommender::Inputs in;
    in.favourites.add(id("t"));
    in.items.append(item("t"));
    in.details.insert(id("t"), detail({"Drama"}));
    for (int i = 0; i < 40; ++i) {
        const QString s = QString::number(i);
        in.items.append(item(s));
        // Ratings run from 0.0 to 3.9, so neighbours differ by 0.05 * 0.1 = 0.005. Title 39 scores
        // 0.5 + 0.195 = 0.695, and title 10, the last of the thirty, 0.55.
        MediaDetail d = detail({"Drama"}, double(i) / 10);
        d.coverUrl = "http://img/" + s + ".jpg";
        in.details.insert(id(s), d);
    }
    const QList<RecommendedItem> out = PersonalizedRecommender::computeNow(in);
    ASSERT_EQ(out.size(), 30);
    EXPECT_EQ(out.first().item.streamId(), "39");
    EXPECT_EQ(out.last().item.streamId(), "10");
    // The item was made without a logo, so this address can only come from the detail's cover.
    EXPECT_EQ(out.first().item.logoUrl(), "http://img/39.jpg");
}

} // namespace

TEST(PersonalizedRecommender, ABigCatalogueScoredInPiecesKeepsTheCatalogueOrderOnTies) {
    // 20,000 titles, scored side by side; equal scores anywhere in the list
    // come out in catalogue order, and a better one first.
    PersonalizedRecommender::Inputs in;
    in.items.append(item("t"));
    in.details.insert(id("t"), detail({"Drama"}));
    in.ratings.insert(id("t"), rating("t", 9));
    for (int i = 0; i < 20'000; ++i) {
        const QString stream = QString::number(i);
        in.items.append(item(stream));
        // Matches 5, 402, 799 and so on, 51 titles in all, more than the list can hold. Those
        // rated 6 tie at 0.8 + 0.3 = 1.1, while 15,885 reaches 1.25. It lies behind more than
        // thirty ties, so stopping at the first thirty matches would miss it.
        if (i % 397 == 5)
            in.details.insert(id(stream), detail({"Drama"}, i == 15'885 ? 9.0 : 6.0));
        else
            in.details.insert(id(stream), detail({"Comedy"}));
    }
    const QList<RecommendedItem> out = PersonalizedRecommender::computeNow(in);
    ASSERT_EQ(out.size(), 30);
    EXPECT_EQ(out[0].item.streamId(), QStringLiteral("15885"));
    QStringList expected;
    // The 29 places after the winner go to the earliest ties, from 5 up to 11,121.
    for (int i = 5; expected.size() < 29; i += 397) {
        if (i != 15'885)
            expected << QString::number(i);
    }
    QStringList got;
    for (qsizetype k = 1; k < out.size(); ++k)
        got << out[k].item.streamId();
    EXPECT_EQ(got, expected);
}
