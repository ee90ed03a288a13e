// The player screen's downloads and screenshots through PlayerViewModel: the
// fake player, the manual scheduler, a fake file manager and a real download
// from the loopback media server.
#include "features/player/screen/player_view_model.h"

#include "core/config/app_paths.h"
#include "core/platform/file_manager.h"
#include "features/player/engine/player_session.h"

#include "support/async.h"
#include "support/fake_player_screen.h"
#include "support/files.h"
#include "support/library_fixture.h"
#include "support/media_file_server.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::MediaFileServer;
using morvet::test::waitUntil;

namespace {

// Stands in for the desktop's file manager and notes the paths it is given. The two calls fill
// separate lists, so a test can tell a file that was shown from a folder that was opened.
class FakeFileManager final : public FileManager {
public:
    void showFile(const QString &filePath) override { shown.append(filePath); }
    void openFolder(const QString &folderPath) override { opened.append(folderPath); }
    QStringList shown;
    QStringList opened;
};

// The source and stream ids are fixed, so two items built here differ in nothing but name, address
// and kind.
MediaItem item(const QString &name, const QString &url, MediaKind kind) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("src");
    f.streamId = QStringLiteral("42");
    f.name = name;
    f.streamUrl = url;
    f.kind = kind;
    return MediaItem(std::move(f));
}

// Joins the view model to a fake player, manual time and a real loopback server. The order of the
// members matters when they are destroyed: m_server is declared after m_media, so it goes before
// the temporary folder it serves from is deleted.
class PlayerDownloadsTest : public test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // A fatal failure in the base SetUp() returns from that function alone, so without this
        // check the lines below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        m_scheduler = &useManualScheduler();
        auto files = std::make_unique<FakeFileManager>();
        // The scope takes ownership in the next step; this plain pointer is kept to read the
        // recorded paths later.
        m_files = files.get();
        AppScope::current().override<FileManager>(std::move(files));
        m_env.install();

        ASSERT_TRUE(m_media.isValid());
        // Larger than the 100,000 and 50,000 bytes after which the stall tests stop the server, so
        // a stalled download is a partial one.
        m_bytes = QByteArray(600'000, 'x');
        test::writeFile(m_media.filePath(QStringLiteral("film.mkv")), m_bytes);
        m_server = std::make_unique<MediaFileServer>(m_media.path());
    }
    void TearDown() override {
        // The view model goes while the base fixture is still up, and the drain lets its leftover
        // events run before the base is torn down.
        m_vm.reset();
        test::drainEvents();
        LibraryTest::TearDown();
    }

    QString url(const QString &path) const { return m_server->url(path).toString(); }
    PlayerArgs movie(const QString &path = QStringLiteral("/film.mkv")) {
        return {item(QStringLiteral("Film"), url(path), MediaKind::Movie), false, 0, std::nullopt};
    }
    PlayerArgs live() {
        return {item(QStringLiteral("TR: Haber"), url(QStringLiteral("/live/7.ts")), MediaKind::Live), true, 0,
                std::nullopt};
    }
    // Starts a new screen and waits for its queued events. The assignment builds the new view
    // model before it destroys an old one, so tests that open several in a loop reset m_vm between
    // rounds.
    PlayerViewModel &open(const PlayerArgs &args) {
        m_vm = std::make_unique<PlayerViewModel>();
        // The arguments travel as a location in a QVariant, and they have to be set before
        // start().
        m_vm->setArgsValue(QVariant::fromValue(args.location()));
        m_vm->start();
        test::drainEvents();
        return *m_vm;
    }
    PlayerViewModel &vm() { return *m_vm; }
    PlayerDownloads &downloads() { return *m_vm->downloads(); }
    PlayerCaptures &captures() { return *m_vm->captures(); }
    FakePlayer &player() { return *m_env.player; }

    // Puts the fake player into a given state by hand. The duration is set before the position and
    // playing comes last, so the position is reported against a known length.
    void playAt(qint64 positionMs, qint64 durationMs) {
        player().setDuration(durationMs);
        player().setPosition(positionMs);
        player().setPlaying(true);
        test::drainEvents();
    }
    // Display times pass when a test calls this, not with the wall clock. The drain then delivers
    // what the timers that ran have queued.
    void advance(qint64 ms) {
        m_scheduler->advance(ms);
        test::drainEvents();
    }
    // Waits in real time, because the bytes come from a real server that manual time does not
    // drive. Call it after a download has begun: with none running it returns true at once. After
    // 10 seconds it gives up and returns false.
    bool finished() {
        return waitUntil([&] { return !downloads().downloading(); }, 10'000);
    }
    QString downloadsFolder() const { return QDir(AppPaths::documents()).filePath(QStringLiteral("morvet/downloads")); }
    // Lists a leftover .part file as well as finished ones, so an empty list means that neither is
    // there. A folder that does not exist also gives an empty list.
    QStringList downloaded() const { return QDir(downloadsFolder()).entryList(QDir::Files); }

    ManualScheduler *m_scheduler = nullptr;
    FakeFileManager *m_files = nullptr;
    test::FakePlayerScreen m_env;
    std::unique_ptr<PlayerViewModel> m_vm;
    QTemporaryDir m_media;
    QByteArray m_bytes;
    std::unique_ptr<MediaFileServer> m_server;
};

