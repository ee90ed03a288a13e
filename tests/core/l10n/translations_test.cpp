#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/l10n/locale_notifier.h"
#include "core/l10n/translations.h"
#include "core/l10n/tr_bridge.h"
#include "core/platform/secret_store.h"
#include "core/prefs/user_preferences.h"
#include "core/state/app_scope.h"

#include "support/app_scope_fixture.h"
#include "support/files.h"
#include "support/async.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::writeFile;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A key store that keeps nothing (the preferences need one).
class NullSecrets final : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(const QString &) override { co_return std::nullopt; }
    QCoro::Task<> write(const QString &, const QString &) override { co_return; }
    QCoro::Task<> remove(const QString &) override { co_return; }
};

// Each test gets its own documents and application-support folders.
class TranslationsTest : public morvet::test::AppScopeTest {
protected:
    void TearDown() override {
        AppScopeTest::TearDown();
        Translations::setAssetDirForTesting({});
    }
    QString userDir() const { return Translations::userDir(); }
    QString userFile(const QString &code) const { return QDir(userDir()).filePath(code + QStringLiteral(".json")); }
};

} // namespace

TEST(TranslationsLookup, FallsBackToEnglishThenToTheKeyAndFillsParameters) {
    auto english = std::make_shared<const Translations>(
        QStringLiteral("en"), QHash<QString, QString>{{"only.en", "English only"},
                                                      {"both", "Both EN"},
                                                      {"greet", "Hi {name}, bye {name}"}});
    const Translations turkish(QStringLiteral("tr"),
                               {{"both", "İkisi TR"}, {"chain", "{a} and {b}"}, {"greet", "Selam {name}"}}, english);
    struct Case {
        const Translations *table;
        QString key;
        TrParams params;
        QString expected;
    };
    const Case cases[] = {
        {&turkish, "both", {}, "İkisi TR"},
        {&turkish, "only.en", {}, "English only"},
        {&turkish, "nowhere.at.all", {}, "nowhere.at.all"},
        {english.get(), "greet", {{"name", "Ann"}}, "Hi Ann, bye Ann"},
        {english.get(), "greet", {}, "Hi {name}, bye {name}"},
        {english.get(), "greet", {{"other", "x"}}, "Hi {name}, bye {name}"},
        // Text put in by an earlier parameter takes part in later ones.
        {&turkish, "chain", {{"a", "{b}"}, {"b", "B"}}, "B and B"},
        // No escaping and no format directives.
        {&turkish, "chain", {{"a", "%1 <b>"}, {"b", "$&"}}, "%1 <b> and $&"},
        {&turkish, "missing {x}", {{"x", "1"}}, "missing 1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.table->t(c.key, c.params), c.expected) << c.key.toStdString();
}

TEST(TranslationsFiles, FlattenAndDeepMerge) {
    const QJsonObject base = QJsonDocument::fromJson(R"({
        "nav": {"home": "Home", "live": "Live", "deep": {"a": "A"}},
        "n": 3, "f": 1.5, "b": true, "list": [1, "x"], "nothing": null, "s": "text"
    })").object();
    const auto flat = Translations::flatten(base);
    EXPECT_EQ(flat.value("nav.home"), "Home");
    EXPECT_EQ(flat.value("nav.deep.a"), "A");
    EXPECT_EQ(flat.value("n"), "3");
    EXPECT_EQ(flat.value("f"), "1.5");
    EXPECT_EQ(flat.value("b"), "true");
    EXPECT_EQ(flat.value("list"), R"([1,"x"])");
    EXPECT_FALSE(flat.contains("nothing"));
    EXPECT_FALSE(flat.contains("nav"));

    QJsonObject merged = base;
    Translations::deepMerge(merged, QJsonDocument::fromJson(R"({
        "nav": {"home": "Ev", "deep": {"b": "B"}}, "s": {"now": "an object"}, "extra": "new"
    })").object());
    const auto after = Translations::flatten(merged);
    EXPECT_EQ(after.value("nav.home"), "Ev");
    EXPECT_EQ(after.value("nav.live"), "Live");
    EXPECT_EQ(after.value("nav.deep.a"), "A");
    EXPECT_EQ(after.value("nav.deep.b"), "B");
    EXPECT_EQ(after.value("s.now"), "an object");
    EXPECT_FALSE(after.contains("s"));
    EXPECT_EQ(after.value("extra"), "new");
}

TEST_F(TranslationsTest, UserFileOverridesOnlyWhatItHolds) {
    writeFile(userFile("tr"), R"({"nav": {"home": "Evim"}})");
    const Translations tr = await(Translations::load(QStringLiteral("tr")));
    const Translations builtIn = await([]() -> QCoro::Task<Translations> {
        AppPaths::setRootsForTesting(QStringLiteral("/nonexistent/support"), QStringLiteral("/nonexistent/docs"));
        auto loading = Translations::load(QStringLiteral("tr"));
        co_return co_await loading;
    }());
    EXPECT_EQ(tr.t("nav.home"), "Evim");
    EXPECT_NE(builtIn.t("nav.home"), "Evim");
    for (auto it = builtIn.table().begin(); it != builtIn.table().end(); ++it) {
        if (it.key() != "nav.home") {
            EXPECT_EQ(tr.t(it.key()), it.value()) << it.key().toStdString();
        }
    }
    ASSERT_NE(tr.fallback(), nullptr);
    EXPECT_EQ(tr.fallback()->code(), "en");
}

TEST_F(TranslationsTest, BrokenUserFileIsSkippedAndBrokenAssetFallsBackToEnglish) {
    writeFile(userFile("de"), "{ not json");
    writeFile(userFile("fr"), R"(["a list"])");
    const Translations de = await(Translations::load(QStringLiteral("de")));
    const Translations fr = await(Translations::load(QStringLiteral("fr")));
    const Translations en = await(Translations::load(QStringLiteral("en")));
    EXPECT_EQ(de.t("nav.home"), "Startseite");
    EXPECT_FALSE(fr.table().isEmpty());
    EXPECT_EQ(en.fallback(), nullptr);

    QTemporaryDir assets;
    writeFile(QDir(assets.path()).filePath("en.json"), R"({"nav": {"home": "Home"}})");
    writeFile(QDir(assets.path()).filePath("tr.json"), "<html>not json</html>");
    Translations::setAssetDirForTesting(assets.path());
    QFile::remove(userFile("tr"));
    const Translations broken = await(Translations::load(QStringLiteral("tr")));
    EXPECT_TRUE(broken.table().isEmpty());
    EXPECT_EQ(broken.t("nav.home"), "Home");
    EXPECT_EQ(broken.t("nav.live"), "nav.live");
}

TEST_F(TranslationsTest, AvailableCodesListsUserFilesSorted) {
    EXPECT_EQ(await(Translations::availableCodes()),
              QStringList({"ar", "de", "en", "es", "fr", "it", "nl", "pt", "tr"}));
    writeFile(userFile("sv"), R"({"nav": {"home": "Hem"}})");
    writeFile(QDir(userDir()).filePath("ja.JSON"), "{}");
    writeFile(QDir(userDir()).filePath(".json"), "{}");
    writeFile(QDir(userDir()).filePath("notes.txt"), "x");
    QDir().mkpath(QDir(userDir()).filePath("folder.json"));
    EXPECT_EQ(await(Translations::availableCodes()),
              QStringList({"ar", "de", "en", "es", "fr", "it", "nl", "pt", "sv", "tr"}));

    // A new language shows English wherever its file has no entry.
    const Translations sv = await(Translations::load(QStringLiteral("sv")));
    EXPECT_EQ(sv.t("nav.home"), "Hem");
    EXPECT_EQ(sv.t("nav.live"), "Live TV");
}

TEST_F(TranslationsTest, EnsureUserDirWritesTheBuiltInFilesAsExamplesAndTheReadme) {
    AppConfig::setInstance(AppConfig::fromName(QStringLiteral("Çay TV")));
    const QString dir = await(Translations::ensureUserDir());
    EXPECT_EQ(dir, QDir(m_root.filePath("docs")).filePath("ay_tv/locales"));
    EXPECT_EQ(Translations::examplesDir(), QDir(dir).filePath("examples"));
    for (const QString &code : Translations::builtInCodes()) {
        EXPECT_EQ(readFile(QDir(Translations::examplesDir()).filePath(code + ".json")),
                  readFile(":/assets/locales/" + code + ".json"))
            << code.toStdString();
        EXPECT_FALSE(QFileInfo::exists(userFile(code))) << "nothing in the folder itself is read as the user's";
    }
    const QString readme = QString::fromUtf8(readFile(QDir(dir).filePath("README.txt")));
    EXPECT_EQ(readme, Translations::readmeText("Çay TV"));
    EXPECT_TRUE(readme.startsWith("Çay TV dil dosyaları / Çay TV locale files\n\n"));
    EXPECT_TRUE(readme.contains("copy <code>.json from the examples folder")) << readme.toStdString();
    // The examples are not languages of their own.
    EXPECT_EQ(await(Translations::availableCodes()).size(), 9);

    // The examples follow the version; an edited README stays, and so does
    // anything of the user's.
    writeFile(QDir(Translations::examplesDir()).filePath("tr.json"), R"({"mine": "in the wrong place"})");
    writeFile(QDir(dir).filePath("README.txt"), "my notes");
    writeFile(userFile("de"), R"({"nav": {"home": "Heim"}})");
    await(Translations::ensureUserDir());
    EXPECT_EQ(readFile(QDir(Translations::examplesDir()).filePath("tr.json")), readFile(":/assets/locales/tr.json"));
    EXPECT_EQ(readFile(QDir(dir).filePath("README.txt")), "my notes");
    EXPECT_EQ(readFile(userFile("de")), R"({"nav": {"home": "Heim"}})");
}

// A folder that an earlier version filled: its README is replaced by today's
// (it told the user to edit the copies in place); the copies stay where they
// are, untouched.
TEST_F(TranslationsTest, EnsureUserDirReplacesTheReadmeOfAnEarlierVersionOnly) {
    const QByteArray earlierCopy = readFile(MORVET_TEST_FIXTURES "/locales/tr-earlier-copy.json");
    writeFile(userFile("tr"), earlierCopy);
    writeFile(QDir(userDir()).filePath("README.txt"),
              "Morvet dil dosyaları / Morvet locale files\n\n"
              "Bu klasördeki <kod>.json dosyalarını düzenleyerek arayüz metinlerini\n"
              "özelleştirebilirsin. Yeni bir dil eklemek için bir mevcut dosyayı\n"
              "kopyala (örn. tr.json -> de.json) ve değerleri çevir. Uygulamayı\n"
              "yeniden başlattıktan sonra Ayarlar -> Dil menüsünde görünür.\n"
              "\n"
              "Edit any <code>.json file here to override UI text. To add a new\n"
              "language, copy an existing file (e.g. tr.json -> de.json), translate\n"
              "the values, and pick it from Settings -> Language after a restart.\n");
    await(Translations::ensureUserDir());
    EXPECT_EQ(readFile(QDir(userDir()).filePath("README.txt")), Translations::readmeText("Morvet").toUtf8());
    EXPECT_EQ(readFile(userFile("tr")), earlierCopy);
}

// What an earlier version copied into the folder unchanged holds none of the
// user's texts: it never hides a text this version changed or added. A file
// the user edited still overrides, key by key.
TEST_F(TranslationsTest, CopiesMorvetWroteNeverHideNewerTexts) {
    const QByteArray earlierCopy = readFile(MORVET_TEST_FIXTURES "/locales/tr-earlier-copy.json");
    ASSERT_TRUE(earlierCopy.contains(R"("genres": "TÜRLER")")); // changed since
    ASSERT_FALSE(earlierCopy.contains("startFailure")); // added since
    const Translations builtIn = Translations("tr", Translations::readFlatTable("tr", QString()));
    ASSERT_NE(builtIn.t("detail.genres"), "TÜRLER");

    writeFile(userFile("tr"), earlierCopy);
    const Translations pristine = await(Translations::load(QStringLiteral("tr")));
    EXPECT_EQ(pristine.t("detail.genres"), builtIn.t("detail.genres"));
    EXPECT_EQ(pristine.t("startFailure.quit"), builtIn.t("startFailure.quit"));

    QByteArray edited = earlierCopy;
    edited.replace(R"("cast": "OYUNCULAR")", R"("cast": "Oyuncu kadrosu")");
    ASSERT_NE(edited, earlierCopy);
    writeFile(userFile("tr"), edited);
    const Translations mine = await(Translations::load(QStringLiteral("tr")));
    EXPECT_EQ(mine.t("detail.cast"), "Oyuncu kadrosu");
    EXPECT_EQ(mine.t("detail.genres"), "TÜRLER"); // the rest of the edited file overrides too
    EXPECT_EQ(mine.t("startFailure.quit"), builtIn.t("startFailure.quit"));
}

// An example this machine was given is known later for what it is, even
// copied into the folder unchanged and after the built-in files changed.
TEST_F(TranslationsTest, AnExampleOfAnEarlierVersionCopiedUnchangedIsNotTheUsers) {
    QTemporaryDir version1, version2;
    writeFile(QDir(version1.path()).filePath("en.json"), R"({"nav": {"home": "Home", "live": "Live"}})");
    writeFile(QDir(version1.path()).filePath("tr.json"), R"({"nav": {"home": "Ana sayfa 1"}})");
    writeFile(QDir(version2.path()).filePath("en.json"), R"({"nav": {"home": "Home", "live": "Live"}})");
    writeFile(QDir(version2.path()).filePath("tr.json"), R"({"nav": {"home": "Ana sayfa 2", "live": "Canlı"}})");

    Translations::setAssetDirForTesting(version1.path());
    await(Translations::ensureUserDir());
    ASSERT_TRUE(QFile::copy(QDir(Translations::examplesDir()).filePath("tr.json"), userFile("tr")));

    Translations::setAssetDirForTesting(version2.path());
    const Translations later = await(Translations::load(QStringLiteral("tr")));
    EXPECT_EQ(later.t("nav.home"), "Ana sayfa 2");
    EXPECT_EQ(later.t("nav.live"), "Canlı");
    await(Translations::ensureUserDir());
    EXPECT_EQ(readFile(QDir(Translations::examplesDir()).filePath("tr.json")), readFile(QDir(version2.path()).filePath("tr.json")));
}

TEST_F(TranslationsTest, EnsureUserDirFailsWhenTheFolderCannotBeMade) {
    // A file where the documents folder should be.
    writeFile(m_root.filePath("blocked"), "x");
    AppPaths::setRootsForTesting(m_root.filePath("support"), m_root.filePath("blocked"));
    EXPECT_THROW(await(Translations::ensureUserDir()), AppError);
    EXPECT_EQ(await(Translations::availableCodes()).size(), 9);
}

TEST_F(TranslationsTest, LocaleNotifierStartsInEnglishAndSwitchesAndSaves) {
    NullSecrets secrets;
    UserPreferences prefs(AppPaths::userSettingsFile(), secrets);
    LocaleNotifier notifier(prefs);
    EXPECT_EQ(notifier.translations().t("nav.home"), "nav.home"); // nothing loaded yet
    const LocaleState first = await(notifier.future());
    EXPECT_EQ(first.code, "en");
    EXPECT_EQ(first.translations.t("nav.home"), "Home");
    EXPECT_TRUE(QFileInfo::exists(QDir(Translations::examplesDir()).filePath("en.json"))); // the folder is made

    writeFile(userFile("sv"), R"({"nav": {"home": "Hem"}})");
    await(notifier.setLocale(QStringLiteral("sv")));
    EXPECT_EQ(notifier.translations().t("nav.home"), "Hem");
    EXPECT_TRUE(notifier.state().valueOrNull()->available.contains("sv"));
    EXPECT_EQ(await(prefs.getString(UserPreferences::kLocale)), std::optional<QString>("sv"));

    // A saved code is used as saved, even when its file is gone.
    QFile::remove(userFile("sv"));
    LocaleNotifier restarted(prefs);
    const LocaleState again = await(restarted.future());
    EXPECT_EQ(again.code, "sv");
    EXPECT_EQ(again.translations.t("nav.home"), "Home");
}

TEST_F(TranslationsTest, QmlTextsFollowTheLanguage) {
    NullSecrets secrets;
    UserPreferences prefs(AppPaths::userSettingsFile(), secrets);
    LocaleNotifier notifier(prefs);
    await(notifier.future());
    {
        QQmlEngine engine;
        auto *bridge = new TrBridge(notifier, &engine, &engine);
        engine.rootContext()->setContextProperty(QStringLiteral("TrTest"), bridge);
        QQmlComponent component(&engine);
        component.setData(R"(import QtQuick
            Item {
                property string home: TrTest.tr("nav.home")
                property string param: TrTest.tr("router.notFoundMsg", { location: "/x" })
                property string caption: TrTest.revision >= 0 ? TrTest.upper("Meta verileri") : ""
            })", QUrl());
        std::unique_ptr<QObject> item(component.create());
        ASSERT_TRUE(item) << component.errorString().toStdString();
        EXPECT_EQ(item->property("home").toString(), "Home");
        EXPECT_EQ(item->property("param").toString(), "Nothing is shown at /x.");
        await(notifier.setLocale(QStringLiteral("de")));
        EXPECT_EQ(item->property("home").toString(), "Startseite");
        EXPECT_EQ(item->property("param").toString(), "Unter /x gibt es nichts anzuzeigen.");
        // Captions in capitals follow the language's rules.
        EXPECT_EQ(item->property("caption").toString(), "META VERILERI");
        await(notifier.setLocale(QStringLiteral("tr")));
        EXPECT_EQ(item->property("caption").toString(), QString::fromUtf8("META VERİLERİ"));
    }
}
