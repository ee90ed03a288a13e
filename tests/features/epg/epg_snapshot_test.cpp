#include "features/epg/epg_snapshot.h"

#include <gtest/gtest.h>

using namespace morvet;

namespace {

constexpr qint64 kT0 = 1'714'521'600'000; // 2024-05-01 00:00 UTC
constexpr qint64 kMinute = 60'000;

qint64 at(int minutes) { return kT0 + minutes * kMinute; }

EpgProgram program(const QString &channel, const QString &title, int startMin, int stopMin,
                   const QString &description = {}, const QStringList &categories = {}) {
    return EpgProgram(channel, title, description, at(startMin), at(stopMin), categories);
}

EpgSnapshot snapshotOf(const QString &sourceId, const QList<EpgProgram> &programs) {
    EpgGuideBuilder builder(sourceId);
    for (const EpgProgram &p : programs)
        builder.add(p);
    return EpgSnapshot::fromGuides({builder.finish()});
}

QStringList titles(const QList<EpgProgram> &programs) {
    QStringList list;
    for (const EpgProgram &p : programs)
        list << p.title();
    return list;
}

QStringList titles(const QList<EpgSearchHit> &hits) {
    QStringList list;
    for (const EpgSearchHit &h : hits)
        list << h.program.title();
    return list;
}

QString title(const std::optional<EpgProgram> &p) { return p ? p->title() : QStringLiteral("none"); }

} // namespace

TEST(FoldedText, KeepsEveryTextAndFoldsItCharacterByCharacter) {
    const struct {
        QString text;
        QString folded;
    } cases[] = {
        {"", ""},
        {"Premier League LIVE", "premier league live"},
        {QString::fromUtf8("ŞEHİR Işık"), QString::fromUtf8("şehİr işık")}, // Qt keeps U+0130 as it is
        {QString::fromUtf8("Straße ΣΑΣ"), QString::fromUtf8("straße σασ")},
        {QString::fromUtf8("\u212A\u023A"), QString::fromUtf8("k\u2C65")}, // lower cases of other lengths
        {QString::fromUtf8("😀 Ab 𐐀"), QString::fromUtf8("😀 ab 𐐨")},    // outside the BMP
        {"a\tB\nc", "a\tb\nc"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QString::fromUtf8(foldedtext::fold(c.text)), c.folded) << c.text.toStdString();
        // Two texts of one programme, from UTF-16 and from UTF-8.
        for (bool utf8 : {false, true}) {
            PodBuffer<char> folded;
            PodBuffer<char> exceptions;
            folded.append("xx", 2); // the programme starts inside the block
            foldedtext::Writer writer(folded, exceptions);
            const size_t first = utf8 ? writer.addUtf8(c.text.toUtf8()) : writer.add(c.text);
            const size_t second = utf8 ? writer.addUtf8(QByteArray("Tail ") + c.text.toUtf8()) : writer.add("Tail " + c.text);
            const quint32 list = writer.finish();
            foldedtext::Reader reader(folded.data() + 2,
                                      list == foldedtext::Writer::kNone ? nullptr : exceptions.data() + list);
            EXPECT_EQ(reader.next(first), c.text) << utf8;
            EXPECT_EQ(reader.next(second), "Tail " + c.text) << utf8;
        }
    }
    // Broken input reads as U+FFFD.
    EXPECT_EQ(QString::fromUtf8(foldedtext::fold(QString(QChar(0xd800)) + "A")), QString::fromUtf8("\uFFFDa"));
    PodBuffer<char> folded;
    PodBuffer<char> exceptions;
    foldedtext::Writer writer(folded, exceptions);
    const size_t bytes = writer.addUtf8(QByteArray("A\xff\xc3"));
    const quint32 list = writer.finish();
    EXPECT_EQ(foldedtext::Reader(folded.data(), exceptions.data() + list).next(bytes), QString::fromUtf8("A\uFFFD\uFFFD"));
}

