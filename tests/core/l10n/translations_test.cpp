/*
 * Covers how a text is found: from in-memory tables, through plural forms and JSON merging, to
 * override files in a user folder and QML bindings that follow the current language. The first
 * tests need no files. The fixture tests write JSON into throwaway folders, then go through
 * Translations::load, so a file has to be in place before the load meant to see it. App name,
 * folder roots and asset directory are set through static calls; a test that changes one of them
 * affects its own later steps. The last tests drive a notifier built on saved preferences, with a
 * QML engine listening to it.
 */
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

// A file that cannot be opened gives an empty array, the same as an empty file. The path may also
// be a Qt resource, as in ":/assets/locales/tr.json".
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A key store that keeps nothing (the preferences need one).
class NullSecrets final : public SecretStore {
public:
    // Even a key written a moment ago reads back as nullopt. None of the three coroutines awaits
    // anything, so a test never waits on a real key store.
    QCoro::Task<std::optional<QString>> read(const QString &) override { co_return std::nullopt; }
    QCoro::Task<> write(const QString &, const QString &) override { co_return; }
    QCoro::Task<> remove(const QString &) override { co_return; }
};

// Each test gets its own documents and application-support folders.
class TranslationsTest : public morvet::test::AppScopeTest {
protected:
    // The asset directory is a static setting and would outlast the test. Some tests point it at a
    // QTemporaryDir of their own, which is already deleted by now, so the next test must not
    // inherit it.
    void TearDown() override {
        AppScopeTest::TearDown();
        Translations::setAssetDirForTesting({});
    }
    // Asked for anew at each call, so the path follows the app name and folder roots in force at
    // that moment. A path taken after a test moves the roots is not the one its earlier files were
    // written to.
    QString userDir() const { return Translations::userDir(); }
    QString userFile(const QString &code) const { return QDir(userDir()).filePath(code + QStringLiteral(".json")); }
};

} // namespace

// The lookup order is the language's own table, then the English one behind it, then the key
// itself, so a missing text shows up as its key and not as a blank.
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
    // Parameters are put in one after another over the whole text. For "chain", a = "{b}" turns
    // "{a} and {b}" into "{b} and {b}", and b = "B" then fills both. A placeholder without a
    // parameter stays as written, a parameter without a placeholder is ignored, and a key that
    // found no text is filled like any other.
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

// The plural form of whole counts by the usual categories.
TEST(TranslationsPlural, TheFormOfACountInEachLanguage) {
    struct Case {
        const char *code;
        QList<qint64> counts;
        const char *category;
    };
    // Arabic goes by the last two digits: 103 ends in 03 and is "few", 1099 ends in 99 and is
    // "many", 102 ends in 02 but is "other", since "two" is for 2 alone. Russian goes by the last
    // digit, except for 11 to 14: 21 is "one", 111 is "many". French counts 0 as "one", and
    // "pt_BR" shows that a code with a region finds a rule too.
    const Case cases[] = {
        {"ar", {0}, "zero"},
        {"ar", {1}, "one"},
        {"ar", {2}, "two"},
        {"ar", {3, 8, 10, 103, 110, 1005}, "few"},
        {"ar", {11, 26, 99, 111, 1099}, "many"},
        {"ar", {100, 101, 102, 200, 1000, 1002}, "other"},
        {"ru", {1, 21, 101, 1001}, "one"},
        {"ru", {2, 3, 4, 22, 34, 102}, "few"},
        {"ru", {0, 5, 9, 11, 12, 14, 19, 20, 25, 111, 112, 114}, "many"},
        {"uk", {1, 31}, "one"},
        {"uk", {2, 24}, "few"},
        {"uk", {5, 13}, "many"},
        {"en", {1}, "one"},
        {"en", {0, 2, 11, 21, 101}, "other"},
        {"de", {1}, "one"},
        {"de", {0, 2}, "other"},
        {"fr", {0, 1}, "one"},
        {"fr", {2, 100}, "other"},
        {"pt_BR", {0, 1}, "one"},
        // Turkish writes every count with one form; so does a language
        // without rules here.
        {"tr", {0, 1, 2, 21}, "other"},
        {"xx", {0, 1, 2}, "other"},
    };
    for (const Case &c : cases) {
        for (const qint64 n : c.counts)
            EXPECT_EQ(Translations::pluralCategory(QString::fromLatin1(c.code), n), QString::fromLatin1(c.category))
                << c.code << " " << n;
    }
    // The lists are compared in order, from "zero" to "other", and each of these ends with
    // "other". Russian has it although none of the whole counts above takes it.
    EXPECT_EQ(Translations::pluralCategories("ar"), QStringList({"zero", "one", "two", "few", "many", "other"}));
    EXPECT_EQ(Translations::pluralCategories("ru"), QStringList({"one", "few", "many", "other"}));
    EXPECT_EQ(Translations::pluralCategories("en"), QStringList({"one", "other"}));
    EXPECT_EQ(Translations::pluralCategories("tr"), QStringList({"other"}));
}

