// The download and screenshot naming rules and the downloading overlay's
// figures, as tables.
#include "core/l10n/locale_format.h"
#include "features/player/capture/download_format.h"
#include "features/player/capture/download_names.h"
#include "features/player/capture/download_service.h"
#include "features/player/capture/download_toast_data.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using namespace std::chrono_literals;

// The extension is read from the path alone, so the query in "123.MKV?token=1" plays no part, and
// the result is in lower case. An ending counts when it has one to four letters or digits: "m3u8"
// passes with four, "webm5" fails with five. Everything else, down to an address that does not
// parse, falls back to "mp4", so a caller gets a usable extension for each of these rows.
TEST(DownloadRules, ExtensionFromTheLastPathSegment) {
    const struct {
        const char *url;
        const char *extension;
    } cases[] = {
        {"http://host/movie/u/p/123.mkv", "mkv"},
        {"http://host/movie/u/p/123.MKV?token=1", "mkv"},
        {"http://host/movie/u/p/123", "mp4"},         // no dot
        {"http://host/movie/u/p/123.webm5", "mp4"},   // five characters
        {"http://host/movie/u/p/123.", "mp4"},        // a dot at the end
        {"http://host/a.b/123", "mp4"},               // the dot is not in the last segment
        {"http://host/x/1.m3u8", "m3u8"},
        {"http://host/x/list.m3u", "m3u"},
        {"http://host/x/1.t-s", "mp4"},               // not letters and digits
        {"http://host/", "mp4"},
        {"http://[broken", "mp4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(extensionFromUrl(QString::fromUtf8(c.url)), QString::fromUtf8(c.extension)) << c.url;
}

// Whitespace has to be folded before control characters are replaced: a tab or newline is both,
// and "A\t\tB" must give "A B", not "A__B". In "../../x" the slashes become underscores and the
// leading dots go, which leaves "_.._x". A title with nothing left after that, such as "..", takes
// the fallback name passed as the second argument.
TEST(DownloadRules, TitlesBecomeSafeFileNames) {
    const struct {
        QString title;
        QString name;
    } cases[] = {
        {QStringLiteral("Film: Chapter 1/2"), QStringLiteral("Film_ Chapter 1_2")},
        {QStringLiteral("  A\t\tB \n C  "), QStringLiteral("A B C")},
        {QStringLiteral("a\\b*c?d\"e<f>g|h"), QStringLiteral("a_b_c_d_e_f_g_h")},
        {QStringLiteral("../../x"), QStringLiteral("_.._x")},
        {QStringLiteral(".hidden"), QStringLiteral("hidden")},
        {QStringLiteral(".."), QStringLiteral("morvet")},
        {QStringLiteral(""), QStringLiteral("morvet")},
        {QStringLiteral("   "), QStringLiteral("morvet")},
        {QStringLiteral("bell\x07" "and\x1b" "esc"), QStringLiteral("bell_and_esc")},
        {QStringLiteral("Gece Yarısı Ekspresi"), QStringLiteral("Gece Yarısı Ekspresi")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sanitize(c.title, QStringLiteral("morvet")), c.name) << c.title.toStdString();
}

TEST(DownloadRules, LongTitlesAreCutOnACharacterBoundary) {
    // "ş" takes two bytes, "😀" four: the cut never splits one.
    for (const QString &unit : {QStringLiteral("ş"), QStringLiteral("😀"), QStringLiteral("a")}) {
        // In UTF-8 the three titles are 600, 1200 and 300 bytes long. The "a" title is the
        // shortest, so the lower bound below can hold for it only while the limit is under 304
        // bytes.
        const QString name = sanitize(unit.repeated(300), QStringLiteral("morvet"));
        SCOPED_TRACE(unit.toStdString());
        EXPECT_LE(name.toUtf8().size(), kMaxBaseNameBytes);
        // The longest character here takes four bytes, so stopping at a whole character wastes at
        // most three. A result shorter than that means the cut removed more than it had to.
        EXPECT_GT(name.toUtf8().size(), kMaxBaseNameBytes - 4);
        // A QString holds UTF-16, where "😀" is a pair of units. Half a pair has no valid UTF-8
        // form and comes back as a different character, so the round trip exposes it.
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name) << "whole characters only";
        EXPECT_TRUE(name.startsWith(unit));
        // Both sizes count UTF-16 units, two for "😀" and one for the others. A remainder would
        // mean a partial unit at the end.
        EXPECT_EQ(name.size() % unit.size(), 0);
    }
}

// A number is free when neither the file nor its ".part" exists. Without the second condition a
// new download could pick the name that an unfinished one is about to take.
TEST(DownloadRules, FreeNamesCountUpPastFilesAndUnfinishedDownloads) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    EXPECT_EQ(QFileInfo(firstFreeName(folder, "Film", "mkv")).fileName(), "Film.mkv");
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(QDir(folder).filePath("Film.mkv")).open(QIODevice::WriteOnly);
    EXPECT_EQ(QFileInfo(firstFreeName(folder, "Film", "mkv")).fileName(), "Film (1).mkv");
    // Just the ".part" exists here, not "Film (1).mkv" itself, and the count still moves on to 2.
    QFile(QDir(folder).filePath("Film (1).mkv.part")).open(QIODevice::WriteOnly);
    EXPECT_EQ(QFileInfo(firstFreeName(folder, "Film", "mkv")).fileName(), "Film (2).mkv");

    EXPECT_TRUE(isDirectlyInside(QDir(folder).filePath("x.mp4"), folder));
    // The path is judged after its ".." is resolved; a plain prefix comparison would accept it,
    // because the text does begin with the folder.
    EXPECT_FALSE(isDirectlyInside(QDir(folder).filePath("../x.mp4"), folder));
    EXPECT_FALSE(isDirectlyInside(QDir(folder).filePath("sub/x.mp4"), folder));
}

// The downloading overlay's figures as the Turkish screen writes them.
TEST(DownloadRules, OverlayFigures) {
    auto english = std::make_shared<const Translations>(QStringLiteral("en"),
                                                        Translations::readFlatTable(QStringLiteral("en"), QString()));
    const LocaleFormat turkish(
        Translations(QStringLiteral("tr"), Translations::readFlatTable(QStringLiteral("tr"), QString()), english));
    // Two units are written and the rest is dropped: 3725 s is 1 h 2 min 5 s and shows as "1 sa 2
    // dk". The smaller unit stays even at zero, as in "1 sa 0 dk"; below a minute the seconds
    // stand alone.
    const struct {
        std::chrono::seconds left;
        const char *text;
    } etas[] = {
        {3725s, "1 sa 2 dk"}, {3600s, "1 sa 0 dk"}, {125s, "2 dk 5 sn"}, {60s, "1 dk 0 sn"}, {40s, "40 sn"}, {0s, "0 sn"},
    };
    for (const auto &c : etas)
        EXPECT_EQ(turkish.shortDuration(c.left), QString::fromUtf8(c.text)) << c.left.count();

    // Units step by 1024, with one decimal for KB and MB and two for GB. The unit is chosen before
    // rounding: 1048575 bytes is one short of a megabyte, so it stays in KB and rounds up to
    // "1.024,0 KB". The dot groups thousands and the comma marks decimals.
    constexpr double kGiB = 1024.0 * 1024 * 1024;
    const struct {
        double bytes;
        const char *text;
    } sizes[] = {
        {0, "0 B"},           {1023, "1.023 B"},      {1024, "1,0 KB"},          {1536, "1,5 KB"},
        {1048575, "1.024,0 KB"}, {1048576, "1,0 MB"}, {3 * kGiB, "3,00 GB"}, {1.5 * kGiB, "1,50 GB"},
    };
    for (const auto &c : sizes)
        EXPECT_EQ(turkish.bytes(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
    EXPECT_EQ(turkish.bytesPerSecond(1536), "1,5 KB/s");

    // Known only with a total and a speed above 1 byte per second.
    EXPECT_EQ(timeLeft(100, 1100, 8.0), std::optional<std::chrono::seconds>(125s));
    // 1000 bytes at 3 per second is 333.3 s, given as whole seconds.
    EXPECT_EQ(timeLeft(0, 1000, 3.0), std::optional<std::chrono::seconds>(333s));
    EXPECT_EQ(timeLeft(100, std::nullopt, 8.0), std::nullopt);
    EXPECT_EQ(timeLeft(100, 1100, 1.0), std::nullopt);
    EXPECT_EQ(timeLeft(100, 1100, std::nullopt), std::nullopt);
}

// The rows share one reporter and depend on their order, since each is measured against the last
// report made. The row at 1000 is quiet because the last report came at 800; the one at 1250 is
// 450 ms after it and goes out. The speed is the average since the start, 1250 bytes in 1.25 s,
// not the rate since the previous report.
TEST(DownloadRules, ReportsAtMostEvery400MsPlusTheForcedLast) {
    ManualClock clock(1'000'000);
    DownloadProgressReporter reporter(clock);
    const struct {
        qint64 atMs; // since the start
        qint64 received;
        bool force;
        bool reported;
        std::optional<double> speed;
    } steps[] = {
        {0, 10, false, false, std::nullopt},     // the first 400 ms are quiet
        {399, 20, false, false, std::nullopt},
        {400, 30, false, true, std::nullopt},    // no speed in the first second
        {600, 40, false, false, std::nullopt},
        {800, 50, false, true, std::nullopt},
        {1000, 60, false, false, std::nullopt},  // 200 ms after the last one
        {1250, 1250, false, true, 1000.0},
        {1300, 1300, true, true, 1300 / 1.3},    // forced: whatever the time
        {1301, 1301, true, true, 1301 / 1.301},
    };
    for (const auto &s : steps) {
        clock.setMs(1'000'000 + s.atMs);
        const std::optional<DownloadProgress> report = reporter.offer(s.received, 2000, s.force);
        SCOPED_TRACE(s.atMs);
        // Fatal on purpose: the lines below read the report through the optional.
        ASSERT_EQ(report.has_value(), s.reported);
        if (!report)
            continue;
        EXPECT_EQ(report->received, s.received);
        EXPECT_EQ(report->total, 2000);
        EXPECT_DOUBLE_EQ(*report->fraction, s.received / 2000.0);
        ASSERT_EQ(report->bytesPerSecond.has_value(), s.speed.has_value());
        if (s.speed) {
            EXPECT_NEAR(*report->bytesPerSecond, *s.speed, 1e-6);
        }
    }
    // Without a total there is no fraction; past the total it stays at 1.
    clock.advanceMs(1000);
    // The added second puts the call past the 400 ms interval, so a report is due without forcing
    // it and the optional can be read.
    EXPECT_EQ(reporter.offer(5, std::nullopt)->fraction, std::nullopt);
    clock.advanceMs(1000);
    // 5000 of 2000 would be 2.5; the fraction is capped.
    EXPECT_EQ(reporter.offer(5000, 2000)->fraction, 1.0);
}

TEST(DownloadRules, OutcomesBecomeNoticeRecords) {
    // The generic parameter keeps the concrete exception type. Taking a base class by value would
    // slice the exception, and the outcomes below are told apart by type and flags.
    const auto failed = [](auto exception) { return DownloadToastData::failed(std::make_exception_ptr(exception)); };
    // The arguments after the message are the unsupported flag, then the cancelled flag.
    EXPECT_EQ(failed(DownloadException("cancelled", false, true)).state, DownloadToastState::Cancelled);
    EXPECT_EQ(failed(DownloadException("HLS / playlist", true)).state, DownloadToastState::Unsupported);
    const DownloadToastData error = failed(DownloadException("HTTP 404"));
    EXPECT_EQ(error.state, DownloadToastState::Error);
    EXPECT_EQ(error.message, "HTTP 404");
    const DownloadToastData other = failed(AppError("cannot create the downloads folder"));
    EXPECT_EQ(other.state, DownloadToastState::Error);
    // The text of an exception that is not a DownloadException is not passed on to the notice; the
    // state alone says that it failed.
    EXPECT_EQ(other.message, std::nullopt);

    const DownloadToastData saved = DownloadToastData::saved({"/home/u/Documents/morvet/downloads/Film.mkv"});
    EXPECT_EQ(saved.state, DownloadToastState::Success);
    EXPECT_EQ(saved.fileName, "Film.mkv");
    EXPECT_EQ(saved.folder, "/home/u/Documents/morvet/downloads");
    EXPECT_EQ(saved.filePath, "/home/u/Documents/morvet/downloads/Film.mkv");

    EXPECT_EQ(toString(DownloadToastState::Unsupported), "DownloadToastState.unsupported");
    EXPECT_EQ(DownloadException("HTTP 404").toString(), "DownloadException(HTTP 404)");
}