TEST(EpgSnapshot, GroupsByChannelInOrderOfAppearanceAndSortsByStart) {
    // Interleaved channels, out of order, two programmes with one start.
    const EpgSnapshot snapshot = snapshotOf(
        "s", {program("b", "B2", 60, 120), program("a", "A2", 30, 60, "Second", {"News", "Talk"}),
              program("b", "B1", 0, 60), program("a", "A1", 0, 30), program("b", "B1 again", 0, 60)});
    EXPECT_EQ(snapshot.sourceIds(), QStringList({"s"}));
    EXPECT_EQ(snapshot.channelIds("s"), QStringList({"b", "a"}));
    EXPECT_EQ(titles(snapshot.programs("s", "b")), QStringList({"B1", "B1 again", "B2"}));
    const QList<EpgProgram> a = snapshot.programs("s", "a");
    ASSERT_EQ(titles(a), QStringList({"A1", "A2"}));
    EXPECT_TRUE(a[0].description().isNull());
    EXPECT_EQ(a[1].description(), "Second");
    EXPECT_EQ(a[1].categories(), QStringList({"News", "Talk"}));
    EXPECT_EQ(a[1].channelId(), "a");
    EXPECT_EQ(a[1].startMs(), at(30));
    EXPECT_EQ(a[1].stopMs(), at(60));
    EXPECT_EQ(snapshot.programCount(), 5);
    // The texts were laid out again: the search still sees each channel's.
    EXPECT_EQ(titles(snapshot.search("again", at(0))), QStringList({"B1 again"}));
    EXPECT_EQ(titles(snapshot.search("a2", at(0))), QStringList({"A2"}));

    EXPECT_TRUE(EpgSnapshot().isEmpty());
    EXPECT_TRUE(EpgSnapshot::fromGuides({nullptr, EpgGuideBuilder("x").finish()}).isEmpty());
    EXPECT_FALSE(snapshot.hasPrograms("s", "c"));
    EXPECT_FALSE(snapshot.hasPrograms("t", "a"));
}