// An entry with forms gives the form of the count, else "other"; a table
// that gives one text for the entry keeps it for every count; a language
// without the entry takes English's form of the count.
TEST(TranslationsPlural, AnEntryWithFormsAndOneWithASingleText) {
    auto english = std::make_shared<const Translations>(
        QStringLiteral("en"), QHash<QString, QString>{{"ago.one", "{n} minute ago"},
                                                      {"ago.other", "{n} minutes ago"},
                                                      {"items.one", "{n} item"},
                                                      {"items.other", "{n} items"}});
    // Has every form of "ago" but nothing for "items", so the "items" cases below have to go
    // through English.
    const Translations arabic(QStringLiteral("ar"),
                              {{"ago.zero", "الآن"},
                               {"ago.one", "قبل دقيقة"},
                               {"ago.two", "قبل دقيقتين"},
                               {"ago.few", "قبل {n} دقائق"},
                               {"ago.many", "قبل {n} دقيقة"},
                               {"ago.other", "قبل {n} دقيقة"}},
                              english);
    // A user's table of an earlier version: one text.
    const Translations russianOne(QStringLiteral("ru"), {{"ago", "{n} мин. назад"}}, english);
    // There is no "other" here. The counts tried below, 21, 3 and 12, each find their own form, so
    // the step to "other" is not needed.
    const Translations russian(QStringLiteral("ru"),
                               {{"ago.one", "{n} минуту назад"},
                                {"ago.few", "{n} минуты назад"},
                                {"ago.many", "{n} минут назад"}},
                               english);
    // Both shapes in one table: "ago" as a single text, "items" with only the form "other". The
    // language's own entry wins over a better matching English form: 1 gives "1 öğe", not "1
    // item".
    const Translations turkish(QStringLiteral("tr"), {{"ago", "{n} dk önce"}, {"items.other", "{n} öğe"}}, english);
    const Translations partial(QStringLiteral("ar"), {{"ago.one", "قبل دقيقة"}, {"ago.other", "قبل {n} دقيقة"}}, english);
    struct Case {
        const Translations *table;
        const char *key;
        qint64 count;
        QString expected;
    };
    // The category is worked out again for the table that answers. For {arabic, "items", 2} the
    // Arabic category is "two", which English does not have; by English rules 2 is "other", hence
    // "2 items". A key in neither table comes back as it is, without a form added.
    const Case cases[] = {
        {&arabic, "ago", 0, "الآن"},
        {&arabic, "ago", 1, "قبل دقيقة"},
        {&arabic, "ago", 2, "قبل دقيقتين"},
        {&arabic, "ago", 8, "قبل 8 دقائق"},
        {&arabic, "ago", 11, "قبل 11 دقيقة"},
        {&arabic, "ago", 100, "قبل 100 دقيقة"},
        {&partial, "ago", 2, "قبل 2 دقيقة"}, // no "two": "other"
        {&russian, "ago", 21, "21 минуту назад"},
        {&russian, "ago", 3, "3 минуты назад"},
        {&russian, "ago", 12, "12 минут назад"},
        {&russianOne, "ago", 3, "3 мин. назад"},
        {&russianOne, "ago", 1, "1 мин. назад"},
        {&turkish, "ago", 1, "1 dk önce"},
        {&turkish, "items", 1, "1 öğe"},
        {english.get(), "ago", 1, "1 minute ago"},
        {english.get(), "ago", 0, "0 minutes ago"},
        // Not in the language: English, by English's forms.
        {&arabic, "items", 1, "1 item"},
        {&arabic, "items", 2, "2 items"},
        {&arabic, "nowhere", 2, "nowhere"},
    };
    // The number goes in twice: as the count, which picks the form, and as text under "n", which
    // takes the place of {n}.
    for (const Case &c : cases)
        EXPECT_EQ(c.table->plural(QString::fromLatin1(c.key), c.count, {{"n", QString::number(c.count)}}), c.expected)
            << c.table->code().toStdString() << " " << c.key << " " << c.count;
}

