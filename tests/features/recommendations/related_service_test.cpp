#include "features/recommendations/related_service.h"

#include "features/recommendations/related_tokens.h"

#include "support/async.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace morvet;
using morvet::test::await;

namespace {

MediaItem item(const QString &stream, MediaKind kind, const QString &category = QString(),
               std::optional<int> year = std::nullopt, const QString &plot = QString()) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("s");
    f.streamId = stream;
    f.name = QStringLiteral("Title ") + stream;
    f.kind = kind;
    f.categoryName = category;
    f.year = year;
    f.plot = plot;
    return MediaItem(std::move(f));
}

MediaDetail withGenres(const QStringList &genres) {
    MediaDetail d;
    d.genres = genres;
    return d;
}

QString id(const QString &stream, MediaKind kind = MediaKind::Movie) {
    return MediaItem::makeId(QStringLiteral("s"), stream, kind);
}

QStringList streams(const MediaItemList &items) {
    QStringList out;
    for (const MediaItem &i : items)
        out << i.streamId();
    return out;
}

QStringList tokensOf(const MediaItem &it, const MediaDetail *detail) {
    QStringList out;
    RelatedTokenizer tokenizer;
    tokenizer.tokens(it, detail, [&](QStringView token, int copies) {
        out << token.toString() + QLatin1Char('x') + QString::number(copies);
    });
    return out;
}

double weightOf(const RelatedService &service, const QString &stream, const QString &token,
                MediaKind kind = MediaKind::Movie) {
    const RelatedIndexPtr index = service.index();
    const qsizetype row = index->rowOf(id(stream, kind));
    const std::optional<RelatedIndex::TokenId> t = index->tokenId(token);
    if (row < 0 || !t)
        return 0;
    return index->vector(row).weightOf(*t);
}

// A list of the same items that is not the index's snapshot.
MediaItemList copyOf(const MediaItemList &items) {
    MediaItemList out;
    for (const MediaItem &i : items)
        out.append(i);
    return out;
}

// n plot words that no other item has: "<prefix>0 ... <prefix>n-1" spelt out
// in letters, as digits alone would be words too.
QString words(const QString &prefix, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) {
        QString suffix;
        for (int v = i; ; v /= 26) {
            suffix.prepend(QChar(u'a' + v % 26));
            if (v < 26)
                break;
        }
        out << prefix + suffix;
    }
    return out.join(QLatin1Char(' '));
}

TEST(RelatedTokens, NormalisationAndPlotWords) {
    const struct {
        QString in;
        QString out;
    } tags[] = {
        {"Science Fiction", "science_fiction"},
        {" Sci-Fi & Fantasy", "_scifi_fantasy"},
        {"ÇOCUK & Aile", "çocuk_aile"},
        {QString::fromUtf16(u"İstanbul"), "istanbul"},
        {"Tab\tSeparated  Words", "tabseparated_words"},
        {"!!!", ""},
    };
    for (const auto &c : tags)
        EXPECT_EQ(normalizeRelatedTag(c.in), c.out) << c.in.toStdString();

    EXPECT_EQ(relatedPlotWords(u"The Man of the house"), QStringList({"man", "house"}));
    EXPECT_EQ(relatedPlotWords(u"Don't stop, DON'T! An ox is in it."), QStringList({"don't", "stop", "don't"}));
    // Lower-casing first: the dotted capital I becomes i and a combining dot,
    // which ends a word; "bir" is a stop word.
    EXPECT_EQ(relatedPlotWords(QString::fromUtf16(u"İçin bir gün ile ve")), QStringList({QString::fromUtf16(u"çin"), QString::fromUtf16(u"gün")}));
}

TEST(RelatedTokens, TableOfOneItem) {
    // Years fall into five-year spans; a category of punctuation gives none,
    // a country of punctuation still gives one with an empty value.
    EXPECT_EQ(tokensOf(item("1", MediaKind::Movie, "Action!", 1997), nullptr),
              QStringList({"kind:moviex1", "cat:actionx3", "year:1995x2"}));
    EXPECT_EQ(tokensOf(item("1", MediaKind::Movie, "--", 1999), nullptr), QStringList({"kind:moviex1", "year:1995x2"}));
    EXPECT_EQ(tokensOf(item("1", MediaKind::Live, QString(), 2000), nullptr), QStringList({"kind:livex1", "year:2000x2"}));

    MediaDetail detail;
    detail.genres = {"Drama"};
    detail.cast = {"Ann Lee"};
    detail.directors = {"Bo"};
    detail.country = "??";
    detail.plot = "Detail words";
    // With a detail the item's own plot is not used.
    EXPECT_EQ(tokensOf(item("1", MediaKind::Series, QString(), std::nullopt, "Item plot"), &detail),
              QStringList({"kind:seriesx1", "genre:dramax4", "cast:ann_leex3", "dir:box3", "country:x1",
                           "plot:detailx1", "plot:wordsx1"}));
    EXPECT_EQ(tokensOf(item("1", MediaKind::Series, QString(), std::nullopt, "Item plot"), nullptr),
              QStringList({"kind:seriesx1", "plot:itemx1", "plot:plotx1"}));
}

