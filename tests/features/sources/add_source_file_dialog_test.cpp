// The add page's file dialog through its view model: where it opens, the
// file it gives, and a system where no file dialog can be made (the page says
// so and keeps what was typed, instead of ending).
#include "core/l10n/locale_notifier.h"
#include "core/platform/file_dialogs.h"
#include "features/sources/add_source_view_model.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"

#include <QDir>
#include <QQmlEngine>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace morvet;

namespace {

class AddSourceFileDialog : public test::AppScopeTest {
protected:
    void SetUp() override {
        AppScopeTest::SetUp();
        test::await(localeProvider().future());
    }
};

} // namespace

TEST_F(AddSourceFileDialog, WithoutAFileDialogThePageSaysToTypeThePath) {
    AddSourceViewModel page;
    page.setTab(int(SourceFormTab::M3u));
    page.setProperty("m3uAddress", QStringLiteral("/media/lists/tv.m3u"));
    page.setFileDialogCheck([] { return false; });
    EXPECT_FALSE(page.canOpenFileDialog());
    EXPECT_EQ(page.error(), morvet::tr(QStringLiteral("sources.fileDialogUnavailable")));
    EXPECT_EQ(page.property("m3uAddress").toString(), "/media/lists/tv.m3u");

    page.setFileDialogCheck([] { return true; });
    EXPECT_TRUE(page.canOpenFileDialog());
}

TEST_F(AddSourceFileDialog, ItOpensBesideTheTypedFileAndGivesTheChosenOne) {
    AddSourceViewModel page;
    EXPECT_EQ(page.fileDialogFolder(),
              QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::HomeLocation)));
    const QString folder = m_root.filePath(QStringLiteral("lists"));
    ASSERT_TRUE(QDir().mkpath(folder));
    page.setProperty("m3uAddress", QDir(folder).filePath(QStringLiteral("tv.m3u")));
    EXPECT_EQ(page.fileDialogFolder(), QUrl::fromLocalFile(folder));
    page.setProperty("m3uAddress", QStringLiteral("http://example.test/tv.m3u"));
    EXPECT_EQ(page.fileDialogFolder(),
              QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::HomeLocation)));

    page.choosePlaylistFile(QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("other.m3u8"))));
    EXPECT_EQ(page.property("m3uAddress").toString(), QDir(folder).filePath(QStringLiteral("other.m3u8")));
}

// This machine has what Qt's own dialog needs (scripts/install-deps installs
// it), and the check is made once per engine.
TEST(FileDialogs, QtsOwnDialogCanBeMadeHere) {
    QQmlEngine engine;
    EXPECT_TRUE(fileDialogAvailable(engine));
    EXPECT_TRUE(fileDialogAvailable(engine));
}