// The built-in tables: every count of an entry finds a form of its own
// language, and a user file that gives one text replaces the forms.
TEST_F(TranslationsTest, BuiltInFormsAndAUserFileOfOneText) {
    // Gives a plain text where the built-in table has an object of forms. It has to be written and
    // loaded before the roots are moved below, or the load would not find it.
    writeFile(userFile("ar"), R"({"watchlists": {"itemCount": "العناصر: {n}"}})");
    const Translations overridden = await(Translations::load(QStringLiteral("ar")));
    // Loads the same language with the roots at folders that do not exist, so no user file takes
    // part. The roots are moved before load is called and stay moved for the rest of the test.
    const Translations builtIn = await([]() -> QCoro::Task<Translations> {
        AppPaths::setRootsForTesting(QStringLiteral("/nonexistent/support"), QStringLiteral("/nonexistent/docs"));
        auto loading = Translations::load(QStringLiteral("ar"));
        co_return co_await loading;
    }());
    // One count for each of the six Arabic categories: 0 "zero", 1 "one", 2 "two", 5 "few", 11
    // "many", 100 "other".
    for (const qint64 n : {0, 1, 2, 5, 11, 100}) {
        // For 5 this is "watchlists.itemCount.few". The key is checked first because plural would
        // fall back to "other" without a word if the form were missing.
        const QString form = QStringLiteral("watchlists.itemCount.") + Translations::pluralCategory("ar", n);
        ASSERT_TRUE(builtIn.table().contains(form)) << form.toStdString();
        EXPECT_EQ(builtIn.plural("watchlists.itemCount", n, {{"n", QString::number(n)}}),
                  builtIn.table().value(form).replace("{n}", QString::number(n)));
    }
    // The form for two says the number in words, so it needs no parameter.
    EXPECT_EQ(builtIn.plural("watchlists.itemCount", 2), "عنصران");
    EXPECT_EQ(builtIn.plural("watchlists.itemCount", 7, {{"n", "7"}}), "7 عناصر");

    // The user's text replaces the whole object of forms. Were the built-in forms kept beside it,
    // 2 would still find the built-in "two".
    for (const qint64 n : {1, 2, 7})
        EXPECT_EQ(overridden.plural("watchlists.itemCount", n, {{"n", QString::number(n)}}), "العناصر: " + QString::number(n));
}

