// ScreenshotService with the fake player: the file name on a fixed clock,
// the JPEG written into the screenshots folder, and the cases that save
// nothing. (A real libmpv frame is taken in mpv_player_test.)
#include "features/player/capture/screenshot_service.h"

#include "core/config/app_paths.h"
#include "core/state/app_scope.h"
#include "features/player/engine/fake_player.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"

#include <QDir>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;

namespace {

// Builds a local time, as QDateTime does without a time zone. The names are local too, so the
// expected text is the same on machines in different zones.
QDateTime at(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

// The service holds on to m_player, so it is declared after it and destroyed before it. Both are
// built before SetUp() replaces the clock, so the fixed time in the names shows that the clock is
// looked up later.
class ScreenshotServiceTest : public test::AppScopeTest {
protected:
    void SetUp() override {
        AppScopeTest::SetUp();
        auto clock = std::make_unique<ManualClock>(at(2024, 5, 1, 9, 7, 3).toMSecsSinceEpoch());
        // The scope owns the clock from the next line on; the plain pointer stays for access from
        // tests.
        m_clock = clock.get();
        AppScope::current().override<Clock>(std::move(clock));
    }
    QString folder() const { return QDir(AppPaths::documents()).filePath(QStringLiteral("morvet/screenshots")); }

    ManualClock *m_clock = nullptr;
    FakePlayer m_player;
    ScreenshotService m_service{m_player};
};

QImage frame(QColor colour) {
    QImage image(64, 36, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST_F(ScreenshotServiceTest, NamesByTitleAndLocalTime) {
    // A colon becomes an underscore, an empty title falls back to the third argument, and "../x"
    // turns into "_x", so a title cannot lead out of the folder. Single digits are padded: 9:07:03
    // gives 09-07-03.
    const struct {
        QString title;
        QDateTime time;
        QString name;
    } cases[] = {
        {QStringLiteral("Film: Chapter 1"), at(2024, 5, 1, 9, 7, 3), QStringLiteral("Film_ Chapter 1_2024-05-01_09-07-03.jpg")},
        {QString(), at(2024, 5, 1, 9, 7, 3), QStringLiteral("morvet_2024-05-01_09-07-03.jpg")},
        {QStringLiteral("TR: Haber"), at(2025, 12, 31, 23, 59, 59), QStringLiteral("TR_ Haber_2025-12-31_23-59-59.jpg")},
        {QStringLiteral("../x"), at(2024, 1, 2, 3, 4, 5), QStringLiteral("_x_2024-01-02_03-04-05.jpg")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScreenshotService::fileNameFor(c.title, c.time, QStringLiteral("morvet")), c.name);
}

TEST_F(ScreenshotServiceTest, SavesTheFrameAsAJpegAndReplacesOneOfTheSameSecond) {
    m_player.screenshotSource = [] { return std::optional<QImage>(frame(QColor(200, 30, 30))); };
    const std::optional<ScreenshotResult> first = await(m_service.capture(QStringLiteral("Film: Chapter 1")));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->file, QDir(folder()).filePath(QStringLiteral("Film_ Chapter 1_2024-05-01_09-07-03.jpg")));

    QImageReader reader(first->file);
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage saved = reader.read();
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(64, 36));
    // JPEG is lossy, so the colour is compared with a margin: about 200 is expected and more than
    // 150 is enough.
    EXPECT_GT(qRed(saved.pixel(10, 10)), 150);

    // The same second: the second picture takes the place of the first.
    m_player.screenshotSource = [] { return std::optional<QImage>(frame(QColor(20, 30, 200))); };
    // The clock has not moved, so the same title yields the same name.
    const std::optional<ScreenshotResult> second = await(m_service.capture(QStringLiteral("Film: Chapter 1")));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->file, first->file);
    // The first picture had a blue of 30, so a value above 150 can only come from the second one.
    EXPECT_GT(qBlue(QImage(second->file).pixel(10, 10)), 150);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"Film_ Chapter 1_2024-05-01_09-07-03.jpg"});
}

TEST_F(ScreenshotServiceTest, SavesNothingWithoutAFrameOrAFolder) {
    // No frame, a failing player, a disposed player.
    m_player.screenshotSource = [] { return std::nullopt; };
    EXPECT_FALSE(await(m_service.capture(QStringLiteral("Film"))).has_value());
    m_player.failingCalls.insert(QStringLiteral("screenshot"));
    // A screenshot call that fails ends as an empty result; the error does not reach the caller.
    EXPECT_FALSE(await(m_service.capture(QStringLiteral("Film"))).has_value());
    m_player.failingCalls.clear();
    // The folder is not created until there is a frame to put in it.
    EXPECT_FALSE(QFileInfo::exists(folder()));

    // The folder's place is taken by a file.
    m_player.screenshotSource = [] { return std::optional<QImage>(frame(Qt::white)); };
    // Just the parent is created. An ordinary file then takes the folder's own path, so creating
    // the folder must fail.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder()).absolutePath()));
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(await(m_service.capture(QStringLiteral("Film"))).has_value());
    // The helper itself throws, while capture() above turned the same trouble into an empty
    // result.
    EXPECT_THROW(ScreenshotService::ensureDirectory(), AppError);
}