QImage frame() {
    QImage image(32, 18, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

} // namespace

TEST_F(PlayerDownloadsTest, ADownloadStopsPlaybackThenReopensAtThePlaceAndInTheStateItWas) {
    // Both rounds save into the same folder. The second finds Film.mkv from the first, which is
    // why its file is expected as "Film (1).mkv".
    for (const bool wasPlaying : {true, false}) {
        SCOPED_TRACE(wasPlaying ? "playing" : "paused");
        open(movie());
        // 12 minutes of a 90-minute film: 12 * 60,000 = 720,000 ms, the start position expected in
        // the "open" call below.
        playAt(12 * 60'000, 90 * 60'000);
        if (!wasPlaying) {
            vm().togglePlayPause();
            test::drainEvents();
        }
        // Forgets the open made by start(), so the calls counted below belong to the download.
        player().clearCalls();

        downloads().toggle();
        test::drainEvents();
        // The stop has to come before anything else reaches the player. value(0) gives an empty
        // string if nothing was recorded, so the check fails instead of reading past the end.
        EXPECT_EQ(player().callNames().value(0), "stop");
        EXPECT_TRUE(downloads().downloading());
        EXPECT_FALSE(vm().controlsShown()) << "the controls are hidden while a download runs";
        EXPECT_FALSE(downloads().toastShown()) << "the notice shows outcomes only";
        EXPECT_EQ(downloads().record()->state, DownloadToastState::Progress);

        ASSERT_TRUE(finished());
        // What remains after the filtering is the order of stop, open and pause. Property writes
        // and observers are left out because their number is not the subject here.
        QStringList after = player().callNames();
        after.removeAll(QStringLiteral("setMpvProperty"));
        after.removeAll(QStringLiteral("observe"));
        after.removeAll(QStringLiteral("play")); // the resume retry may press play meanwhile
        // The stream is reopened with "play" in both rounds; the paused state is brought back by a
        // separate pause after the open.
        EXPECT_EQ(after, wasPlaying ? QStringList({"stop", "open"}) : QStringList({"stop", "open", "pause"}));
        for (const FakePlayer::Call &call : player().calls()) {
            if (call.name == "open") {
                EXPECT_EQ(call.args, QStringList({url("/film.mkv"), "720000", "play"}));
            }
        }
        EXPECT_EQ(player().state().playing, wasPlaying);
        EXPECT_TRUE(vm().controlsShown());

        EXPECT_EQ(downloads().toastTitleKey(), "player.downloadSaved");
        const QString saved = wasPlaying ? QStringLiteral("Film.mkv") : QStringLiteral("Film (1).mkv");
        EXPECT_EQ(downloads().toastFileName(), saved);
        EXPECT_EQ(test::readFile(QDir(downloadsFolder()).filePath(saved)), m_bytes);
        ASSERT_TRUE(downloads().toastCanOpenFolder());
        downloads().openFolder();
        // A download is passed on as a file to show, not as a folder to open. last() is used
        // because the list keeps growing over both rounds.
        EXPECT_EQ(m_files->shown.last(), QDir(downloadsFolder()).filePath(saved));
        m_vm.reset();
        test::drainEvents();
    }
}

TEST_F(PlayerDownloadsTest, PressingAgainDuringADownloadCancelsIt) {
    // The server stops after 100,000 of the 600,000 bytes, so the download is still running when
    // it is cancelled and cannot finish first.
    m_server->setFault(MediaFileServer::Fault::Stall, 100'000);
    open(movie());
    playAt(60'000, 90 * 60'000);
    downloads().toggle();
    const QString part = QDir(downloadsFolder()).filePath(QStringLiteral("Film.mkv.part"));
    // A new QFileInfo is made at each poll because an existing one may keep an old size. The exact
    // size shows that the bytes which arrived are already in the .part file.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(part).size() == 100'000; }));
    EXPECT_TRUE(downloads().downloading());

    downloads().toggle();
    ASSERT_TRUE(finished());
    EXPECT_EQ(downloads().record()->state, DownloadToastState::Cancelled);
    EXPECT_EQ(downloads().toastTitleKey(), "player.downloadCancelled");
    EXPECT_FALSE(downloads().toastCanOpenFolder());
    EXPECT_EQ(downloaded(), QStringList());
    // The calls were not cleared here: one open comes from start(), the other follows the cancel.
    EXPECT_EQ(player().count("open"), 2) << "the stream is opened again after a cancel too";
}

TEST_F(PlayerDownloadsTest, FailuresShowTheirNotice) {
    // Neither path exists in the served folder. The playlist is still expected as Unsupported and
    // without an HTTP message, so it has to be turned down for its address and not for the
    // server's answer.
    const struct {
        QString path;
        DownloadToastState state;
        QString titleKey;
        QString message;
    } cases[] = {
        {QStringLiteral("/missing.mkv"), DownloadToastState::Error, QStringLiteral("player.downloadFailed"),
         QStringLiteral("HTTP 404")},
        {QStringLiteral("/x/index.m3u8"), DownloadToastState::Unsupported,
         QStringLiteral("player.downloadUnsupported"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        open(movie(c.path));
        downloads().toggle();
        // Waits for the notice and not for downloading() to turn false, which could already hold
        // before the outcome is shown.
        ASSERT_TRUE(waitUntil([&] { return downloads().toastShown(); }));
        EXPECT_EQ(downloads().record()->state, c.state);
        EXPECT_EQ(downloads().toastTitleKey(), c.titleKey);
        EXPECT_EQ(downloads().toastMessage(), c.message);
        EXPECT_EQ(downloaded(), QStringList());
        downloads().dismiss();
        EXPECT_FALSE(downloads().toastShown());
        m_vm.reset();
        test::drainEvents();
    }
}

TEST_F(PlayerDownloadsTest, NoticesCloseThemselves) {
    open(movie());
    player().screenshotSource = [] { return std::optional<QImage>(frame()); };

    EXPECT_TRUE(vm().handleKey(Qt::Key_S, Qt::NoModifier, false));
    ASSERT_TRUE(waitUntil([&] { return captures().shown(); }));
    EXPECT_FALSE(captures().isError());

    // Manual time stands still while the real download runs, so both notices begin their display
    // time at the same manual moment although the screenshot came first.
    downloads().toggle();
    ASSERT_TRUE(finished());
    EXPECT_TRUE(downloads().toastShown());

    advance(PlayerCaptures::kDisplayMs); // the screenshot notice's time is up
    EXPECT_FALSE(captures().shown());
    EXPECT_TRUE(downloads().toastShown());
    // Together with the step before, this reaches one millisecond short of the download notice's
    // display time. The next advance(1) lands exactly on it.
    advance(PlayerDownloads::kDisplayMs - PlayerCaptures::kDisplayMs - 1);
    EXPECT_TRUE(downloads().toastShown());
    advance(1);
    EXPECT_FALSE(downloads().toastShown());
    // The record is dropped along with the notice, not just hidden.
    EXPECT_FALSE(downloads().record().has_value());
}

// The notices at the top right as the screen lays them out: what went wrong,
// the screenshot and the download one under the other, none over another;
// when one goes, those under it move up.
TEST_F(PlayerDownloadsTest, TheNoticesStackWithoutCoveringEachOther) {
    open(movie());
    player().screenshotSource = [] { return std::optional<QImage>(frame()); };
    QQmlEngine engine;
    // The Morvet QML module is compiled into the resources, and the engine finds it through this
    // path.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickWindow window;
    window.resize(1280, 720);
    window.show();
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Morvet\nPlayerNotices { x: 900; y: 64 }",
                      QUrl(QStringLiteral("qrc:/test/Notices.qml")));
    // The view model is given at creation, so the first evaluation of the bindings already has it.
    // The item is declared after the engine and the window and is therefore destroyed before them.
    std::unique_ptr<QObject> made(component.createWithInitialProperties({{"vm", QVariant::fromValue(&vm())}}));
    auto *notices = qobject_cast<QQuickItem *>(made.get());
    ASSERT_TRUE(notices) << component.errorString().toStdString();
    // This sets the visual parent, without which the item would not be part of the window's scene;
    // the unique_ptr still owns it.
    notices->setParentItem(window.contentItem());
    const auto notice = [&](const char *name) { return notices->findChild<QQuickItem *>(QString::fromLatin1(name)); };

    player().reportError(QStringLiteral("http error 404 Not Found"));
    EXPECT_TRUE(vm().handleKey(Qt::Key_S, Qt::NoModifier, false));
    ASSERT_TRUE(waitUntil([&] { return captures().shown(); }));
    downloads().toggle();
    ASSERT_TRUE(finished());
    // Walks the names from top to bottom and requires each item to begin at or below the end of
    // the one before. If the first spans 0 to 60, a second at 60 passes and one at 59 fails.
    // Starting from -1 lets the first sit at 0.
    const auto stacked = [&](const QList<const char *> &names) {
        qreal bottom = -1;
        for (const char *name : names) {
            QQuickItem *item = notice(name);
            if (!item || !item->isVisible() || item->y() < bottom)
                return false;
            bottom = item->y() + item->height();
        }
        return true;
    };
    EXPECT_TRUE(waitUntil([&] { return stacked({"errorNotice", "screenshotToast", "downloadToast"}); }));

    captures().dismiss();
    // The layout settles over later events, hence the wait. With the gap closed, the download
    // notice begins less than 20 pixels below the error notice's height; a place still held for
    // the screenshot notice would push it further down.
    EXPECT_TRUE(waitUntil([&] {
        return !notice("screenshotToast")->isVisible() && stacked({"errorNotice", "downloadToast"}) &&
               notice("downloadToast")->y() < notice("errorNotice")->height() + 20;
    }));
}

TEST_F(PlayerDownloadsTest, RepeatedScreenshotFailuresKeepTheFirstOnesTime) {
    open(movie());
    player().screenshotSource = [] { return std::nullopt; };
    const auto press = [&] {
        vm().handleKey(Qt::Key_S, Qt::NoModifier, false);
        test::drainEvents();
    };
    press();
    ASSERT_TRUE(waitUntil([&] { return captures().shown(); }));
    EXPECT_TRUE(captures().isError());
    // A failed capture has no file, so the name carries the word "error" instead.
    EXPECT_EQ(captures().fileName(), "error");
    EXPECT_FALSE(captures().canOpenFolder());

    // 3000 + 1000 = 4000 ms, the full display time counted from the first failure. Had the second
    // press restarted it, the notice would still have 3000 ms left at the check below.
    advance(3000);
    press(); // the same notice again: its time does not start over
    advance(1000);
    EXPECT_FALSE(captures().shown());

    press(); // dismissed before: a new notice with a full 4 seconds
    ASSERT_TRUE(waitUntil([&] { return captures().shown(); }));
    advance(PlayerCaptures::kDisplayMs - 1);
    EXPECT_TRUE(captures().shown());
    advance(1);
    EXPECT_FALSE(captures().shown());
}

TEST_F(PlayerDownloadsTest, ALiveChannelIsNotDownloadedButTheSKeyStillCaptures) {
    open(live());
    player().screenshotSource = [] { return std::optional<QImage>(frame()); };
    playAt(5000, 0);
    player().clearCalls();

    downloads().toggle();
    test::drainEvents();
    EXPECT_FALSE(downloads().downloading());
    // A download begins by stopping the player, so the absence of a stop shows that playback was
    // left alone.
    EXPECT_EQ(player().count("stop"), 0);

    EXPECT_TRUE(vm().handleKey(Qt::Key_S, Qt::NoModifier, false));
    ASSERT_TRUE(waitUntil([&] { return captures().shown(); }));
    EXPECT_FALSE(captures().isError());
    // The colon of "TR: Haber" becomes an underscore in the file name, and the capture time
    // follows the last underscore.
    EXPECT_TRUE(captures().fileName().startsWith(QStringLiteral("TR_ Haber_")));
    const QString folder = QDir(AppPaths::documents()).filePath(QStringLiteral("morvet/screenshots"));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(captures().fileName())));
    captures().openFolder();
    EXPECT_EQ(m_files->opened, QStringList{folder});
}

TEST_F(PlayerDownloadsTest, LeavingTheScreenCancelsTheDownloadAndOpensNothingMore) {
    m_server->setFault(MediaFileServer::Fault::Stall, 50'000);
    open(movie());
    playAt(60'000, 90 * 60'000);
    FakePlayer *fake = &player();
    // Keeps the session alive after the view model is gone, so the test can still ask whether its
    // download is running.
    std::shared_ptr<PlayerSession> session = vm().session()->shared_from_this();
    downloads().toggle();
    const QString part = QDir(downloadsFolder()).filePath(QStringLiteral("Film.mkv.part"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(part).size() == 50'000; }));
    const int opensBefore = fake->count("open");

    m_vm.reset(); // the screen goes; its session is disposed
    // The cancel takes effect over later events, so the end of the download is waited for before
    // the folder is looked at.
    ASSERT_TRUE(waitUntil([&] { return !session->downloads().isRunning(); }));
    EXPECT_EQ(downloaded(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(part));
    // Gives a late reopen the chance to happen before the opens are counted.
    test::drainEvents();
    EXPECT_EQ(fake->count("open"), opensBefore);
}