TEST(TranslationsFiles, FlattenAndDeepMerge) {
    const QJsonObject base = QJsonDocument::fromJson(R"({
        "nav": {"home": "Home", "live": "Live", "deep": {"a": "A"}},
        "n": 3, "f": 1.5, "b": true, "list": [1, "x"], "nothing": null, "s": "text"
    })").object();
    // Nested names are joined with dots, and numbers, booleans and lists become text. A null gives
    // no entry at all, so a lookup goes on to the fallback and does not show an empty text. An
    // object is only a path to its members and has no entry of its own.
    const auto flat = Translations::flatten(base);
    EXPECT_EQ(flat.value("nav.home"), "Home");
    EXPECT_EQ(flat.value("nav.deep.a"), "A");
    EXPECT_EQ(flat.value("n"), "3");
    EXPECT_EQ(flat.value("f"), "1.5");
    EXPECT_EQ(flat.value("b"), "true");
    EXPECT_EQ(flat.value("list"), R"([1,"x"])");
    EXPECT_FALSE(flat.contains("nothing"));
    EXPECT_FALSE(flat.contains("nav"));

    // deepMerge changes its first argument in place, so it works on a copy. Where both sides hold
    // an object, the members are merged one by one, which is why "live" and "deep.a" survive. In
    // other cases the second side wins.
    QJsonObject merged = base;
    Translations::deepMerge(merged, QJsonDocument::fromJson(R"({
        "nav": {"home": "Ev", "deep": {"b": "B"}}, "s": {"now": "an object"}, "extra": "new"
    })").object());
    const auto after = Translations::flatten(merged);
    EXPECT_EQ(after.value("nav.home"), "Ev");
    EXPECT_EQ(after.value("nav.live"), "Live");
    EXPECT_EQ(after.value("nav.deep.a"), "A");
    EXPECT_EQ(after.value("nav.deep.b"), "B");
    // "s" was a text and is now an object. The old text has to go, or "s" and "s.now" would both
    // be in the flat table.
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
    // Goes through the whole built-in table, so the other texts under "nav" are checked too:
    // overriding one member must not drop the rest of its group.
    for (auto it = builtIn.table().begin(); it != builtIn.table().end(); ++it) {
        if (it.key() != "nav.home") {
            EXPECT_EQ(tr.t(it.key()), it.value()) << it.key().toStdString();
        }
    }
    ASSERT_NE(tr.fallback(), nullptr);
    EXPECT_EQ(tr.fallback()->code(), "en");
}

TEST_F(TranslationsTest, BrokenUserFileIsSkippedAndBrokenAssetFallsBackToEnglish) {
    // Two ways for a file to be unusable: text that is not JSON, and valid JSON whose top level is
    // a list where an object is needed.
    writeFile(userFile("de"), "{ not json");
    writeFile(userFile("fr"), R"(["a list"])");
    const Translations de = await(Translations::load(QStringLiteral("de")));
    const Translations fr = await(Translations::load(QStringLiteral("fr")));
    const Translations en = await(Translations::load(QStringLiteral("en")));
    // The German word shows that the built-in German table answered and not the English fallback,
    // which would give "Home".
    EXPECT_EQ(de.t("nav.home"), "Startseite");
    EXPECT_FALSE(fr.table().isEmpty());
    // English is the end of the chain, so it has nothing behind it.
    EXPECT_EQ(en.fallback(), nullptr);

    QTemporaryDir assets;
    writeFile(QDir(assets.path()).filePath("en.json"), R"({"nav": {"home": "Home"}})");
    writeFile(QDir(assets.path()).filePath("tr.json"), "<html>not json</html>");
    Translations::setAssetDirForTesting(assets.path());
    QFile::remove(userFile("tr"));
    // With the built-in Turkish file unreadable the load still succeeds, with an empty table.
    // "nav.home" then comes from English, while "nav.live" is missing from this small English file
    // as well and gives its key.
    const Translations broken = await(Translations::load(QStringLiteral("tr")));
    EXPECT_TRUE(broken.table().isEmpty());
    EXPECT_EQ(broken.t("nav.home"), "Home");
    EXPECT_EQ(broken.t("nav.live"), "nav.live");
}

