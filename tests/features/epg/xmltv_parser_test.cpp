/*
 * Tests reading an XMLTV guide into a list of EpgProgram, from bytes, text, a device or a file,
 * and the live and progress questions a programme answers. Small helpers build a document around
 * one or more programmes; the result is checked against expected values or against a second
 * reading of the same document. Two readers stand behind the parser: a fast scanner, which returns
 * no value for a document it leaves alone, and expat, which then decides. Tests that call
 * xmltv::readWithScanner or readWithExpat pin down one reader, those that call XmltvParser the
 * outcome a caller sees.
 */
#include "features/epg/xmltv_parser.h"
#include "features/epg/xmltv_reading.h"

#include "support/async.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace morvet;
using morvet::test::await;

namespace {

qint64 utc(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toMSecsSinceEpoch();
}

QByteArray guideWith(const QByteArray &programmes) { return "<?xml version=\"1.0\"?>\n<tv>\n" + programmes + "</tv>\n"; }

// The same without the XML declaration, for a prolog of the test's own.
QByteArray rootWith(const QByteArray &programmes) { return "<tv>\n" + programmes + "</tv>\n"; }

// The stop is fixed at 21:00 UTC on 1 May 2024 whatever the start is. Tests with later starts,
// such as month 13, therefore also show that a programme ending before it starts is kept.
QByteArray programme(const QByteArray &start, const QByteArray &body = "<title>T</title>") {
    return "<programme start=\"" + start + "\" stop=\"20240501210000\" channel=\"c\">" + body + "</programme>\n";
}

// Returns the parser's message, or "no failure" when nothing was thrown, a text without the phrase
// the tests search for. Exceptions of other types pass through.
std::string failureOf(const QByteArray &document) {
    try {
        XmltvParser::parse(document);
    } catch (const XmltvError &e) {
        return e.message().toStdString();
    }
    return "no failure";
}

// Compares field by field because == on EpgProgram does not compare contents, as the last test
// shows. A null QString equals an empty one, so isNull() is compared too; otherwise a missing
// description would pass for an empty one.
bool sameProgram(const EpgProgram &a, const EpgProgram &b) {
    return a.channelId() == b.channelId() && a.title() == b.title() && a.description() == b.description() &&
           a.description().isNull() == b.description().isNull() && a.startMs() == b.startMs() &&
           a.stopMs() == b.stopMs() && a.categories() == b.categories();
}

// One line per programme: channel, title, start and stop (hours and
// minutes of 1 May 2024, UTC, for the guides written in them).
std::string describe(const QList<EpgProgram> &programs) {
    // start() and stop() are in UTC, so a line reads "a A1 0000-0100" wherever the test runs. The
    // date is dropped, which suits guides that stay within one day.
    std::string out;
    for (const EpgProgram &p : programs)
        out += p.channelId().toStdString() + " " + p.title().toStdString() + " " +
               p.start().toString("HHmm").toStdString() + "-" + p.stop().toString("HHmm").toStdString() + "\n";
    return out;
}

// Everything a programme holds, to hold two readings against each other.
std::string dump(const QList<EpgProgram> &programs) {
    // A null description is written as "(none)", so that it differs from an empty one. Categories
    // come last since their number varies.
    std::string out;
    for (const EpgProgram &p : programs) {
        out += p.channelId().toStdString() + "|" + p.title().toStdString() + "|" +
               (p.description().isNull() ? "(none)" : p.description().toStdString()) + "|" +
               std::to_string(p.startMs()) + "|" + std::to_string(p.stopMs());
        for (const QString &c : p.categories())
            out += "|" + c.toStdString();
        out += "\n";
    }
    return out;
}

// Runs the scanner alone, over a device. No value means that it did not take the document; expat
// is not asked, so a caller that expects a reading has to check has_value() first.
std::optional<QList<EpgProgram>> scanThroughWindow(const QByteArray &document, qsizetype window) {
    QBuffer device;
    device.setData(document);
    device.open(QIODevice::ReadOnly);
    return xmltv::readWithScanner(device, window);
}

// Looks for the first difference in the common part before comparing sizes: one programme lost in
// the middle shifts those that follow, and this names the place where it happened. An ASSERT in
// here leaves just this function, so the calling test goes on to its next comparison.
void expectSame(const QList<EpgProgram> &got, const QList<EpgProgram> &want) {
    for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
        if (!sameProgram(got[i], want[i])) {
            ADD_FAILURE() << "first difference at " << i << ": got " << got[i].title().toStdString() << " want "
                          << want[i].title().toStdString() << " (" << want[i].channelId().toStdString() << ")";
            break;
        }
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i)
        ASSERT_TRUE(sameProgram(got[i], want[i])) << "programme " << i << ": " << got[i].title().toStdString()
                                                  << " / " << want[i].title().toStdString();
}

} // namespace

