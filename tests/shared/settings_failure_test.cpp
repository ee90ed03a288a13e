// What the window's notice says about the settings files: a change that could
// not be saved (in the user's language, in plain words), and once at the
// start, the files that could not be read with where their content was kept.
#include "shared/settings_failure.h"

#include "core/config/app_paths.h"
#include "core/l10n/locale_notifier.h"
#include "core/prefs/app_prefs_store.h"
#include "core/prefs/user_preferences.h"
#include "shared/widgets/notices/window_notice.h"

#include "support/library_fixture.h"

using namespace morvet;
using morvet::test::await;
using morvet::test::readFile;
using morvet::test::waitUntil;
using morvet::test::writeFile;

namespace {

// A path as the notice shows it: read left to right in every language.
QString leftToRight(const QString &path) { return QChar(0x2066) + path + QChar(0x2069); }

class SettingsNoticesTest : public morvet::test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        scheduler = &useManualScheduler();
    }

    // The notice the start shows once both files have been read.
    QString startNotice() {
        SettingsNotices notices(userPreferences(), appPrefsStore(), windowNotice());
        await(notices.reportDamage());
        return windowNotice().notice()->shown() ? windowNotice().notice()->text() : QString();
    }

    ManualScheduler *scheduler = nullptr;
};

} // namespace

TEST_F(SettingsNoticesTest, ASaveThatFailsIsToldInPlainWords) {
    writeFile(AppPaths::userSettingsFile(), R"({"locale":"tr"})");
    await(localeProvider().future());
    const struct {
        SettingsWriteError::Cause cause;
        const char *text;
    } cases[] = {
        {SettingsWriteError::Cause::DiskFull, "Ayarlar kaydedilemedi: disk dolu."},
        {SettingsWriteError::Cause::NotWritable, "Ayarlar kaydedilemedi: ayarlar klasörüne yazılamıyor."},
        {SettingsWriteError::Cause::Other, "Ayarlar kaydedilemedi."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(settingsSaveFailureText(c.cause), QString::fromUtf8(c.text));

    // Either store's failure reaches the window's notice, which closes by itself.
    SettingsNotices notices(userPreferences(), appPrefsStore(), windowNotice());
    PageNotice &notice = *windowNotice().notice();
    Q_EMIT appPrefsStore().writeFailed(SettingsWriteError::Cause::NotWritable);
    EXPECT_TRUE(notice.shown());
    EXPECT_TRUE(notice.isError());
    EXPECT_EQ(notice.text(), QString::fromUtf8(cases[1].text));
    scheduler->advance(SettingsNotices::kSaveFailedMs);
    EXPECT_FALSE(notice.shown());
    Q_EMIT userPreferences().writeFailed(SettingsWriteError::Cause::DiskFull);
    EXPECT_EQ(notice.text(), QString::fromUtf8(cases[0].text));
}

// A file cut short (the other one whole, missing, or cut short too): one
// notice, kept until it is closed, naming where the old content was kept.
TEST_F(SettingsNoticesTest, AFileCutShortIsToldOnceAtTheStart) {
    const QString flat = AppPaths::userSettingsFile();
    const QString sections = AppPaths::sectionedSettingsFile();
    const struct {
        std::optional<QByteArray> flat, sections;
        QStringList named; // the copies the notice names, in this order
    } cases[] = {
        {QByteArray(R"({"locale":"en"})"), QByteArray(R"({"subtitle":{}})"), {}},
        {std::nullopt, std::nullopt, {}},
        {QByteArray(R"({"locale":"en","playback_qu)"), QByteArray(R"({"subtitle":{}})"), {flat + ".bak"}},
        {QByteArray(R"({"locale":"en"})"), QByteArray(R"({"adultFilter":{"pinHa)"), {sections + ".bak"}},
        {QByteArray(R"({"loc)"), QByteArray(R"({"track)"), {flat + ".bak", sections + ".bak"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.named.join(", ").toStdString());
        AppScope::resetForTesting(); // a new start
        scheduler = &useManualScheduler();
        for (const QString &path : {flat, sections, flat + ".bak", sections + ".bak"})
            QFile::remove(path);
        if (c.flat)
            writeFile(flat, *c.flat);
        if (c.sections)
            writeFile(sections, *c.sections);
        const QString text = startNotice();
        if (c.named.isEmpty()) {
            EXPECT_TRUE(text.isEmpty()) << text.toStdString();
            continue;
        }
        QStringList shown;
        for (const QString &copy : c.named)
            shown.append(leftToRight(copy));
        EXPECT_EQ(text, morvet::tr("settings.unreadableKept", {{"copy", shown.join(", ")}}));
        EXPECT_TRUE(text.startsWith("The settings could not be read, so the defaults are in use.")) << text.toStdString();
        for (const QString &copy : c.named)
            EXPECT_NE(readFile(copy), "<missing>");
        scheduler->advance(60'000);
        EXPECT_TRUE(windowNotice().notice()->shown()) << "kept until it is closed";
    }
}

TEST_F(SettingsNoticesTest, AFileWithNothingToKeepIsNamed) {
    writeFile(AppPaths::sectionedSettingsFile(), "");
    const QString text = startNotice();
    EXPECT_EQ(text, morvet::tr("settings.unreadable", {{"file", leftToRight(AppPaths::sectionedSettingsFile())}}));
}