TEST(RelatedService, WeightsOfASmallLibrary) {
    // a, b: movies in Action 1997/1999; c: a series in Drama 2000; d: a movie
    // in Drama. N = 4; df: kind:movie 3, cat:action 2, year:1995 2,
    // cat:drama 2, kind:series 1, year:2000 1.
    const MediaItemList items{item("a", MediaKind::Movie, "Action", 1997), item("b", MediaKind::Movie, "Action", 1999),
                              item("c", MediaKind::Series, "Drama", 2000), item("d", MediaKind::Movie, "Drama")};
    RelatedService service;
    EXPECT_FALSE(service.ready());
    service.build(items, {});
    ASSERT_TRUE(service.ready());

    const double idf3 = std::log(5.0 / 4.0) + 1; // 1.2231
    const double idf2 = std::log(5.0 / 3.0) + 1; // 1.5108
    const double idf1 = std::log(5.0 / 2.0) + 1; // 1.9163
    EXPECT_NEAR(service.index()->idf(*service.index()->tokenId(u"kind:movie")), idf3, 1e-12);
    const double lengthA = std::sqrt(idf3 * idf3 + 9 * idf2 * idf2 + 4 * idf2 * idf2);
    EXPECT_NEAR(weightOf(service, "a", "kind:movie"), idf3 / lengthA, 1e-6);
    EXPECT_NEAR(weightOf(service, "a", "cat:action"), 3 * idf2 / lengthA, 1e-6);
    EXPECT_NEAR(weightOf(service, "a", "year:1995"), 2 * idf2 / lengthA, 1e-6);
    const double lengthC = std::sqrt(idf1 * idf1 + 9 * idf2 * idf2 + 4 * idf1 * idf1);
    EXPECT_NEAR(weightOf(service, "c", "cat:drama", MediaKind::Series), 3 * idf2 / lengthC, 1e-6);
    const double lengthD = std::sqrt(idf3 * idf3 + 9 * idf2 * idf2);

    // d: with c through the category (0.76), with a and b through the kind
    // only (0.09); never itself.
    const double dc = (3 * idf2 / lengthD) * (3 * idf2 / lengthC);
    const double da = (idf3 / lengthD) * (idf3 / lengthA);
    ASSERT_GT(dc, da);
    ASSERT_GT(da, 0.05);
    EXPECT_EQ(streams(service.related(items[3], items)), QStringList({"c", "a", "b"}));
    // a and b share every token: score 1; the same through a list that is not
    // the snapshot.
    EXPECT_EQ(streams(service.related(items[0], items)), QStringList({"b", "d"}));
    EXPECT_EQ(streams(service.related(items[0], copyOf(items))), QStringList({"b", "d"}));
    EXPECT_EQ(streams(service.related(items[3], copyOf(items))), QStringList({"c", "a", "b"}));
}

TEST(RelatedService, BareItemsAndEmptyLibrary) {
    RelatedService service;
    service.build({}, {});
    EXPECT_TRUE(service.ready());
    const MediaItem lone = item("x", MediaKind::Movie);
    EXPECT_TRUE(service.related(lone, {lone}).isEmpty());
    EXPECT_TRUE(service.byTag("Drama", "genre", {lone}, std::nullopt).isEmpty());

    // Two movies with nothing but their kind: weight 1, score 1.
    const MediaItemList two{item("1", MediaKind::Movie), item("2", MediaKind::Movie)};
    service.build(two, {});
    EXPECT_DOUBLE_EQ(weightOf(service, "1", "kind:movie"), 1.0);
    EXPECT_EQ(streams(service.related(two[0], two)), QStringList({"2"}));
    // An item the index does not hold has no related titles.
    EXPECT_TRUE(service.related(lone, two).isEmpty());
}