TEST(EpgSnapshot, NowPlayingAndNextProgram) {
    // 10-20 and 20-40, a gap, 50-80 overlapped by 60-70 and 55-90.
    const EpgSnapshot snapshot =
        snapshotOf("s", {program("c", "First", 10, 20), program("c", "Second", 20, 40), program("c", "Long", 50, 80),
                         program("c", "Inner", 60, 70), program("c", "Late", 55, 90)});
    const struct {
        int minute;
        const char *now;
        const char *next;
    } cases[] = {
        {5, "none", "First"},    {10, "First", "Second"}, // at a start: that one is on air, the next is after it
        {19, "First", "Second"}, {20, "Second", "Long"},  {45, "none", "Long"},
        {60, "Long", "none"},    {80, "Late", "none"}, // "Long" ended: the earliest-starting one that runs
        {69, "Long", "none"},    {90, "none", "none"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(title(snapshot.nowPlaying("s", "c", at(c.minute))), c.now) << c.minute;
        EXPECT_EQ(title(snapshot.nextProgram("s", "c", at(c.minute))), c.next) << c.minute;
    }
    // The "Inner" one starts at 60: next after 55 is "Inner".
    EXPECT_EQ(title(snapshot.nextProgram("s", "c", at(55))), "Inner");
    EXPECT_FALSE(snapshot.nowPlaying("s", "x", at(15)));
    EXPECT_FALSE(snapshot.nextProgram("x", "c", at(0)));
    EXPECT_EQ(title(snapshot.nowPlaying("s", "c", QDateTime::fromMSecsSinceEpoch(at(15)))), "First");
}

TEST(EpgSnapshot, RangeForTakesWhatOverlapsTheRangeStrictly) {
    const EpgSnapshot snapshot = snapshotOf(
        "s", {program("c", "A", 0, 30), program("c", "B", 30, 60), program("c", "C", 60, 90), program("c", "Z", 45, 45)});
    const struct {
        int from, to;
        QStringList titles;
    } cases[] = {
        {30, 60, {"B", "Z"}}, // A stops at from, C starts at to: neither
        {29, 61, {"A", "B", "Z", "C"}},
        {45, 45, {"B"}},
        {90, 200, {}},
        {-10, 0, {}},
        {0, 1, {"A"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(titles(snapshot.rangeFor("s", "c", at(c.from), at(c.to))), c.titles) << c.from << "-" << c.to;
    EXPECT_TRUE(snapshot.rangeFor("s", "none", at(0), at(90)).isEmpty());
    EXPECT_TRUE(snapshot.rangeFor("none", "c", at(0), at(90)).isEmpty());
}

TEST(EpgSnapshot, SearchMatchesTitleOrDescriptionOfWhatHasNotEnded) {
    EpgGuideBuilder one("one");
    one.add(program("c1", "Evening News", 0, 60, "The day's headlines"));
    one.add(program("c1", "Old News", -120, -60));
    one.add(program("c1", "Film", 60, 180, QString::fromUtf8("Bir İSTANBUL hikâyesi")));
    one.add(program("c1", "ab", 200, 260, "cd"));
    EpgGuideBuilder two("two");
    two.add(program("c2", "news at noon", 30, 40));
    const EpgSnapshot snapshot = EpgSnapshot::fromGuides({one.finish(), two.finish()});

    const struct {
        QString query;
        QStringList titles;
    } cases[] = {
        {"n", {}},                                 // fewer than two characters
        {"  NE  ", {"Evening News", "news at noon"}}, // trimmed, any case, sorted by start
        {"headlines", {"Evening News"}},           // in the description
        {QString::fromUtf8("hikÂye"), {"Film"}},     // folded the same way as the text
        {QString::fromUtf8("İstanbul"), {"Film"}},
        {"old news", {}},                          // ended
        {"bc", {}},                                // not across title and description
        {"b\ncd", {}},
        {QString("c") + QChar(0) + "d", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(titles(snapshot.search(c.query, at(0))), c.titles) << c.query.toStdString();
    const QList<EpgSearchHit> hits = snapshot.search("noon", at(0));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].sourceId, "two");
    EXPECT_EQ(hits[0].channelId, "c2");
}

TEST(EpgSnapshot, SearchStopsEachChannelAfterEightyHitsAndGivesTwenty) {
    // Channel "a" has 100 late matches, channel "b" three early ones. The
    // walk takes a's first 80, then only b's first: b's second and third
    // never reach the result though they start before a's.
    EpgGuideBuilder builder("s");
    for (int i = 0; i < 100; ++i)
        builder.add(program("a", QStringLiteral("Match a%1").arg(i), 1000 + i, 1001 + i));
    for (int i = 0; i < 3; ++i)
        builder.add(program("b", QStringLiteral("Match b%1").arg(i), i, i + 1));
    const EpgSnapshot snapshot = EpgSnapshot::fromGuides({builder.finish()});
    QStringList expected{"Match b0"};
    for (int i = 0; i < 19; ++i)
        expected << QStringLiteral("Match a%1").arg(i);
    EXPECT_EQ(titles(snapshot.search("match", at(0))), expected);
    // A small guide: every hit, at most twenty.
    EXPECT_EQ(snapshot.search("b1", at(0)).size(), 1);
    EXPECT_EQ(snapshot.search("match a", at(0)).size(), EpgSnapshot::kSearchResults);
}

// A description that many programmes have is kept once: each gets it back
// as it was (one that differs only in letter case is another description),
// whether made from records or from stored rows, and the search finds every
// programme by it, in order with those found by their titles.
TEST(EpgSnapshot, ProgrammesShareTheirDescriptionsAndKeepTheirOwnCase) {
    const QString daily = QString::fromUtf8("Günün haberleri, İstanbul'dan canlı.");
    const QString shouted = daily.toUpper();
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "from stored rows" : "from records");
        EpgGuideBuilder builder("s");
        const auto add = [&](const QString &channel, const QString &title, int start, const QString &description) {
            if (stored)
                builder.addStored(channel.toUtf8(), at(start), at(start + 30), title.toUtf8(), description.toUtf8(), {});
            else
                builder.add(program(channel, title, start, start + 30, description));
        };
        for (int day = 0; day < 300; ++day) {
            add("b", QStringLiteral("Loud %1").arg(day), day * 60, shouted);
            add("b", QStringLiteral("Haberler %1").arg(day), day * 60 + 30, {});
            add("a", QStringLiteral("Bulletin %1").arg(day), day * 60, daily);
        }
        const EpgSourceGuidePtr guide = builder.finish();
        // The same programmes without descriptions take nearly as much:
        // three hundred copies would be over 30 KB more.
        EpgGuideBuilder bare("s");
        for (int day = 0; day < 300; ++day) {
            bare.add(program("b", QStringLiteral("Loud %1").arg(day), day * 60, day * 60 + 30));
            bare.add(program("b", QStringLiteral("Haberler %1").arg(day), day * 60 + 30, day * 60 + 60));
            bare.add(program("a", QStringLiteral("Bulletin %1").arg(day), day * 60, day * 60 + 30));
        }
        EXPECT_LT(guide->byteSize(), bare.finish()->byteSize() + 2'000u);
        const EpgSnapshot snapshot = EpgSnapshot::fromGuides({guide});
        EXPECT_EQ(snapshot.channelIds("s"), QStringList({"b", "a"}));
        const QList<EpgProgram> a = snapshot.programs("s", "a");
        const QList<EpgProgram> b = snapshot.programs("s", "b");
        ASSERT_EQ(a.size(), 300);
        ASSERT_EQ(b.size(), 600);
        EXPECT_EQ(a[0].description(), daily);
        EXPECT_EQ(a[299].description(), daily);
        EXPECT_EQ(b[0].description(), shouted);
        EXPECT_TRUE(b[1].description().isNull());
        EXPECT_EQ(b[599].title(), "Haberler 299");

        // In channel b, walked first, descriptions and titles take turns to
        // match until its 80 hits; then a adds its first.
        QStringList expected{"Loud 0", "Bulletin 0", "Haberler 0"};
        for (int day = 1; expected.size() < EpgSnapshot::kSearchResults; ++day)
            expected << QStringLiteral("Loud %1").arg(day) << QStringLiteral("Haberler %1").arg(day);
        expected = expected.mid(0, EpgSnapshot::kSearchResults);
        EXPECT_EQ(titles(snapshot.search(QString::fromUtf8("HABER"), at(0))), expected);
        EXPECT_EQ(titles(snapshot.search("loud 29", at(0))).size(), 11); // 29, 290-299
        EXPECT_EQ(titles(snapshot.search(QString::fromUtf8("canlı"), at(1000))).size(), EpgSnapshot::kSearchResults);
    }
}

// A needle that few texts hold: after some thousands of texts looked at one
// by one the rest are searched in one pass, which finds the same.
TEST(EpgSnapshot, ARareNeedleIsFoundInTitlesAndDescriptionsOfABigGuide) {
    EpgGuideBuilder builder("s");
    for (int i = 0; i < 12000; ++i) {
        const QString channel = QStringLiteral("c%1").arg(i % 40);
        const QString description = i == 11000 ? QStringLiteral("With the RARE guest") : QStringLiteral("Episode %1").arg(i);
        builder.add(program(channel, i % 5000 == 4999 ? QStringLiteral("Rare %1").arg(i) : QStringLiteral("Show %1").arg(i),
                            i, i + 1, description));
    }
    const EpgSnapshot snapshot = EpgSnapshot::fromGuides({builder.finish()});
    EXPECT_EQ(titles(snapshot.search("rare", at(0))), QStringList({"Rare 4999", "Rare 9999", "Show 11000"}));
    EXPECT_EQ(titles(snapshot.search("rare", at(5000))), QStringList({"Rare 9999", "Show 11000"}));
    EXPECT_TRUE(snapshot.search("zzyzx", at(0)).isEmpty());
}