TEST(XmltvParser, ReadsXmltvTimes) {
    // ms is the expected start, or empty where it cannot be read. Twelve digits or at least
    // fourteen make a date; ten or thirteen do not. Fields run over instead of failing: 29
    // February 23:60:99 is 1 March 00:00 plus 99 seconds, so 00:01:39. The offset is subtracted:
    // 20:00 +0300 is 17:00 UTC, and +9900 goes back 99 hours, four days and three hours, to 27
    // April 17:00. A zone in no known form counts as UTC.
    const struct {
        QByteArray start;
        std::optional<qint64> ms;
    } cases[] = {
        {"202405012000", utc(2024, 5, 1, 20, 0)},
        {"20240501200000 +0300", utc(2024, 5, 1, 17, 0)},
        {"20240501200000 +03:00", utc(2024, 5, 1, 17, 0)},
        {"20240501200000 -0130", utc(2024, 5, 1, 21, 30)},
        {"20240501200000 +03", utc(2024, 5, 1, 20, 0)},  // not four digits: no offset
        {"20240501200000 +030", utc(2024, 5, 1, 20, 0)},
        {"20240501200000 Z", utc(2024, 5, 1, 20, 0)},
        {"20240501200000 UTC", utc(2024, 5, 1, 20, 0)},
        {"20240501200000 +0300 EEST", utc(2024, 5, 1, 20, 0)},
        {"20240501200000+0300", utc(2024, 5, 1, 20, 0)},  // no blank: the zone digits join the date
        {"20240501200000&#9;+0300", utc(2024, 5, 1, 20, 0)}, // only U+0020 separates the zone
        {"   20240501200000   ", utc(2024, 5, 1, 20, 0)},
        {"20240501200000   +0300  ", utc(2024, 5, 1, 17, 0)},
        {"2024-05-01T20:00:00", utc(2024, 5, 1, 20, 0)},
        {"20240501200000123 +0100", utc(2024, 5, 1, 19, 0)}, // digits after the 14th are ignored
        {"20240501200000 +9900", utc(2024, 4, 27, 17, 0)},   // not range-checked
        {"20241301000000", utc(2025, 1, 1, 0, 0)},            // month 13
        {"20240001000000", utc(2023, 12, 1, 0, 0)},           // month 0
        {"20240100000000", utc(2023, 12, 31, 0, 0)},          // day 0
        {"20240531240000", utc(2024, 6, 1, 0, 0)},            // hour 24
        {"20240229236099", utc(2024, 3, 1, 0, 1, 39)},        // leap day, minute 60, second 99
        {"2024050120", std::nullopt},                         // ten digits
        {"2024050120000", std::nullopt},                      // thirteen digits
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"tomorrow", std::nullopt},
    };
    for (const auto &c : cases) {
        const QList<EpgProgram> programs = XmltvParser::parse(guideWith(programme(c.start)));
        // An unreadable start drops the programme without an error, so the list is empty and there
        // is no index 0 to look at.
        if (!c.ms) {
            EXPECT_TRUE(programs.isEmpty()) << c.start.toStdString();
            continue;
        }
        ASSERT_EQ(programs.size(), 1) << c.start.toStdString();
        EXPECT_EQ(programs[0].startMs(), *c.ms) << c.start.toStdString();
        EXPECT_EQ(programs[0].start().timeSpec(), Qt::UTC);
    }
}