TEST_F(TranslationsTest, AvailableCodesListsUserFilesSorted) {
    EXPECT_EQ(await(Translations::availableCodes()),
              QStringList({"ar", "de", "en", "es", "fr", "it", "nl", "pt", "tr"}));
    writeFile(userFile("sv"), R"({"nav": {"home": "Hem"}})");
    // None of these four becomes a language: the ending is matched by case, a name of only ".json"
    // leaves no code, a .txt file is no table, and a folder does not count even with the right
    // ending.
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
    // Has to come before the folder is made, because the app name is part of its path. "Çay TV"
    // becomes "ay_tv": lower case, the space as an underscore, the letter outside ASCII dropped.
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
    // The second run meets three changed files and treats each by its kind: the example is written
    // over, the README with the user's own words is kept, and the override in the folder itself is
    // not touched.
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
    // Keep this text exactly as it is. It stands for a README the program wrote itself; one with
    // other contents, like "my notes" in the test before, is left alone.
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
    // If today's text were the same as the one in the old copy, the checks below could not tell
    // which of the two had answered.
    ASSERT_NE(builtIn.t("detail.genres"), "TÜRLER");

    writeFile(userFile("tr"), earlierCopy);
    const Translations pristine = await(Translations::load(QStringLiteral("tr")));
    EXPECT_EQ(pristine.t("detail.genres"), builtIn.t("detail.genres"));
    EXPECT_EQ(pristine.t("startFailure.quit"), builtIn.t("startFailure.quit"));

    // One changed text makes the whole file the user's. Its old "genres" then overrides as well,
    // and only keys the file lacks, such as "startFailure.quit", come from the built-in table.
    QByteArray edited = earlierCopy;
    edited.replace(R"("cast": "OYUNCULAR")", R"("cast": "Oyuncu kadrosu")");
    // replace does nothing when it finds no match, and the file would then still be the unchanged
    // copy.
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
    // Two asset folders play the built-in files of two versions in a row. The second changes
    // "nav.home" and adds "nav.live" in Turkish.
    QTemporaryDir version1, version2;
    writeFile(QDir(version1.path()).filePath("en.json"), R"({"nav": {"home": "Home", "live": "Live"}})");
    writeFile(QDir(version1.path()).filePath("tr.json"), R"({"nav": {"home": "Ana sayfa 1"}})");
    writeFile(QDir(version2.path()).filePath("en.json"), R"({"nav": {"home": "Home", "live": "Live"}})");
    writeFile(QDir(version2.path()).filePath("tr.json"), R"({"nav": {"home": "Ana sayfa 2", "live": "Canlı"}})");

    Translations::setAssetDirForTesting(version1.path());
    // Has to run while the first version's assets are set: it puts that version's tr.json into the
    // examples folder, from where the next step copies it.
    await(Translations::ensureUserDir());
    ASSERT_TRUE(QFile::copy(QDir(Translations::examplesDir()).filePath("tr.json"), userFile("tr")));

    Translations::setAssetDirForTesting(version2.path());
    // Loaded before ensureUserDir runs again, so the examples folder still holds the first
    // version's file. Taken for the user's, the copy would give "Ana sayfa 1".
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
    // Only making the folder is an error. Listing the languages without it still gives the nine
    // built-in ones.
    EXPECT_EQ(await(Translations::availableCodes()).size(), 9);
}

