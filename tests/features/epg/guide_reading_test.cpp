// Guides as providers publish them: times with zone abbreviations, files
// gzip-compressed once or twice (served as plain files, without a content
// encoding), and a guide that is a file on this computer.
#include "features/epg/epg_providers.h"
#include "features/epg/gzip_reader.h"
#include "features/epg/xmltv_parser.h"

#include "support/files.h"
#include "support/gzip.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"
#include "support/source_rows.h"
#include "support/test_http_server.h"

#include <QTemporaryDir>

using namespace morvet;
using morvet::test::await;

namespace {

const QDateTime kCreated = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// A guide of `count` programmes on three channels.
QByteArray guideOf(int count, const QByteArray &head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") {
    QByteArray text = head + "<tv>\n";
    for (int i = 0; i < count; ++i) {
        auto stamp = [](qint64 secs) {
            return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString("yyyyMMddHHmmss").toLatin1();
        };
        // Programme 0 starts at 08:00 UTC on 1 May 2024 and each later one 1800 seconds on.
        // Channels take turns through i % 3, so programmes of one channel do not overlap: ch0 has
        // 08:00-08:30, then 09:30-10:00.
        const qint64 start = 1'714'550'400 + qint64(i) * 1800;
        text += "<programme channel=\"ch" + QByteArray::number(i % 3) + "\" start=\"" + stamp(start) +
                " +0000\" stop=\"" + stamp(start + 1800) + " +0000\"><title>Show " +
                QByteArray::number(i) + "</title><desc>Episode " + QByteArray::number(i) +
                " of a long running series, told once more.</desc></programme>\n";
    }
    return text + "</tv>\n";
}

QString fileWith(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    test::writeFile(path, bytes);
    return path;
}

// One string of channel, start and title per programme, so two readings compare as lists. Stop and
// description are not part of it.
QStringList titles(const QList<EpgProgram> &programs) {
    QStringList out;
    for (const EpgProgram &p : programs)
        out << p.channelId() + QLatin1Char(' ') + QString::number(p.startMs()) + QLatin1Char(' ') + p.title();
    return out;
}

// Gives the error's message, or "read" when the file was parsed. Just XmltvError is caught, so any
// other exception fails the calling test.
std::string failureOf(const QString &path) {
    try {
        XmltvParser::parseFile(path);
    } catch (const XmltvError &e) {
        return e.message().toStdString();
    }
    return "read";
}

} // namespace

// Each zone gets one programme in a single document, so programs[i] belongs to cases[i]. The
// offset is subtracted from the local time: IST is 330 minutes east, so 00:05 on 29 August is
// 18:35 UTC on the 28th, while -05:30 gives 05:35 UTC on the 29th. Lower-case "bst" counts like
// "BST".
TEST(GuideTimes, ZoneAbbreviationsAreReadAsTheirOffsets) {
    // 29 August 2001, 00:05 local, in each zone -> minutes east of UTC.
    const struct {
        const char *zone;
        int minutes;
    } cases[] = {
        {"UTC", 0},     {"GMT", 0},     {"Z", 0},        {"BST", 60},     {"IST", 330},    {"WET", 0},
        {"WEST", 60},   {"CET", 60},    {"CEST", 120},   {"EET", 120},    {"EEST", 180},   {"MSK", 180},
        {"EST", -300},  {"EDT", -240},  {"CST", -360},   {"CDT", -300},   {"MST", -420},   {"MDT", -360},
        {"PST", -480},  {"PDT", -420},  {"AKST", -540},  {"AKDT", -480},  {"HST", -600},   {"AEST", 600},
        {"AEDT", 660},  {"ACST", 570},  {"AWST", 480},   {"NZST", 720},   {"NZDT", 780},   {"JST", 540},
        {"KST", 540},   {"bst", 60},    {"+0100", 60},   {"-05:30", -330},
    };
    QByteArray document = "<tv>";
    for (const auto &c : cases)
        document += QByteArray("<programme channel=\"") + c.zone + "\" start=\"20010829000500 " + c.zone +
                    "\" stop=\"20010829010500 " + c.zone + "\"><title>T</title></programme>";
    document += "</tv>";
    const qint64 local = QDateTime(QDate(2001, 8, 29), QTime(0, 5), Qt::UTC).toMSecsSinceEpoch();
    // The capture has to exist before the first parse: known zones must log nothing, and an
    // unknown one must log a line.
    test::LogCapture log;
    const QList<EpgProgram> programs = XmltvParser::parse(document);
    ASSERT_EQ(programs.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(programs[qsizetype(i)].startMs(), local - qint64(cases[i].minutes) * 60'000) << cases[i].zone;
        EXPECT_EQ(programs[qsizetype(i)].stopMs() - programs[qsizetype(i)].startMs(), 3'600'000) << cases[i].zone;
    }
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();

    // An unknown zone counts as UTC, and the guide says so once.
    const QList<EpgProgram> odd = XmltvParser::parse(QByteArray(
        "<tv><programme channel=\"a\" start=\"20010829000500 XYZ\" stop=\"20010829010500 XYZ\"><title>A</title>"
        "</programme><programme channel=\"a\" start=\"20010829010500 QQQ\"><title>B</title></programme></tv>"));
    // B has no stop and no later programme on channel a to end it, so A alone is left.
    ASSERT_EQ(odd.size(), 1);
    EXPECT_EQ(odd[0].startMs(), local);
    // The log was empty after the first parse, so this line comes from the second document. It
    // names XYZ, the zone met first; QQQ adds no line of its own.
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("[Morvet] EPG time zone \"XYZ\"")) << lines[0].toStdString();
}

