// The image viewer: its file names, the keys, the notices, and saving an
// image against a loopback server (success, refusals, broken downloads).
#include "shared/widgets/viewer/image_viewer_model.h"
#include "shared/widgets/viewer/photo_saver.h"

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/l10n/locale_notifier.h"
#include "core/platform/secret_store.h"
#include "core/state/app_scope.h"
#include "core/utils/app_error.h"

#include "support/async.h"
#include "support/test_http_server.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::TestHttpServer;
using morvet::test::TestResponse;

namespace {

// Separators and reserved characters each become an underscore, and a run of dots becomes a single
// one: ../../etc/passwd gives one for each .. and each slash, hence ____etc_passwd. Inner white
// space shrinks to one space, and a title with nothing left is named image.
TEST(PhotoNames, BaseNameOfTheTitle) {
    struct Case {
        const char *title;
        const char *base;
    };
    const Case cases[] = {
        {"The Matrix", "The Matrix"},
        {"   ", "image"},
        {"", "image"},
        {"AC/DC: Live", "AC_DC_ Live"},
        {"a\\b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
        {"..Hidden..", "_Hidden_"},           // runs of dots at both ends
        {".", "image"},
        {"...", "_"},
        {".profile.", "profile"},             // single dots at the ends go
        {"Vol. 2", "Vol. 2"},
        {"  Kurtlar \t Vadisi\n Pusu ", "Kurtlar Vadisi Pusu"},
        {"../../etc/passwd", "____etc_passwd"},
        {"Şahsiyet — Türkçe", "Şahsiyet — Türkçe"},
        {"東京物語", "東京物語"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(photoBaseName(QString::fromUtf8(c.title)), QString::fromUtf8(c.base)) << c.title;

    // A very long title is cut to whole characters within the byte budget.
    const QString longTitle = QString(150, QChar(0x00E7)) + QStringLiteral(" end."); // "ç" is 2 bytes
    // The 100 letters that stay are 200 bytes in UTF-8. The budget counts bytes, not characters,
    // and the cut falls between letters so that no half sequence ends up in a name.
    const QString cut = photoBaseName(longTitle);
    EXPECT_EQ(cut, QString(100, QChar(0x00E7)));
    EXPECT_LE(cut.toUtf8().size(), kMaxBaseNameBytes);
}

// The extension comes from the last segment of the path, in lower case, and just for known image
// types; the rest, like tiff or a format=png in the query, falls back to jpg.
TEST(PhotoNames, ExtensionOfTheAddress) {
    struct Case {
        const char *address;
        const char *extension;
    };
    const Case cases[] = {
        {"https://img.example/a/poster.JPG?w=500", "jpg"},
        {"https://img.example/a/poster.jpeg", "jpeg"},
        {"https://img.example/still.webp", "webp"},
        {"https://img.example/x.PNG#frag", "png"},
        {"http://img.example/anim.gif", "gif"},
        {"http://img.example/old.bmp", "bmp"},
        {"http://img.example/new.avif", "avif"},
        {"https://img.example/scan.tiff", "jpg"},
        {"https://img.example/noextension", "jpg"},
        {"https://img.example/dir.png/", "jpg"},   // the last segment is empty
        {"https://img.example/trailing.", "jpg"},
        {"https://img.example/image?format=png", "jpg"},
        {"not a url at all %%", "jpg"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(photoExtension(QString::fromUtf8(c.address)), QString::fromUtf8(c.extension)) << c.address;
}

// File numbers are the index plus one, so index 4 gives _5. A blank title adds no subfolder, yet
// its file still gets the name image.
TEST(PhotoNames, FolderAndFileNameStayInsideThePhotos) {
    EXPECT_EQ(photoFolder("/home/u/Documents", "morvet", "AC/DC"), "/home/u/Documents/morvet/Photos/AC_DC");
    EXPECT_EQ(photoFolder("/home/u/Documents", "morvet", "  "), "/home/u/Documents/morvet/Photos");
    EXPECT_EQ(photoFileName("  ", 0, "https://x/y.png"), "image_1.png");
    EXPECT_EQ(photoFileName("Dune: Part Two", 4, "https://x/y"), "Dune_ Part Two_5.jpg");
    const QString folder = photoFolder("/d", "morvet", "../../x");
    EXPECT_TRUE(photoTargetInside(QDir(folder).filePath(photoFileName("../../x", 0, "https://x/y.jpg")), folder));
    EXPECT_FALSE(photoTargetInside("/d/morvet/Other/a.jpg", "/d/morvet/Photos"));
    // This path starts with the folder's own text and leaves it through the .. step, so comparing
    // prefixes without resolving the path would let it pass.
    EXPECT_FALSE(photoTargetInside("/d/morvet/Photos/../a.jpg", "/d/morvet/Photos"));
}

// Encoding the same image gives the same bytes on each call, which lets a test compare a saved
// file with a fresh call.
QByteArray pngBytes() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class ImageViewerSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        AppScope::resetForTesting();
        AppConfig::setInstance(AppConfig::fromName(QStringLiteral("Morvet")));
        AppPaths::setRootsForTesting(m_dir.filePath("support"), m_dir.filePath("docs"));
        auto scheduler = std::make_unique<ManualScheduler>();
        // The scope takes ownership below; this pointer stays for the tests that move the clock
        // and is valid until the scope is reset.
        m_scheduler = scheduler.get();
        AppScope::current().override<Scheduler>(std::move(scheduler));
        m_server.route("/img/poster.png", TestResponse::withType("image/png", pngBytes()));
        m_server.route("/img/missing.png", TestResponse::text("not here", 404));
        // Promises 4000 bytes but carries 20, so a download has to notice the missing rest and not
        // take the end of the connection for the end of the image.
        m_server.route("/img/cut.png", TestResponse::withType("image/png", pngBytes().left(20))
                                           .withHeader("Content-Length", "4000"));
        TestResponse stall = TestResponse::withType("image/png", pngBytes());
        // The headers arrive and the body does not, so it takes a time limit to end this download.
        stall.fault = TestResponse::Fault::HeadersThenStall;
        m_server.route("/img/stall.png", stall);
        m_server.route("/img/empty.png", TestResponse::withType("image/png", ""));
        m_server.route("/img/page.png", TestResponse::html("<html>Blocked</html>"));
        m_server.route("/img/drop.png", TestResponse::failing(TestResponse::Fault::Drop));
        // The notices in Turkish, which read as they always did.
        auto secrets = std::make_unique<MemorySecretStore>();
        // Put in place before the language is set, so that a service made by that call finds the
        // in-memory store.
        AppScope::current().override<SecretStore>(std::move(secrets));
        test::await(localeProvider().setLocale(QStringLiteral("tr")));
    }
    void TearDown() override {
        AppScope::resetForTesting();
        AppPaths::setRootsForTesting({}, {});
    }

    QString photos() const { return QDir(AppPaths::documents()).filePath("morvet/Photos"); }
    QStringList filesUnder(const QString &folder) const {
        QStringList out;
        QDir dir(folder);
        // Hidden entries are listed so that a leftover temporary file would be seen, and folders
        // get a slash to stand out. A folder that does not exist gives an empty list, the same as
        // an empty one.
        for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            out.append(info.isDir() ? info.fileName() + "/" : info.fileName());
        return out;
    }
    QString saveWith(ImageViewerModel &model) {
        test::await(model.saveCurrent());
        return model.notice();
    }

    QTemporaryDir m_dir;
    ManualScheduler *m_scheduler = nullptr;
    TestHttpServer m_server;
};

TEST_F(ImageViewerSave, SavesIntoTheTitlesFolderAndReplacesTheSameName) {
    ImageViewerModel model;
    model.setTitle("Dune: Part Two");
    model.setUrls({m_server.baseUrl() + "/img/other.jpg", m_server.baseUrl() + "/img/poster.png"});
    // The index picks both the address and the number: index 1 is poster.png, saved with the
    // suffix _2 and the extension png.
    model.setIndex(1);
    EXPECT_EQ(model.counter(), "2 / 2");
    EXPECT_EQ(saveWith(model), "Galeriye kaydedildi · Dune_ Part Two_2.png");
    const QString folder = QDir(photos()).filePath("Dune_ Part Two");
    EXPECT_EQ(filesUnder(folder), QStringList({"Dune_ Part Two_2.png"}));
    QFile saved(QDir(folder).filePath("Dune_ Part Two_2.png"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), pngBytes());
    saved.close();
    EXPECT_FALSE(model.busy());

    EXPECT_EQ(saveWith(model), "Galeriye kaydedildi · Dune_ Part Two_2.png");
    EXPECT_EQ(filesUnder(folder), QStringList({"Dune_ Part Two_2.png"})) << "the same file, replaced";
}

TEST_F(ImageViewerSave, FailuresLeaveNoFileAndSaySo) {
    // An address that is not http or https is refused before anything starts.
    for (const char *address : {"file:///etc/passwd", "ftp://host/a.jpg", "::not an address::"}) {
        ImageViewerModel model;
        model.setUrls({QString::fromUtf8(address)});
        EXPECT_EQ(saveWith(model), "Bu görsel desteklenmiyor") << address;
        EXPECT_FALSE(QDir(photos()).exists()) << address;
    }
    for (const char *path : {"/img/missing.png", // 404
                             "/img/cut.png",     // closed before the whole body came
                             "/img/drop.png",    // closed without an answer
                             "/img/empty.png",   // a reply without a body is no image
                             "/img/page.png"}) { // nor is a web page
        ImageViewerModel model;
        model.setUrls({m_server.baseUrl() + path});
        EXPECT_EQ(saveWith(model), "İndirme başarısız") << path;
        EXPECT_EQ(filesUnder(photos()), QStringList()) << path << ": nothing written, not even a temporary";
        EXPECT_FALSE(model.busy());
    }
}

TEST_F(ImageViewerSave, ATimeOutIsAFailure) {
    const QString target = QDir(photos()).filePath("stall.png");
    // The limit of 300 ms goes to downloadPhoto directly. The test does not advance the manual
    // scheduler, so the limit has to run on real time.
    QCoro::Task<> download = downloadPhoto(m_server.baseUrl() + "/img/stall.png", target, 300);
    EXPECT_THROW(test::await(std::move(download)), AppError);
    EXPECT_EQ(filesUnder(photos()), QStringList());
}

TEST_F(ImageViewerSave, AnEarlierFileStaysWhenANewDownloadFails) {
    const QString target = QDir(photos()).filePath("keep.png");
    ASSERT_TRUE(QDir().mkpath(photos()));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old image");
    old.close();
    // The cut reply delivers some bytes before it fails, and these must not end up in the target,
    // which already holds an image.
    QCoro::Task<> download = downloadPhoto(m_server.baseUrl() + "/img/cut.png", target);
    EXPECT_THROW(test::await(std::move(download)), AppError);
    // Opened again by name, so this reads the file that now bears it and not the handle from
    // before the download.
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old image");
    EXPECT_EQ(filesUnder(photos()), QStringList({"keep.png"}));
}

TEST_F(ImageViewerSave, ClosedViewerFinishesItsSaveSilently) {
    ImageViewerModel model;
    model.setUrls({m_server.baseUrl() + "/img/poster.png"});
    // A QCoro task starts running when it is called and comes back at its first suspension, so
    // close() arrives while the save is under way. The file is still written, while the notice
    // stays empty.
    QCoro::Task<> saving = model.saveCurrent();
    model.close();
    test::await(std::move(saving));
    EXPECT_EQ(model.notice(), "");
    EXPECT_EQ(filesUnder(photos()), QStringList({"image_1.png"}));
}

TEST_F(ImageViewerSave, NoticesLastThreeSecondsAndANewOneStartsAgain) {
    ImageViewerModel model;
    model.showNotice("first");
    // The first notice would end at 3000 and the second ends at 5000. At 4000 a timer left from
    // the first would already have cleared the text; at 5000 the second one does.
    m_scheduler->advance(2000);
    model.showNotice("second");
    m_scheduler->advance(2000);
    EXPECT_EQ(model.notice(), "second") << "the first one's timer no longer runs";
    m_scheduler->advance(1000);
    EXPECT_EQ(model.notice(), "");
}

TEST(ImageViewerKeys, EscapeAndArrowsAreConsumedAndMoveOnlyWhenTheyCan) {
    ImageViewerModel model;
    model.setUrls({"https://a/1.jpg", "https://a/2.jpg", "https://a/3.jpg"});
    using A = ImageViewerModel::KeyAction;
    struct Case {
        int index, key;
        bool repeat;
        A action;
    };
    // A repeat from a held key is consumed without moving or closing, so holding an arrow does not
    // run through the images. At the ends, index 0 to the left and 2 to the right, the arrow is
    // consumed too and not passed on.
    const Case cases[] = {
        {0, Qt::Key_Left, false, A::Consume},  {0, Qt::Key_Right, false, A::Next},
        {1, Qt::Key_Left, false, A::Previous}, {2, Qt::Key_Right, false, A::Consume},
        {1, Qt::Key_Right, true, A::Consume},  {1, Qt::Key_Escape, false, A::Close},
        {1, Qt::Key_Escape, true, A::Consume}, {1, Qt::Key_Space, false, A::PassOn},
        {1, Qt::Key_Up, false, A::PassOn},
    };
    for (const Case &c : cases) {
        model.setIndex(c.index);
        EXPECT_EQ(model.handleKey(c.key, c.repeat), c.action) << c.index << " " << c.key << " " << c.repeat;
    }
    EXPECT_TRUE(model.showCounter());
    model.setIndex(0);
    EXPECT_EQ(model.counter(), "1 / 3");
    // With a single image there is nothing to count, so the counter is hidden.
    model.setUrls({"https://a/1.jpg"});
    EXPECT_FALSE(model.showCounter());
}

} // namespace