TEST_F(TranslationsTest, LocaleNotifierStartsInEnglishAndSwitchesAndSaves) {
    // Locals are destroyed in reverse order, so the store outlives the preferences and these
    // outlive the notifier built on them.
    NullSecrets secrets;
    UserPreferences prefs(AppPaths::userSettingsFile(), secrets);
    LocaleNotifier notifier(prefs);
    // Before the first load there is no table, English included, so the lookup ends at the key.
    // Wait for future() before relying on a text.
    EXPECT_EQ(notifier.translations().t("nav.home"), "nav.home"); // nothing loaded yet
    const LocaleState first = await(notifier.future());
    EXPECT_EQ(first.code, "en");
    EXPECT_EQ(first.translations.t("nav.home"), "Home");
    EXPECT_TRUE(QFileInfo::exists(QDir(Translations::examplesDir()).filePath("en.json"))); // the folder is made

    writeFile(userFile("sv"), R"({"nav": {"home": "Hem"}})");
    await(notifier.setLocale(QStringLiteral("sv")));
    EXPECT_EQ(notifier.translations().t("nav.home"), "Hem");
    // The file for "sv" was written after the first load, so the list of languages must have been
    // read again during the switch.
    EXPECT_TRUE(notifier.state().valueOrNull()->available.contains("sv"));
    EXPECT_EQ(await(prefs.getString(UserPreferences::kLocale)), std::optional<QString>("sv"));

    // A saved code is used as saved, even when its file is gone.
    QFile::remove(userFile("sv"));
    // A second notifier on the same preferences plays a restart. The code stays "sv", and with its
    // file gone the texts come from English.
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
        // Must be set before the component is created, because its bindings look up TrTest when
        // they are first worked out.
        engine.rootContext()->setContextProperty(QStringLiteral("TrTest"), bridge);
        QQmlComponent component(&engine);
        // QML works a binding out again when a property it read changes; a plain method call gives
        // it nothing to watch. Reading revision, whose comparison here only has to be true,
        // supplies that property. The bindings of home and param do without it, and the checks
        // after each switch show that home and param still follow the language.
        component.setData(R"(import QtQuick
            Item {
                property string home: TrTest.tr("nav.home")
                property string param: TrTest.tr("router.notFoundMsg", { location: "/x" })
                property string caption: TrTest.revision >= 0 ? TrTest.upper("Meta verileri") : ""
                // A count: its form, the number as the language writes it.
                property string items: TrTest.revision >= 0 ? TrTest.plural("watchlists.itemCount", 1234, { n: 1234 }) : ""
                property string one: TrTest.revision >= 0 ? TrTest.plural("watchlists.itemCount", 1, { n: 1 }) : ""
                property bool mirrored: TrTest.rightToLeft
                property string back: TrTest.revision >= 0 ? TrTest.arrow("\ue5c4") : ""
            })", QUrl());
        std::unique_ptr<QObject> item(component.create());
        // create gives null when the QML text has an error, and the lines below would then use a
        // null item; errorString says what was wrong.
        ASSERT_TRUE(item) << component.errorString().toStdString();
        EXPECT_EQ(item->property("home").toString(), "Home");
        EXPECT_EQ(item->property("param").toString(), "Nothing is shown at /x.");
        EXPECT_EQ(item->property("items").toString(), "1,234 items");
        EXPECT_EQ(item->property("one").toString(), "1 item");
        EXPECT_FALSE(item->property("mirrored").toBool());
        // In a language read from the left, arrow gives back the glyph it was handed.
        EXPECT_EQ(item->property("back").toString(), QStringLiteral("\ue5c4"));
        // The properties are read right after this wait, so the bindings have to be up to date by
        // the time setLocale is done.
        await(notifier.setLocale(QStringLiteral("de")));
        EXPECT_EQ(item->property("home").toString(), "Startseite");
        EXPECT_EQ(item->property("param").toString(), "Unter /x gibt es nichts anzuzeigen.");
        EXPECT_EQ(item->property("items").toString(), "1.234 Titel");
        // Captions in capitals follow the language's rules.
        EXPECT_EQ(item->property("caption").toString(), "META VERILERI");
        // The caption is the same text under each language and only the rule for capitals changes:
        // Turkish makes "i" a dotted "İ", where German gave a plain "I".
        await(notifier.setLocale(QStringLiteral("tr")));
        EXPECT_EQ(item->property("caption").toString(), QString::fromUtf8("META VERİLERİ"));
        // Arabic: read from the right, back points right, Western digits.
        await(notifier.setLocale(QStringLiteral("ar")));
        EXPECT_TRUE(item->property("mirrored").toBool());
        EXPECT_EQ(item->property("back").toString(), QStringLiteral("\ue5c8"));
        // The form comes from the number itself, not from its written text: 1234 ends in 34, which
        // is "many" in Arabic.
        EXPECT_EQ(item->property("items").toString(), QString::fromUtf8("1,234 عنصرًا"));
        // The Arabic form for one says the number in words, so the n handed over leaves no digit
        // in the text.
        EXPECT_EQ(item->property("one").toString(), QString::fromUtf8("عنصر واحد"));
    }
}