TEST(GuideFiles, CompressedGuidesReadLikeThePlainOne) {
    QTemporaryDir dir;
    const QByteArray plain = guideOf(3000);
    // A document type with an internal subset sends the reading round
    // twice (the fast scanner declines it, expat reads from the start).
    const QByteArray declined = guideOf(50, "<?xml version=\"1.0\"?>\n<!DOCTYPE tv [<!ENTITY x \"y\">]>\n");
    const QList<EpgProgram> want = XmltvParser::parse(plain);
    ASSERT_EQ(want.size(), 3000);
    // bytes is what lies on disk, inner the text that must come out once all layers are removed.
    // They are equal just for the plain file, which is how the checks below know what counts as
    // compressed. The joined file is split at half its length without regard to tags, so the text
    // has to run on across the border between members.
    const struct {
        const char *name;
        QByteArray bytes;
        QByteArray inner;
    } files[] = {
        {"guide.xml", plain, plain},
        {"guide.xml.gz", test::gzipped(plain), plain},
        {"guide.gz.gz", test::gzipped(test::gzipped(plain, 1), 9), plain},
        // Joined files: members one after another.
        {"joined.xml.gz", test::gzipped(plain.first(plain.size() / 2)) + test::gzipped(plain.sliced(plain.size() / 2)),
         plain},
        // Whatever the name says, the first bytes tell.
        {"guide.txt", test::gzipped(plain), plain},
        {"declined.xml.gz", test::gzipped(declined), declined},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        const QString path = fileWith(dir, f.name, f.bytes);
        EXPECT_EQ(titles(XmltvParser::parseFile(path)), titles(XmltvParser::parse(f.inner)));
        // Through the file window: the text comes out whole, and again from
        // the start after a seek back.
        GuideFile file(path);
        EXPECT_EQ(file.compressed(), f.bytes != f.inner);
        QByteArray read;
        // The buffer is smaller than each of the texts, so they arrive in several pieces. The loop
        // ends on 0 at the end and on a negative result after an error.
        char buffer[7000];
        for (qint64 n; (n = file.device().read(buffer, sizeof buffer)) > 0;)
            read.append(buffer, n);
        EXPECT_TRUE(read == f.inner);
        // Counts the innermost text, also for the file compressed twice, and stays 0 for a plain
        // file. It is checked before the seeks, after exactly one full pass.
        EXPECT_EQ(file.inflatedBytes(), file.compressed() ? f.inner.size() : 0);
        // The first seek goes back from the end, the second forward from byte 100 to 5000, so the
        // text between has to be skipped. The 50 programmes of the declined guide make about 9000
        // bytes, enough for this read.
        ASSERT_TRUE(file.device().seek(0));
        EXPECT_TRUE(file.device().read(100) == f.inner.first(100));
        ASSERT_TRUE(file.device().seek(5000));
        EXPECT_TRUE(file.device().read(10) == f.inner.sliced(5000, 10));
        EXPECT_TRUE(file.damage().isEmpty());
    }
}