TEST(RelatedService, ThresholdAndTopTwelve) {
    // q shares only the kind with the bare movie x. With N = 2 the kind's idf
    // is 1 and a word's ln(3 / 2) + 1, so x scores 1 / sqrt(1 + k * idf^2):
    // above 0.05 for k = 201 words, below it for k = 202.
    const double idfWord = std::log(1.5) + 1;
    for (const int k : {201, 202}) {
        const MediaItemList items{item("q", MediaKind::Movie, QString(), std::nullopt, words("word", k)),
                                  item("x", MediaKind::Movie)};
        RelatedService service;
        service.build(items, {});
        const double score = 1 / std::sqrt(1 + k * idfWord * idfWord);
        ASSERT_NE(score > 0.05, k == 202);
        EXPECT_EQ(service.related(items[0], items).size(), k == 201 ? 1 : 0) << k << " words, score " << score;
    }

    // Candidate ci shares the words of q up to i: the more, the closer; only
    // the best 12 come back, best first, and live channels never.
    MediaItemList items{item("q", MediaKind::Movie, QString(), std::nullopt, words("word", 14))};
    for (int i = 1; i <= 14; ++i)
        items.append(item(QString::number(i), MediaKind::Series, QString(), std::nullopt, words("word", i)));
    items.append(item("live", MediaKind::Live, QString(), std::nullopt, words("word", 14)));
    RelatedService service;
    service.build(items, {});
    QStringList expected;
    for (int i = 14; i >= 3; --i)
        expected << QString::number(i);
    EXPECT_EQ(streams(service.related(items[0], items)), expected);
    EXPECT_EQ(streams(service.related(items[0], copyOf(items))), expected);
}

TEST(RelatedService, ByTagFindsTheNormalisedTokenAndLeavesOutOne) {
    const MediaItemList items{item("1", MediaKind::Movie), item("2", MediaKind::Movie), item("3", MediaKind::Series),
                              item("4", MediaKind::Movie), item("live", MediaKind::Live, "science fiction"),
                              item("5", MediaKind::Movie, "Science-Fiction")};
    DetailsById details;
    details.insert(id("1"), withGenres({"Science Fiction"}));
    details.insert(id("2"), withGenres({"SCIENCE FICTION", "Drama"}));
    details.insert(id("3", MediaKind::Series), withGenres({"science fiction"}));
    details.insert(id("4"), withGenres({"Drama"}));
    RelatedService service;
    service.build(items, details);

    // Heaviest first: 1 and 3 carry only their kind beside the genre.
    for (const MediaItemList &candidates : {items, copyOf(items)}) {
        const QStringList all = streams(service.byTag("Science Fiction", "genre", candidates, std::nullopt));
        EXPECT_EQ(all.size(), 3);
        EXPECT_EQ(QSet<QString>(all.begin(), all.end()), QSet<QString>({"1", "2", "3"}));
        EXPECT_EQ(all.last(), "2");
        EXPECT_EQ(streams(service.byTag("science fiction", "genre", candidates, id("2"))).size(), 2);
        EXPECT_FALSE(streams(service.byTag("science fiction", "genre", candidates, id("1"))).contains("1"));
        // A category tag lists live channels too.
        EXPECT_EQ(streams(service.byTag("Science Fiction", "cat", candidates, std::nullopt)), QStringList({"live"}));
        EXPECT_TRUE(service.byTag("Horror", "genre", candidates, std::nullopt).isEmpty());
    }
}

TEST(RelatedService, AddDetailBeforeAndAfterTheFirstBuild) {
    const MediaItemList items{item("1", MediaKind::Movie), item("2", MediaKind::Movie), item("3", MediaKind::Movie)};
    const MediaDetail western = withGenres({"Western"});
    RelatedService service;
    service.addDetail(items[0], western); // before the first build: nothing
    service.build(items, {});
    EXPECT_TRUE(service.byTag("Western", "genre", items, std::nullopt).isEmpty());

    // After it: the item's vector changes, a token the index does not know
    // included, and another item's new detail meets it.
    service.addDetail(items[0], western);
    EXPECT_EQ(streams(service.byTag("Western", "genre", items, std::nullopt)), QStringList({"1"}));
    service.addDetail(items[1], western);
    EXPECT_EQ(streams(service.byTag("Western", "genre", items, std::nullopt)).size(), 2);
    EXPECT_EQ(streams(service.related(items[0], items)).first(), "2");
    EXPECT_EQ(streams(service.related(items[0], copyOf(items))).first(), "2");
    const QStringList third = streams(service.related(items[2], items));
    EXPECT_EQ(third.size(), 2); // the kind alone still relates them
    // An item that was not in the library gets a vector of its own.
    const MediaItem added = item("new", MediaKind::Movie);
    service.addDetail(added, western);
    EXPECT_TRUE(streams(service.related(added, copyOf(items) + MediaItemList{added})).contains("1"));

    // A build from inputs that predate the changes drops them.
    service.build(items, {});
    EXPECT_TRUE(service.byTag("Western", "genre", items, std::nullopt).isEmpty());
}

