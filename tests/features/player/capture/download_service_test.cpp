// DownloadService against the loopback media server: whole files, resumes
// after a dropped connection, servers that ignore ranges, refusals, names,
// cancellation and what is left on disk afterwards.
#include "features/player/capture/download_service.h"

#include "core/config/app_paths.h"
#include "core/state/app_scope.h"
#include "core/state/clock.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"
#include "support/files.h"
#include "support/media_file_server.h"
#include "support/test_http_server.h"

#include <QDir>
#include <QScopeGuard>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::MediaFileServer;

namespace {

using Fault = MediaFileServer::Fault;

// The fixed seed gives the same bytes in each run, so a mismatch can be reproduced. Random content
// also makes a repeated, missing or shifted stretch show up in a comparison, which a uniform fill
// would hide.
QByteArray payload(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(42);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// N of a "bytes=N-" header, or -1.
qint64 resumedAt(const QByteArray &range) {
    // Just the open-ended form is accepted, so a closed range such as "bytes=5-9" gives -1, as
    // does the empty header of a first request.
    if (!range.startsWith("bytes=") || !range.endsWith('-'))
        return -1;
    bool ok = false;
    // The 7 is the six characters of "bytes=" plus the closing dash: "bytes=500000-" has 13
    // characters, which leaves the 6 digits from position 6. For "bytes=-" nothing is left, the
    // conversion fails and the result is -1.
    const qint64 at = range.mid(6, range.size() - 7).toLongLong(&ok);
    return ok ? at : -1;
}

class DownloadServiceTest : public test::AppScopeTest {
protected:
    void SetUp() override {
        AppScopeTest::SetUp();
        // A fatal failure in SetUp() keeps the test body from running, so no test goes on without
        // a folder to serve from.
        ASSERT_TRUE(m_media.isValid());
        // This is 2,097,473 bytes, more than the largest cut-off used below (1,048,583), so each
        // broken or stalled answer stops inside the file. The odd 321 keeps the end off a round
        // block size.
        m_bytes = payload(2 * 1024 * 1024 + 321);
        test::writeFile(m_media.filePath("film.mkv"), m_bytes);
        m_server = std::make_unique<MediaFileServer>(m_media.path());
        // Time stands still: only the forced last report comes.
        AppScope::current().override<Clock>(std::make_unique<ManualClock>());
    }

    // The ranges the server saw, with a repeat of the first request folded
    // away: when the server's reset reaches the client before any of the
    // body, Qt sends the same request once more by itself, so a busy machine
    // sometimes shows "", "", "bytes=N-".
    QList<QByteArray> resumeRequests() const {
        // The loop stops at two entries. "", "", "bytes=7-" becomes "", "bytes=7-", while a plain
        // "", "" is left as it is, so a client that starts over instead of resuming is still
        // noticed.
        QList<QByteArray> ranges = m_server->ranges();
        while (ranges.size() > 2 && ranges[0].isEmpty() && ranges[1].isEmpty())
            ranges.removeFirst();
        return ranges;
    }
    QString url(const QString &path) const { return m_server->url(path).toString(); }
    QString folder() const { return QDir(AppPaths::documents()).filePath(QStringLiteral("morvet/downloads")); }
    // Hidden and system entries are included so that no leftover escapes the check. The names come
    // sorted, which the expected lists rely on, and a folder that does not exist gives an empty
    // list.
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QString download(const QString &title, const QString &address) {
        // The reports belong to the latest download alone, even when a test runs several.
        m_reports.clear();
        DownloadResult result = await(m_service.download(
            [this](const DownloadProgress &p) { m_reports.append(p); }, title, address));
        return result.file;
    }
    // The failure of a download that must fail.
    DownloadException failure(const QString &title, const QString &address) {
        // This relies on await() passing the coroutine's exception on to its caller. Another
        // exception type is not caught here and fails the test by itself.
        try {
            download(title, address);
        } catch (const DownloadException &e) {
            return e;
        }
        // A fatal ASSERT cannot be used in a function that returns a value, so the failure is
        // recorded and a blank exception is returned for the caller's checks.
        ADD_FAILURE() << "the download did not fail";
        return DownloadException(QString());
    }

    // Members are destroyed in reverse order: the service goes before the server it reads from,
    // and the server before the folder it serves.
    QTemporaryDir m_media;
    QByteArray m_bytes;
    std::unique_ptr<MediaFileServer> m_server;
    DownloadService m_service{DownloadService::Options{}};
    QList<DownloadProgress> m_reports;
};

} // namespace

TEST_F(DownloadServiceTest, SavesTheWholeFileUnderTheTitleAndNumbersNameClashes) {
    const QString first = download(QStringLiteral("Film: Chapter 1/2"), url("/film.mkv"));
    EXPECT_EQ(first, QDir(folder()).filePath(QStringLiteral("Film_ Chapter 1_2.mkv")));
    EXPECT_EQ(test::readFile(first), m_bytes);
    ASSERT_FALSE(m_reports.isEmpty());
    EXPECT_EQ(m_reports.last().received, m_bytes.size());
    EXPECT_EQ(m_reports.last().total, m_bytes.size());
    EXPECT_EQ(m_reports.last().fraction, 1.0);
    EXPECT_EQ(m_reports.last().bytesPerSecond, std::nullopt) << "no time has passed";

    download(QStringLiteral("Film: Chapter 1/2"), url("/film.mkv"));
    download(QStringLiteral("Film: Chapter 1/2"), url("/film.mkv"));
    // The numbered names sort first because a space comes before a dot.
    EXPECT_EQ(files(), QStringList({"Film_ Chapter 1_2 (1).mkv", "Film_ Chapter 1_2 (2).mkv", "Film_ Chapter 1_2.mkv"}));
    EXPECT_EQ(m_server->ranges(), QList<QByteArray>({"", "", ""})) << "no existing file is resumed";
}

TEST_F(DownloadServiceTest, ADroppedConnectionIsResumedWithARangeAndTheFileIsExact) {
    // Seven bytes past 1 MiB, so the resume point does not depend on a round block boundary.
    const qint64 dropAt = 1024 * 1024 + 7;
    // A queued fault is used up by one request, so the resume gets a normal answer. setFault() in
    // the tests below stays in force for the requests that follow.
    m_server->queueFault(Fault::DropConnection, dropAt);
    const QString file = download(QStringLiteral("Film"), url("/film.mkv"));
    EXPECT_EQ(test::readFile(file), m_bytes);
    // The resume starts where the file ended (what the connection delivered
    // before it broke: at most the bytes the server sent).
    const QList<QByteArray> ranges = resumeRequests();
    ASSERT_EQ(ranges.size(), 2);
    EXPECT_EQ(ranges[0], "");
    EXPECT_LE(resumedAt(ranges[1]), dropAt);
    // Zero would mean that the client threw away what it had and asked for everything again.
    EXPECT_GT(resumedAt(ranges[1]), 0);
    EXPECT_EQ(files(), QStringList{"Film.mkv"});
}

// The two faults are taken in order: the first answer breaks at 500,000 bytes, then the resume
// gets the file from byte 0 instead of the rest. Appending that answer would leave the opening
// bytes in the file twice, so the client has to drop what it saved before it writes.
TEST_F(DownloadServiceTest, AResumeAnsweredWithTheWholeFileStartsTheFileAgain) {
    m_server->queueFault(Fault::DropConnection, 500'000);
    m_server->queueFault(Fault::IgnoreRange);
    const QString file = download(QStringLiteral("Film"), url("/film.mkv"));
    EXPECT_EQ(test::readFile(file), m_bytes) << "the first bytes are not kept twice";
    const QList<QByteArray> ranges = resumeRequests();
    ASSERT_EQ(ranges.size(), 2);
    // Shows that a range really was asked for; otherwise the second fault would have had nothing
    // to ignore.
    EXPECT_GT(resumedAt(ranges[1]), 0);
}

TEST_F(DownloadServiceTest, AConnectionThatDropsForGoodIsAFailureAndLeavesNothing) {
    m_server->queueFault(Fault::DropConnection, 400'000);
    // The queued fault is spent on the first request, so the download has a partial file before
    // the resumes stop bringing anything.
    m_server->setFault(Fault::DropConnection, 0); // every resume: the headers, then nothing
    const DownloadException e = failure(QStringLiteral("Film"), url("/film.mkv"));
    EXPECT_FALSE(e.cancelled());
    EXPECT_FALSE(e.unsupported());
    EXPECT_EQ(e.message(), "the server closed the connection");
    EXPECT_EQ(files(), QStringList()) << "neither a short file nor its .part";
}

// Each retry delivers 300,000 bytes, but from the start of the file, so the file never grows past
// that point. Giving up therefore has to depend on how far the file gets: a rule that took any
// received byte as progress would retry for ever.
TEST_F(DownloadServiceTest, AServerThatIgnoresRangesAndBreaksOffEveryTimeGetsNowhereAndFails) {
    m_server->setFault(Fault::DropIgnoringRange, 300'000);
    const DownloadException e = failure(QStringLiteral("Film"), url("/film.mkv"));
    EXPECT_FALSE(e.cancelled());
    EXPECT_EQ(files(), QStringList());
}

// With no size to compare against, the end of the body is taken as the end of the file, and the
// reports carry neither a total nor a fraction.
TEST_F(DownloadServiceTest, WithoutAnAnnouncedSizeABodyThatEndsAtItsEndIsSaved) {
    m_server->setFault(Fault::NoLength);
    const QString file = download(QStringLiteral("Film"), url("/film.mkv"));
    EXPECT_EQ(test::readFile(file), m_bytes);
    ASSERT_FALSE(m_reports.isEmpty());
    EXPECT_EQ(m_reports.last().total, std::nullopt);
    EXPECT_EQ(m_reports.last().fraction, std::nullopt);
}

TEST_F(DownloadServiceTest, StatusesAndConnectionsThatFail) {
    // Port 0 lets the system pick a free port. Once the listener is closed nobody answers there,
    // which gives a refused connection without a hard-coded number. The address is built first
    // because a closed server reports port 0.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/film.mkv").arg(closed.serverPort());
    closed.close();

    const struct {
        QString address;
        QString message;
    } cases[] = {
        {url("/missing.mkv"), QStringLiteral("HTTP 404")},
        {refused, QStringLiteral("connection refused")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        const DownloadException e = failure(QStringLiteral("Film"), c.address);
        EXPECT_EQ(e.message(), c.message);
        EXPECT_FALSE(e.unsupported());
        EXPECT_EQ(files(), QStringList());
    }
}

TEST_F(DownloadServiceTest, RefusesWhatItCannotDownloadBeforeWritingAnything) {
    // Two separate reasons to refuse: a playlist extension in either case, and an address that is
    // not a web address. The rtmp and ftp rows end in ordinary video extensions, so a check of the
    // extension alone would let them through.
    for (const QString &address :
         {url("/live/index.m3u8"), url("/list.M3U"), QStringLiteral("file:///etc/passwd"),
          QStringLiteral("rtmp://127.0.0.1/live/1.mp4"), QStringLiteral("ftp://127.0.0.1/film.mkv"),
          QStringLiteral("not an address")}) {
        SCOPED_TRACE(address.toStdString());
        const DownloadException e = failure(QStringLiteral("Film"), address);
        EXPECT_TRUE(e.unsupported());
        EXPECT_FALSE(e.cancelled());
    }
    EXPECT_EQ(failure(QStringLiteral("Film"), url("/x/index.m3u8")).message(), "HLS / playlist");
    // No request and no folder: the refusal comes before the network or the disk is touched.
    EXPECT_EQ(m_server->requestCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(DownloadServiceTest, TitlesThatLookLikePathsStayInsideTheFolder) {
    for (const QString &title : {QStringLiteral("../../x"), QStringLiteral("/etc/passwd"), QStringLiteral(".."),
                                 QStringLiteral("")}) {
        SCOPED_TRACE(title.toStdString());
        const QString file = download(title, url("/film.mkv"));
        // Canonical paths resolve links and "..", so the comparison holds even when the temporary
        // folder is itself reached through a link.
        EXPECT_EQ(QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath(),
                  QFileInfo(folder()).canonicalFilePath());
    }
    // ".." and the empty title both fall back to "morvet", so the second of them is numbered.
    EXPECT_EQ(files(), QStringList({"_.._x.mkv", "_etc_passwd.mkv", "morvet (1).mkv", "morvet.mkv"}));
}

TEST_F(DownloadServiceTest, CancellingRemovesThePartialFile) {
    // The server sends 300,000 bytes and then holds the connection, so the download stays in
    // progress until it is cancelled.
    m_server->setFault(Fault::Stall, 300'000);
    std::optional<DownloadException> failure;
    bool done = false;
    // The coroutine reaches its captures through the lambda object, so the lambda has to be a
    // named variable that outlives it; calling a temporary would leave the captures dangling after
    // the first suspension.
    auto running = [&]() -> QCoro::Task<> {
        try {
            QCoro::Task<DownloadResult> task = m_service.download({}, QStringLiteral("Film"), url("/film.mkv"));
            co_await task;
        } catch (const DownloadException &e) {
            failure = e;
        }
        done = true;
    };
    QCoro::Task<> task = running();
    // However the checks below end, the download ends before the test does
    // (a download left running would resume into a test that has gone).
    const auto ending = qScopeGuard([&] {
        // The guard is declared last and so runs first, while the flag, the lambda and the task
        // still exist. After a passing test nothing is running any more and the wait ends at once.
        m_service.cancel();
        test::waitUntil([&] { return done; }, 30'000);
    });
    const QString part = QDir(folder()).filePath(QStringLiteral("Film.mkv.part"));
    // On a loaded machine the first bytes may take a while.
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(part).size() == 300'000; }, 30'000));
    EXPECT_TRUE(m_service.isRunning());

    m_service.cancel();
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    // Fatal, because the checks below read the exception through the optional.
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->cancelled());
    EXPECT_EQ(failure->message(), "cancelled");
    EXPECT_EQ(files(), QStringList());
    EXPECT_FALSE(m_service.isRunning());
}

TEST_F(DownloadServiceTest, TheEndOfACancelledDownloadComesOnceItsPartialFileIsGone) {
    // What the player's exit task waits for before the process ends.
    EXPECT_TRUE(m_service.ended().isFinished()); // none runs
    m_server->setFault(Fault::Stall, 300'000);
    bool done = false;
    auto running = [&]() -> QCoro::Task<> {
        try {
            QCoro::Task<DownloadResult> task = m_service.download({}, QStringLiteral("Film"), url("/film.mkv"));
            // The exception is expected here; this test looks at when the end comes, not at how it
            // is reported.
            co_await task;
        } catch (const DownloadException &) {
        }
        done = true;
    };
    QCoro::Task<> task = running();
    const auto ending = qScopeGuard([&] {
        m_service.cancel();
        test::waitUntil([&] { return done; }, 30'000);
    });
    const QString part = QDir(folder()).filePath(QStringLiteral("Film.mkv.part"));
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(part).size() == 300'000; }, 30'000));
    // Taken while the download runs. With none running ended() is already finished, as checked
    // above, so a future fetched after the cancel could be finished without proving anything.
    const QFuture<void> ended = m_service.ended();
    EXPECT_FALSE(ended.isFinished());

    m_service.cancel();
    ASSERT_TRUE(test::waitUntil([&] { return ended.isFinished(); }));
    // Checked without another wait: the future may finish only after the partial file has been
    // removed, or a process that exits on it could leave the file behind.
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_EQ(files(), QStringList());
    const QFuture<void> writes = DownloadService::fileWritesDone();
    ASSERT_TRUE(test::waitUntil([&] { return writes.isFinished(); }));
}

TEST_F(DownloadServiceTest, AsksAsAMediaPlayerAndFollowsAtMostEightRedirects) {
    test::TestHttpServer server;
    server.route(QStringLiteral("/film.mkv"), test::TestResponse::withType("video/x-matroska", m_bytes.left(1000)));
    // Each hop points to the one below it and /hop1 to the file, so /hop8 needs eight redirects,
    // the most allowed, and /hop9 needs one too many.
    for (int i = 1; i <= 9; ++i) {
        const QByteArray next = i == 1 ? "/film.mkv" : "/hop" + QByteArray::number(i - 1);
        server.route(QStringLiteral("/hop%1").arg(i), test::TestResponse::redirect(next));
    }
    const QString file = download(QStringLiteral("Film"), server.url(QStringLiteral("/hop8")).toString());
    EXPECT_EQ(test::readFile(file), m_bytes.left(1000));
    // The last request is the one for the file itself, so these headers have survived all eight
    // redirects.
    const test::TestRequest last = server.lastRequest();
    EXPECT_EQ(last.header("User-Agent"), "VLC/3.0.20 LibVLC/3.0.20");
    EXPECT_EQ(last.header("Accept"), "*/*");
    EXPECT_FALSE(last.hasHeader("Range"));

    const DownloadException e = failure(QStringLiteral("Film"), server.url(QStringLiteral("/hop9")).toString());
    EXPECT_EQ(e.message(), "too many redirects");
    // "/hop8" has no extension, so the name gets the fallback "mp4", although the redirects end at
    // an .mkv. The list also shows that the failed second download left nothing.
    EXPECT_EQ(files(), QStringList{"Film.mp4"}) << "named by the address asked for";
}