TEST(XmltvParser, ReadsTheFixtureGuide) {
    QFile file(MORVET_TEST_FIXTURES "/epg/guide.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<EpgProgram> programs = XmltvParser::parse(file);
    ASSERT_EQ(programs.size(), 5);

    EXPECT_EQ(programs[0].channelId(), "trt1.tr");
    EXPECT_EQ(programs[0].title(), "Ana Haber"); // the first title only
    // Runs of blanks inside a text are not reduced to one: three stand before the second word.
    EXPECT_EQ(programs[0].description(), "Günün   önemli gelişmeleri & hava durumu.");
    EXPECT_EQ(programs[0].categories(), QStringList({"Haber", "News"}));
    EXPECT_EQ(programs[0].startMs(), utc(2024, 5, 1, 14, 0));
    EXPECT_EQ(programs[0].stopMs(), utc(2024, 5, 1, 15, 0));

    EXPECT_EQ(programs[1].title(), "Dizi <Yeni> Bölüm"); // CDATA is text, not markup
    EXPECT_TRUE(programs[1].description().isNull());     // only blanks: absent
    EXPECT_TRUE(programs[1].categories().isEmpty());

    EXPECT_EQ(programs[2].title(), "Doctors");
    // The bold tags are expected as characters. A real child element would add its text without
    // its tags, as in the film title below.
    EXPECT_EQ(programs[2].description(), QString::fromUtf8("A <b>medical</b> drama \u2014 set in Letherbridge."));
    EXPECT_EQ(programs[2].categories(), QStringList({"Drama", "Soap"}));
    EXPECT_EQ(programs[2].startMs(), utc(2024, 5, 1, 14, 0));

    EXPECT_EQ(programs[3].title(), "Arte Journal");
    EXPECT_EQ(programs[3].categories(), QStringList({"Nachrichten"}));
    EXPECT_EQ(programs[4].title(), "Film: Der Himmel"); // text of every depth
    EXPECT_EQ(programs[4].startMs(), utc(2024, 5, 1, 19, 30));
}

TEST(XmltvParser, ProgrammeCases) {
    // An empty titles list means that the document is accepted but the programme dropped: title,
    // channel and start are each required. Where a programme stands inside another, each keeps its
    // own title, and the outer one comes first because its start tag does, although the inner one
    // is complete earlier.
    const struct {
        QByteArray body;
        QStringList titles;
    } cases[] = {
        {"<programme start=\"202405010000\" stop=\"202405010100\" channel=\"c\"><desc>x</desc></programme>", {}},
        {"<programme start=\"202405010000\" stop=\"202405010100\" channel=\"c\"><title>  </title></programme>", {}},
        // The first title counts even when it is empty.
        {"<programme start=\"202405010000\" stop=\"202405010100\" channel=\"c\"><title/><title>B</title></programme>",
         {}},
        {"<programme start=\"202405010000\" stop=\"202405010100\"><title>No channel</title></programme>", {}},
        {"<programme stop=\"202405010100\" channel=\"c\"><title>No start</title></programme>", {}},
        // Only direct children count.
        {"<programme start=\"202405010000\" stop=\"202405010100\" channel=\"c\"><x><title>Deep</title></x></programme>",
         {}},
        {"<programme start=\"202405010000\" stop=\"202405010100\" channel=\"c\"><title>A<!-- note -->B<?pi x?>C"
         "</title></programme>",
         {"ABC"}},
        {"<programme start=\"202405010000\" stop=\"202405010100\" channel=\"c\"><title>&#65;&amp;&#x42;"
         "</title></programme>",
         {"A&B"}},
        // Programmes at any depth, in the order of their start tags.
        {"<wrap><programme start=\"202405010000\" stop=\"202405010100\" channel=\"c\"><title>Deep</title>"
         "</programme></wrap>",
         {"Deep"}},
        {"<programme start=\"202405010000\" stop=\"202405010100\" channel=\"c\"><x><programme start=\"202405010000\" "
         "stop=\"202405010100\" channel=\"c\"><title>Inner</title></programme></x><title>Outer</title></programme>",
         {"Outer", "Inner"}},
        {"<programme start=\"202405010000\" stop=\"202405010100\" channel=\"c\"><title>First</title></programme>"
         "<programme start=\"202405010000\" stop=\"202405010100\" channel=\"c\"><programme start=\"202405010000\" "
         "stop=\"202405010100\" channel=\"c\"><title>Inner</title></programme><title>Outer</title></programme>"
         "<programme start=\"202405010000\" stop=\"202405010100\" channel=\"c\"><title>Last</title></programme>",
         {"First", "Outer", "Inner", "Last"}},
        {"<programme start=\"202405010000\" stop=\"202405010100\" channel=\"c\" xmlns:a=\"urn:a\" a:x=\"1\">"
         "<a:title>Prefixed</a:title><title>Plain</title><unknown><title>x</title></unknown></programme>",
         {"Plain"}},
    };
    for (const auto &c : cases) {
        const QList<EpgProgram> programs = XmltvParser::parse(guideWith(c.body));
        QStringList titles;
        for (const EpgProgram &p : programs)
            titles.append(p.title());
        EXPECT_EQ(titles, c.titles) << c.body.toStdString();
    }
    // The channel is kept exactly as written; the root's name is not checked.
    const QList<EpgProgram> programs = XmltvParser::parse(QByteArray(
        "<guide><programme start=\"202405010000\" stop=\"202405010100\" channel=\" c 1 \"><title>T</title>"
        "<category>A</category><category>A</category></programme></guide>"));
    ASSERT_EQ(programs.size(), 1);
    EXPECT_EQ(programs[0].channelId(), " c 1 ");
    EXPECT_EQ(programs[0].categories(), QStringList({"A", "A"}));
    // A root without programmes is a valid empty guide, unlike an empty document, which fails
    // below.
    EXPECT_TRUE(XmltvParser::parse(QByteArray("<tv/>")).isEmpty());
}

// The DTD is named but not loaded, so the reader cannot know whether it declares nbsp. The
// reference is therefore no error and stays as it was written. Without a DOCTYPE, or with
// standalone="yes", the same reference makes the document malformed, as later tests check.
TEST(XmltvParser, EntitiesOfAnExternalDtdStayText) {
    const QList<EpgProgram> programs = XmltvParser::parse(QByteArray(
        "<!DOCTYPE tv SYSTEM \"xmltv.dtd\"><tv><programme start=\"202405010000\" stop=\"202405010100\" "
        "channel=\"c\"><title>Tom&nbsp;Jerry</title></programme></tv>"));
    ASSERT_EQ(programs.size(), 1);
    EXPECT_EQ(programs[0].title(), "Tom&nbsp;Jerry");
}

TEST(XmltvParser, MalformedDocumentsFailWhole) {
    // In several documents this complete programme stands ahead of the fault, so a reader that
    // handed out what it had so far would be caught.
    const QByteArray good = programme("202405010000");
    // The cuts are counted from the end: guideWith() closes with 6 bytes for the root's end tag
    // and its line break, after 13 for the programme's. Cutting 20 therefore breaks off inside the
    // title's end tag, and chopping 7 leaves the programme whole but the root open.
    const QByteArray documents[] = {
        "",
        "not xml at all",
        guideWith(good).left(guideWith(good).size() - 20), // truncated inside a programme
        guideWith(good).chopped(7),                        // truncated before the root's end tag
        "<tv>" + good + "</tv><tv></tv>",                  // two roots
        "<tv>" + good + "<programme></tv>",                // mismatched end tag
        "<tv>" + good + "<programme start=2024 stop=\"1\" channel=\"c\"/></tv>",
        "<tv>" + good + "<title>Tom&nbsp;Jerry</title></tv>", // undeclared entity, no DTD
        "<tv>" + good + "</tv>trailing text",
        "<tv a=\"1\" a=\"2\">" + good + "</tv>",
    };
    for (const QByteArray &document : documents) {
        const std::string failure = failureOf(document);
        EXPECT_NE(failure.find("not well-formed XML"), std::string::npos) << document.toStdString() << "\n" << failure;
    }
    EXPECT_THROW(XmltvParser::parse(QString::fromUtf8("<tv>" + good)), XmltvError);
}

// An exception thrown while reading in the background has to come out of await() with its own
// type. A cut document and a missing file both arrive as XmltvError, as they do from the direct
// calls.
TEST(XmltvParser, ReadsOffTheUiThread) {
    QFile file(MORVET_TEST_FIXTURES "/epg/guide.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray document = file.readAll();
    EXPECT_EQ(await(XmltvParser::parseAsync(document)).size(), 5);
    EXPECT_EQ(await(XmltvParser::parseFileAsync(MORVET_TEST_FIXTURES "/epg/guide.xml")).size(), 5);
    EXPECT_THROW(await(XmltvParser::parseAsync(document.left(300))), XmltvError);
    EXPECT_THROW(await(XmltvParser::parseFileAsync(MORVET_TEST_FIXTURES "/epg/missing.xml")), XmltvError);
}

// A big guide read as bytes (the scanner), as text (expat) and from a file
// (the scanner through a window moving over it) gives the same programmes,
// also where the window's edges fall into comments, CDATA sections, nested
// programmes and between a programme without a stop and its channel's next.
TEST(XmltvParser, BigGuidesMatchOnePass) {
    // Several pieces bring something that a window's edge could split or a reader mistake: nested
    // programmes, a start tag quoted in a comment or in CDATA, a start that cannot be read, a
    // missing stop. They are joined at random, so these follow each other in many orders.
    const QByteArray pieces[] = {
        "  <programme start=\"20240501%1 +0300\" stop=\"20240501235959 +0300\" channel=\"ch%2\">\n"
        "    <title lang=\"tr\">Başlık %3 &amp; devam</title>\n    <desc>Açıklama %3 with <b>bold</b> text.</desc>\n"
        "    <category>News</category><category>Talk %2</category>\n  </programme>\n",
        "  <!-- <programme start=\"x\"> inside a comment -->\n",
        "  <programme start=\"20240501%1\" stop=\"20240502000000\" channel=\"ch%2\"><title><![CDATA[Cdata "
        "<programme start=\"1\"> %3]]></title></programme>\n",
        "  <programme start=\"20240501%1\" stop=\"20240502000000\" channel=\"ch%2\"><x><programme "
        "start=\"20240501%1\" stop=\"20240502000000\" channel=\"in%2\"><title>Inner %3</title></programme></x>"
        "<title>Outer %3</title></programme>\n",
        "  <channel id=\"ch%2\"><display-name>Channel %2</display-name></channel>\n",
        "  <programme start=\"bad\" stop=\"20240502000000\" channel=\"ch%2\"><title>Bad %3</title></programme>\n",
        "  <programme start=\"20240501%1\" channel=\"ch%2\"><title>Open %3</title></programme>\n",
    };
    // A fixed seed gives the same document on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
                          "<tv generator-info-name=\"test\">\n";
    int n = 0;
    while (document.size() < 17'000'000) {
        const QByteArray &piece = pieces[random.bounded(int(std::size(pieces)))];
        // arg() fills the lowest-numbered marker still there, in all its places; the piece goes
        // through QString because it can hold letters beyond ASCII. The time runs from 100000 to
        // 229999, six digits that need not be a real time: n = 6099 gives 106099, which is
        // 10:60:99 and reads as 11:01:39.
        document += QString::fromUtf8(piece)
                        .arg(QString::number(100000 + n % 130000).right(6))
                        .arg(n % 997)
                        .arg(n)
                        .toUtf8();
        ++n;
    }
    document += "</tv>\n";

    // Reading the text goes to expat in one pass and gives the list that the other readings are
    // measured by.
    const QList<EpgProgram> onePass = XmltvParser::parse(QString::fromUtf8(document));
    ASSERT_GT(onePass.size(), 10000);
    expectSame(XmltvParser::parse(document), onePass);

    QTemporaryDir dir;
    const QString path = dir.filePath("guide.xml");
    {
        // The inner block closes the file at its end, so that everything is written before it is
        // opened for reading.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(document);
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    expectSame(XmltvParser::parse(in), onePass);

    // Broken near its end, the big guide fails as a whole.
    QByteArray broken = document;
    // The fault lies in the last hundred bytes, after thousands of programmes have been read; none
    // of them may be handed out. The second check also cuts the root's end tag down to its first
    // three characters.
    broken.insert(broken.size() - 100, "<unclosed>");
    EXPECT_THROW(XmltvParser::parse(broken), XmltvError);
    EXPECT_THROW(XmltvParser::parse(broken.left(broken.size() - 3)), XmltvError);
}

// A programme without "stop" ends where the next programme of its channel
// starts, whichever way the guide is read.
TEST(XmltvParser, ProgrammesWithoutAStopEndWhereTheNextOfTheirChannelStarts) {
    // Passing nullptr leaves the attribute out, which is a different thing from one that cannot be
    // read.
    auto p = [](const char *channel, const char *start, const char *stop, const char *title) {
        QByteArray attributes = QByteArray(" channel=\"") + channel + "\" start=\"" + start + "\"";
        if (stop)
            attributes += QByteArray(" stop=\"") + stop + "\"";
        return "<programme" + attributes + "><title>" + title + "</title></programme>\n";
    };
    // expected is in the form that describe() writes. In the first case A1 ends at 01:00 and A2 at
    // 02:30, each at the next start on channel a; A3 has nothing after it and is dropped. In the
    // third, A2's bad start is passed over, so A1 runs to 02:00. In the fourth, the programme
    // without a title is dropped but still ends A1 at 01:00. Channels are compared exactly: "c "
    // with a blank does not end C1 on "c".
    const struct {
        QByteArray programmes;
        std::string expected;
    } cases[] = {
        // Channel a has no stops: each ends at the next one's start, the last
        // is left out; channel b with stops in between reads as before.
        {p("a", "202405010000", nullptr, "A1") + p("b", "202405010000", "202405010100", "B1") +
             p("a", "202405010100", nullptr, "A2") + p("b", "202405010100", "202405010200", "B2") +
             p("a", "202405010230", nullptr, "A3") + p("b", "202405010300", "202405010400", "B3"),
         "a A1 0000-0100\nb B1 0000-0100\na A2 0100-0230\nb B2 0100-0200\nb B3 0300-0400\n"},
        // Followed only by programmes of other channels.
        {p("c", "202405010300", nullptr, "C1") + p("b", "202405010300", "202405010400", "B1") +
             p("c ", "202405010400", "202405010500", "Other channel"),
         "b B1 0300-0400\nc  Other channel 0400-0500\n"},
        // The next one with a readable start counts, whatever else it lacks.
        {p("a", "202405010000", nullptr, "A1") + p("a", "bad", "202405010100", "A2") +
             p("a", "202405010200", "202405010300", "A3"),
         "a A1 0000-0200\na A3 0200-0300\n"},
        {p("a", "202405010000", nullptr, "A1") + p("a", "202405010100", "202405010200", "") +
             p("a", "202405010130", "unreadable", "A3"),
         "a A1 0000-0100\n"},
        // The next one can stand inside it.
        {"<programme channel=\"a\" start=\"202405010000\"><title>Outer</title>" +
             p("a", "202405010030", "202405010100", "Inner") + "</programme>",
         "a Outer 0000-0030\na Inner 0030-0100\n"},
    };
    for (const auto &c : cases) {
        const QByteArray document = guideWith(c.programmes);
        SCOPED_TRACE(document.toStdString());
        EXPECT_EQ(describe(XmltvParser::parse(document)), c.expected);
        EXPECT_EQ(describe(XmltvParser::parse(QString::fromUtf8(document))), c.expected);
        EXPECT_EQ(describe(xmltv::readWithExpat(document)), c.expected);
        // Windows this small cannot hold two start tags at once, so ending a programme at the next
        // start must not depend on seeing both together.
        for (const qsizetype window : {1, 5, 64}) {
            const std::optional<QList<EpgProgram>> scanned = scanThroughWindow(document, window);
            ASSERT_TRUE(scanned.has_value());
            EXPECT_EQ(describe(*scanned), c.expected) << "window " << window;
        }
    }
}

// A guide file is read through a window: the programme that ends it can lie
// far behind the one without a stop.
TEST(XmltvParser, AStopCanComeFromFarBehindInAFile) {
    // The programme that waits for its end stands first, with about three million bytes before the
    // next one of its channel. The fillers use other channels and have stops, so none of them may
    // end it.
    QByteArray document = "<tv>\n<programme channel=\"far\" start=\"202405010000\"><title>First</title></programme>\n";
    int filler = 0;
    while (document.size() < 3'000'000)
        document += "<programme channel=\"near" + QByteArray::number(filler++ % 50) +
                    "\" start=\"202405010000\" stop=\"202405010100\"><title>Filler</title><desc>" +
                    QByteArray(200, 'x') + "</desc></programme>\n";
    document += "<programme channel=\"far\" start=\"202405012000\" stop=\"202405012100\"><title>Last</title>"
                "</programme>\n</tv>\n";
    QTemporaryDir dir;
    QFile file(dir.filePath("guide.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(document);
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<EpgProgram> programs = XmltvParser::parse(file);
    // All fillers and both far programmes are there. The first keeps its place at the front
    // although its end is known last, and its stop is the 20:00 start of the last.
    ASSERT_EQ(programs.size(), filler + 2);
    EXPECT_EQ(programs.first().title(), "First");
    EXPECT_EQ(programs.first().stopMs(), utc(2024, 5, 1, 20, 0));
    EXPECT_EQ(programs.last().title(), "Last");
}

// The fast scanner reads the XML that guides are written in and gives what
// expat gives, also through small windows that cut every construct.
TEST(XmltvParser, TheScannerReadsAsExpatDoes) {
    // Each document stays within what the scanner takes: a byte order mark, a DOCTYPE without an
    // internal subset, references, CDATA, line ends and odd blanks. In the channel with
    // references, a line end and a plain tab turn into blanks while a referenced tab stays one: it
    // becomes "c&dA", a tab, then "x y z".
    const QByteArray documents[] = {
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n" +
            rootWith(programme("202405010000")),
        "\xEF\xBB\xBF<?xml version='1.0'?><!DOCTYPE tv PUBLIC \"-//X//DTD TV//EN\" 'http://x/tv.dtd'><tv/>",
        "<!-- head --><?style sheet?><tv a='1' b=\"2\"><!-- c - d --><?pi?></tv ><!-- tail -->\n",
        guideWith(programme("202405010000", "<title>Caf\xC3\xA9 &lt;1&gt; &amp; &quot;q&quot; &apos;a&apos; "
                                            "&#x20AC;&#128512;&#65;</title>")),
        guideWith(programme("202405010000", "<title>a\r\nb\rc&#13;d</title><desc><![CDATA[ <x> & ]] ]>\r\n"
                                            " ]]>tail<b>bold</b></desc><category>A</category><category/>")),
        guideWith("<programme start=\"202405010000\" stop=\"202405010100\" channel=\"c&amp;d&#x41;&#9;x\r\n"
                  "y\tz\" ><title >T</title ></programme >\n"),
        guideWith("<programme start = '202405010000' stop\n=\t\"202405010100\" channel='\"q\"'><title>T</title>"
                  "</programme>"),
        guideWith(programme("202405010000", "<title>\xEF\xBB\xBFin \xEF\xBB\xBF the middle</title>")),
    };
    for (const QByteArray &document : documents) {
        SCOPED_TRACE(document.toStdString());
        const std::optional<QList<EpgProgram>> scanned = xmltv::readWithScanner(document);
        // A declined document would still be read by the parser, through expat, so acceptance has
        // to be checked on the scanner itself.
        ASSERT_TRUE(scanned.has_value());
        const std::string expected = dump(xmltv::readWithExpat(document));
        EXPECT_EQ(dump(*scanned), expected);
        // A window of 1 or 2 bytes also cuts characters of two and three bytes, a line end of two
        // and the closing marks of comments and CDATA.
        for (const qsizetype window : {1, 2, 3, 7, 64}) {
            const std::optional<QList<EpgProgram>> windowed = scanThroughWindow(document, window);
            ASSERT_TRUE(windowed.has_value()) << "window " << window;
            EXPECT_EQ(dump(*windowed), expected) << "window " << window;
        }
    }
}

// What the scanner leaves alone is read by expat: entities of an internal
// DTD subset and its attribute defaults, other encodings, names beyond ASCII.
TEST(XmltvParser, DocumentsBeyondTheScannerAreReadWhole) {
    const QByteArray plain = programme("202405010000");
    // channelAndTitle joins both with a blank. The split literals are needed: "\xFE" followed
    // directly by "am" would take the a as another hex digit. In windows-1254, FE is the letter
    // that UTF-8 writes as C5 9F, so the expected text shows that the bytes were converted.
    const struct {
        QByteArray document;
        std::string channelAndTitle;
    } cases[] = {
        {"<!DOCTYPE tv [<!ENTITY show \"Tom &amp; <i>Jerry</i>\">]>" +
             rootWith(programme("202405010000", "<title>&show;</title>")),
         "c Tom & Jerry"},
        {"<!DOCTYPE tv [<!ATTLIST programme channel CDATA \"fixed\">]><tv><programme start=\"202405010000\" "
         "stop=\"202405010100\"><title>T</title></programme></tv>",
         "fixed T"},
        {"<?xml version=\"1.0\" encoding=\"windows-1254\"?>" +
             rootWith(programme("202405010000", "<title>Ak\xFE" "am Haberleri \xDD\xFE\xF0</title>")),
         "c Ak\xC5\x9F" "am Haberleri \xC4\xB0\xC5\x9F\xC4\x9F"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
             rootWith(programme("202405010000", "<title>Caf\xE9</title>")),
         "c Caf\xC3\xA9"},
        {guideWith(programme("202405010000", "<ba\xC5\x9Fl\xC4\xB1k>x</ba\xC5\x9Fl\xC4\xB1k><title>T</title>")),
         "c T"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.document.toStdString());
        // Declining is no failure: the scanner returns no value, and the parser reads the same
        // bytes again with expat.
        EXPECT_FALSE(xmltv::readWithScanner(c.document).has_value());
        const QList<EpgProgram> programs = XmltvParser::parse(c.document);
        ASSERT_EQ(programs.size(), 1);
        EXPECT_EQ(programs[0].channelId().toStdString() + " " + programs[0].title().toStdString(),
                  c.channelAndTitle);
    }
    const QString utf16 = QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" +
                                            rootWith(programme("202405010000", "<title>Caf\xC3\xA9</title>")));
    // utf16() gives the units in the byte order of the machine, so this mark, FF FE, fits one that
    // stores the low byte first. size() counts 16-bit units, hence twice as many bytes.
    QByteArray bytes("\xFF\xFE");
    bytes += QByteArray(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2);
    const QList<EpgProgram> programs = XmltvParser::parse(bytes);
    ASSERT_EQ(programs.size(), 1);
    EXPECT_EQ(programs[0].title(), QString::fromUtf8("Caf\xC3\xA9"));
}

// A document that is not well-formed fails as a whole, however it is read;
// the scanner never takes it for a guide.
TEST(XmltvParser, MalformedDocumentsFailEveryWay) {
    const QByteArray good = programme("202405010000");
    const QByteArray withTitle = programme("202405010000", "<title>%</title>");
    // replace() changes the array it is called on, so the template is copied first. A single
    // percent sign marks the place, and the rest of the programme contains no other.
    auto titled = [&](const char *title) { return guideWith(QByteArray(withTitle).replace("%", title)); };
    // Chopping 30 bytes removes the 27 after the title's text and three of the text, so that
    // document ends in "a&". The byte sequences fail for different reasons: C3 lacks its second
    // byte, C0 AF is a slash in too many bytes, ED A0 80 encodes half a surrogate pair, and EF BF
    // BF is U+FFFF, which XML does not allow.
    const QByteArray documents[] = {
        guideWith(good).left(40),                 // cut short inside a tag
        titled("a&#x4").chopped(30),              // inside a character reference
        "<tv><!-- open" + good + "</tv>",         // an unclosed comment
        "<tv>" + good + "<![CDATA[ open</tv>",    // an unclosed CDATA section
        "<?xml version=\"1.0\"",                  // an unclosed declaration
        titled("&#0;"),                           // references to what is not a character
        titled("&#xD800;"),
        titled("&#x110000;"),
        titled("&#x41"),                          // a reference without ";"
        titled("&nbsp;"),                         // an entity nobody declares
        "<?xml version=\"1.0\" standalone=\"yes\"?><!DOCTYPE tv SYSTEM \"x.dtd\">" +
            rootWith(QByteArray(withTitle).replace("%", "&nbsp;")),
        "<!DOCTYPE tv [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]>" +
            rootWith(QByteArray(withTitle).replace("%", "&a;")), // a recursive one
        titled("a ]]> b"),
        titled("a & b"),
        titled("\x01"),
        titled("\xC3"),                           // bytes that are not UTF-8
        titled("\xC0\xAF"),
        titled("\xED\xA0\x80"),
        titled("\xEF\xBF\xBF"),
        "<tv><!-- a -- b -->" + good + "</tv>",
        guideWith("<programme channel=\"a<b\" start=\"202405010000\"><title>T</title></programme>"),
        guideWith("<programme channel=\"c\"start=\"202405010000\"><title>T</title></programme>"),
        guideWith("<programme channel=\"c\" start=\"202405010000\" channel=\"d\"><title>T</title></programme>"),
        guideWith("<programme channel=c start=\"202405010000\"><title>T</title></programme>"),
        guideWith(good + "</title>"),
        "<tv>" + good + "<!DOCTYPE tv></tv>",     // a DOCTYPE inside the root
        "<!DOCTYPE tv><!DOCTYPE tv>" + rootWith(good),
        " <?xml version=\"1.0\"?>" + rootWith(good), // the declaration not at the start
        "<?xml version=\"1.1\"?>" + rootWith(good),
        "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?>" + rootWith(good),
        "text<tv/>",
        "<tv/><!-- only comments -->x",
        "<!-- no root -->",
        "<1tv/>",
    };
    for (const QByteArray &document : documents) {
        SCOPED_TRACE(document.toStdString());
        // No value also stands for a valid document beyond the scanner, so this alone does not say
        // malformed; expat gives that verdict through the parser below.
        EXPECT_FALSE(xmltv::readWithScanner(document).has_value());
        EXPECT_FALSE(scanThroughWindow(document, 3).has_value());
        EXPECT_THROW(XmltvParser::parse(document), XmltvError);
        QBuffer device;
        device.setData(document);
        device.open(QIODevice::ReadOnly);
        EXPECT_THROW(XmltvParser::parse(device), XmltvError);
    }
}

TEST(EpgProgram, LiveAndProgress) {
    const qint64 start = utc(2024, 5, 1, 20, 0);
    const EpgProgram hour("c", "T", {}, start, start + 3'600'000);
    const EpgProgram empty("c", "T", {}, start, start);
    const EpgProgram backwards("c", "T", {}, start, start - 1000);

    // The start belongs to the programme and the stop does not, so of two programmes back to back
    // exactly one is live at the border.
    EXPECT_TRUE(hour.isLiveAtMs(start));
    EXPECT_FALSE(hour.isLiveAtMs(start + 3'600'000));
    EXPECT_FALSE(hour.isLiveAtMs(start - 1));
    EXPECT_TRUE(hour.isLiveAt(QDateTime::fromMSecsSinceEpoch(start + 1000, Qt::UTC)));
    // A local time names the same instant.
    EXPECT_TRUE(hour.isLiveAt(QDateTime::fromMSecsSinceEpoch(start + 1000).toLocalTime()));

    // Progress is the elapsed share of the length, held between 0 and 1: half an hour of one gives
    // 0.5, a minute before the start 0, a minute after the stop 1.
    EXPECT_DOUBLE_EQ(hour.progressAtMs(start + 1'800'000), 0.5);
    EXPECT_DOUBLE_EQ(hour.progressAtMs(start - 60'000), 0.0);
    EXPECT_DOUBLE_EQ(hour.progressAtMs(start + 3'660'000), 1.0);
    // Without a positive length there is no share to work out, and progress stays 0, even five
    // seconds after the stop.
    EXPECT_DOUBLE_EQ(empty.progressAtMs(start), 0.0);
    EXPECT_DOUBLE_EQ(empty.progressAtMs(start + 5000), 0.0);
    EXPECT_DOUBLE_EQ(backwards.progressAtMs(start), 0.0);
    EXPECT_DOUBLE_EQ(hour.progressAt(QDateTime::fromMSecsSinceEpoch(start + 900'000, Qt::UTC)), 0.25);

    // A copy equals its source, but a programme built anew from the same values does not: == is
    // not a comparison of contents, so code that needs one has to compare the fields.
    const EpgProgram copy = hour;
    EXPECT_EQ(copy, hour);
    EXPECT_NE(EpgProgram("c", "T", {}, start, start + 3'600'000), hour);
}