TEST(GuideFiles, DamagedCompressedDataFailsWithAClearError) {
    QTemporaryDir dir;
    const QByteArray packed = test::gzipped(guideOf(3000));
    // XOR with a non-zero value changes each of the 64 bytes. The middle of the file puts them in
    // the packed data, away from the header at the front.
    QByteArray flipped = packed;
    for (qsizetype i = packed.size() / 2; i < packed.size() / 2 + 64; ++i)
        flipped[i] = char(flipped[i] ^ 0x5a);
    const std::string flippedFailure = failureOf(fileWith(dir, "flipped.xml.gz", flipped));
    EXPECT_NE(flippedFailure.find("compressed data cannot be read"), std::string::npos) << flippedFailure;
    EXPECT_NE(failureOf(fileWith(dir, "cut.xml.gz", packed.first(packed.size() * 2 / 3))).find("ends early"),
              std::string::npos);
    // Bytes after the last member that open no new one are left alone.
    EXPECT_EQ(failureOf(fileWith(dir, "padded.xml.gz", packed + QByteArray(512, '\0'))), "read");
    EXPECT_NE(failureOf(dir.filePath("missing.xml.gz")).find("Cannot read the guide file"), std::string::npos);
}

namespace {

// Runs whole fetches for one source, "a". The tests fetch for that id repeatedly, so each
// successful fetch replaces the guide that the one before it stored.
class GuideSourcesTest : public test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        test::listSources(db(), {QStringLiteral("a")});
    }
    IptvSourcePtr m3u(const QString &id, const QString &guide) {
        return std::make_shared<M3uSource>(id, "List " + id, kCreated, m_server.baseUrl() + "/list.m3u", guide);
    }
    // Reads the guide back from the store and not from the fetch result, so it shows what was
    // kept. Titles are gathered channel by channel and then sorted as text, which makes the list
    // independent of channel order: "Show 10" comes before "Show 2".
    QStringList storedTitles(const QString &source) {
        QStringList out;
        const EpgSnapshot back = await(epgService().loadCached());
        for (const QString &channel : back.channelIds(source))
            for (const EpgProgram &p : back.programs(source, channel))
                out << p.title();
        out.sort();
        return out;
    }
    test::TestHttpServer m_server;
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(GuideSourcesTest, AGzipGuideServedAsAPlainFileLoads) {
    const QByteArray plain = guideOf(30);
    m_server.route("/guide.xml.gz", test::TestResponse::withType("application/octet-stream", test::gzipped(plain)));
    m_server.route("/twice", test::TestResponse::withType("application/gzip", test::gzipped(test::gzipped(plain))));
    // Both replies hold the same 30 programmes for the same source. After the second round the
    // store still has 30, not 60, since a fetch replaces the guide instead of adding to it.
    for (const char *path : {"/guide.xml.gz", "/twice"}) {
        SCOPED_TRACE(path);
        const EpgFetch fetched = await(epgService().fetchFor(m3u("a", m_server.baseUrl() + path)));
        ASSERT_EQ(fetched.outcome, EpgFetch::Outcome::Replaced);
        EXPECT_EQ(fetched.channelCount(), 3);
        EXPECT_EQ(storedTitles("a").size(), 30);
    }
}

TEST_F(GuideSourcesTest, AGuideGivenAsALocalFileIsRead) {
    // Guides of 9 and 12 programmes both have three channels, so the title counts tell which of
    // them is stored.
    const QString plain = fileWith(m_dir, "guide.xml", guideOf(9));
    const QString packed = fileWith(m_dir, "guide.xml.gz", test::gzipped(guideOf(12)));
    const QString empty = fileWith(m_dir, "empty.xml", QByteArray());

    // Blanks around the path are trimmed, and the path comes back as a path, not as a URL.
    EXPECT_EQ(EpgService::endpointFor(*m3u("a", "  " + plain + " ")), plain);
    EXPECT_EQ(await(epgService().fetchFor(m3u("a", plain))).outcome, EpgFetch::Outcome::Replaced);
    EXPECT_EQ(storedTitles("a").size(), 9);
    EXPECT_EQ(await(epgService().fetchFor(m3u("a", packed))).channelCount(), 3);
    EXPECT_EQ(storedTitles("a").size(), 12);
    EXPECT_TRUE(QFile::exists(plain)); // the user's file stays where it is

    // An empty file keeps the stored guide, as an empty reply does; a
    // missing one fails the fetch with the file's name.
    EXPECT_EQ(await(epgService().fetchFor(m3u("a", empty))).outcome, EpgFetch::Outcome::EmptyBody);
    EXPECT_EQ(storedTitles("a").size(), 12);
    try {
        await(epgService().fetchFor(m3u("a", m_dir.filePath("gone.xml"))));
        ADD_FAILURE() << "no failure";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().contains("gone.xml")) << e.message().toStdString();
    }
    EXPECT_EQ(storedTitles("a").size(), 12);
    // The source still has a list address on the server, so this shows that reading a local guide
    // asks the server for nothing, the list included.
    EXPECT_TRUE(m_server.requests().isEmpty());
}