TEST(RelatedService, RebuildsAskedForMeanwhileAreCoalesced) {
    const MediaItemList first{item("1", MediaKind::Movie)};
    const MediaItemList second{item("2", MediaKind::Movie)};
    const MediaItemList third{item("3", MediaKind::Movie), item("4", MediaKind::Movie)};
    RelatedService service;
    auto a = service.rebuild(first, {});
    auto b = service.rebuild(second, {});
    auto c = service.rebuild(third, {});
    await(std::move(c));
    await(std::move(b));
    await(std::move(a));
    EXPECT_EQ(service.buildCount(), 2);
    EXPECT_TRUE(service.index()->isSnapshot(third));
    EXPECT_EQ(streams(service.related(third[0], third)), QStringList({"4"}));

    // A change made while a build runs survives it (its inputs predate it).
    const MediaItemList more{item("5", MediaKind::Movie), item("6", MediaKind::Movie)};
    auto d = service.rebuild(more, {});
    service.addDetail(more[0], withGenres({"Noir"}));
    await(std::move(d));
    EXPECT_EQ(streams(service.byTag("Noir", "genre", more, std::nullopt)), QStringList({"5"}));

    // The very lists of the index in use build nothing (and keep the change
    // made since); equal lists that are not the same ones build again.
    const int builds = service.buildCount();
    await(service.rebuild(more, {}));
    EXPECT_EQ(service.buildCount(), builds);
    EXPECT_EQ(streams(service.byTag("Noir", "genre", more, std::nullopt)), QStringList({"5"}));
    const MediaItemList equal{more[0], more[1]};
    await(service.rebuild(equal, {}));
    EXPECT_EQ(service.buildCount(), builds + 1);
    EXPECT_TRUE(service.index()->isSnapshot(equal));
}

} // namespace

TEST(RelatedIndex, APieceWiseBuildEqualsABuildInOnePiece) {
    // Repeated ids, items without details, shared and unique tokens, spread
    // over pieces of a few rows each.
    MediaItemList items;
    DetailsById details;
    const QStringList genres{QStringLiteral("Drama"), QStringLiteral("Science Fiction"), QStringLiteral("War")};
    for (int i = 0; i < 600; ++i) {
        const MediaKind kind = i % 5 == 0 ? MediaKind::Live : i % 5 == 1 ? MediaKind::Series : MediaKind::Movie;
        const QString stream = QString::number(i % 7 == 3 ? i - 1 : i);
        MediaItem it = item(stream, kind, QStringLiteral("Category %1").arg(i % 13), 1960 + i % 60,
                            words(QStringLiteral("p%1").arg(i % 17), 1 + i % 9));
        if (i % 3 != 0) {
            MediaDetail d = withGenres({genres[i % 3], genres[(i / 3) % 3]});
            d.cast << QStringLiteral("Actor %1").arg(i % 41) << QStringLiteral("Actor %1").arg(i % 11);
            d.plot = words(QStringLiteral("w%1").arg(i % 23), 2 + i % 5);
            details.insert(it.id(), d);
        }
        items.append(it);
    }
    const RelatedIndexPtr whole = RelatedIndex::build(items, details, items.size() + 1);
    const RelatedIndexPtr pieces = RelatedIndex::build(items, details, 8);
    ASSERT_EQ(whole->tokenCount(), pieces->tokenCount());
    for (RelatedIndex::TokenId t = 0; t < whole->tokenCount(); ++t) {
        ASSERT_EQ(whole->tokenText(t), pieces->tokenText(t));
        EXPECT_EQ(whole->idf(t), pieces->idf(t));
        const RelatedIndex::Postings a = whole->postings(t);
        const RelatedIndex::Postings b = pieces->postings(t);
        ASSERT_TRUE(std::equal(a.rows.begin(), a.rows.end(), b.rows.begin(), b.rows.end()));
        ASSERT_TRUE(std::equal(a.weights.begin(), a.weights.end(), b.weights.begin(), b.weights.end()));
    }
    for (qsizetype row = 0; row < items.size(); ++row) {
        ASSERT_EQ(whole->hasVector(row), pieces->hasVector(row));
        const RelatedIndex::Vector a = whole->vector(row);
        const RelatedIndex::Vector b = pieces->vector(row);
        ASSERT_TRUE(std::equal(a.tokens.begin(), a.tokens.end(), b.tokens.begin(), b.tokens.end())) << row;
        ASSERT_TRUE(std::equal(a.weights.begin(), a.weights.end(), b.weights.begin(), b.weights.end())) << row;
    }
}
