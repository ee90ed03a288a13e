// A library file found damaged at the start: what the window says, and what
// each choice does to the file (moved aside byte for byte under a dated name,
// or left exactly as it was).
#include "library_damage.h"

#include "core/config/app_paths.h"
#include "core/config/private_files.h"
#include "core/db/app_database.h"
#include "core/db/database_identity.h"
#include "core/l10n/translations.h"
#include "startup_sequence.h"

#include "core/db/db_fixtures.h"
#include "support/async.h"
#include "support/library_fixture.h"
#include "support/visible_texts.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace morvet;
using morvet::test::await;
using morvet::test::visibleTexts;

namespace {

Translations builtIn(const QString &code) {
    auto english = std::make_shared<const Translations>("en", Translations::readFlatTable("en", QString()));
    return Translations(code, Translations::readFlatTable(code, QString()), english);
}

// An asker that answers with the choices given, one per question, and keeps
// what the window would have shown.
struct Answers {
    std::vector<std::optional<LibraryDamage::Choice>> choices;
    int asked = 0;
    QString location;
    QString startEmptyNote;
    QStringList errors;

    LibraryDamage::Asker asker() {
        return [this](LibraryDamage &damage) -> QCoro::Task<std::optional<LibraryDamage::Choice>> {
            location = damage.location();
            startEmptyNote = damage.startEmptyNote();
            errors.append(damage.error());
            co_return choices.at(size_t(asked++));
        };
    }
};

class LibraryDamageTest : public morvet::test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        file = AppPaths::databaseFile();
        m_clock->setMs(kNowMs);
    }

    // A new start: a new scope, with the test's clock and key store.
    void newStart() {
        AppScope::resetForTesting();
        AppScope::current().override<Clock>(std::make_unique<ManualClock>(kNowMs));
        AppScope::current().override<SecretStore>(std::make_unique<MemorySecretStore>());
    }

    static inline const qint64 kNowMs = QDateTime(QDate(2025, 3, 1), QTime(14, 25, 30)).toMSecsSinceEpoch();

    // The files in the data folder named after a kept copy.
    QStringList keptFiles() const {
        return QDir(AppPaths::dataDir()).entryList({QStringLiteral("morvet.damaged-*")}, QDir::Files, QDir::Name);
    }

    QString file;
};

} // namespace

TEST_F(LibraryDamageTest, StartingEmptyKeepsTheDamagedFileBesideTheNewLibrary) {
    for (const test::Damage damage : {test::Damage::CutShort, test::Damage::GarbageFirstPage, test::Damage::ForeignFile,
                                      test::Damage::ForeignDatabase}) {
        SCOPED_TRACE(test::damageName(damage));
        newStart();
        QDir(AppPaths::dataDir()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(AppPaths::dataDir()));
        test::makeDamagedLibrary(file, damage);
        const QByteArray before = test::fileBytes(file);

        Answers answers{{LibraryDamage::Choice::StartEmpty}};
        await(LibraryDamage::checkAtStart(answers.asker()));
        EXPECT_EQ(answers.asked, 1);
        EXPECT_EQ(answers.location, file);
        ASSERT_EQ(keptFiles(), QStringList{QStringLiteral("morvet.damaged-2025-03-01-142530.sqlite")});
        const QString kept = QDir(AppPaths::dataDir()).filePath(keptFiles().first());
        EXPECT_EQ(test::fileBytes(kept), before) << "kept byte for byte";
        EXPECT_TRUE(answers.startEmptyNote.contains(QStringLiteral("morvet.damaged-2025-03-01-142530.sqlite")))
            << answers.startEmptyNote.toStdString();

        // The start goes on with a new library in the file's place.
        EXPECT_TRUE(await(database().select<Source>()).empty());
        await(database().insert(FavoritesCompanion{.contentId = "a", .sourceId = "s", .addedAt = QDateTime::currentDateTime()}));
        EXPECT_TRUE(schema::isMorvetDatabase(file));
        EXPECT_EQ(test::fileBytes(kept), before);
    }
}

TEST_F(LibraryDamageTest, QuittingOrNobodyToAskLeavesTheFileAsItWas) {
    const struct {
        std::optional<LibraryDamage::Choice> choice;
        int status;
    } cases[] = {{LibraryDamage::Choice::Quit, 0}, {std::nullopt, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        newStart();
        test::makeDamagedLibrary(file, test::Damage::CutShort);
        const QByteArray before = test::fileBytes(file);
        Answers answers{{c.choice}};
        try {
            await(LibraryDamage::checkAtStart(answers.asker()));
            ADD_FAILURE() << "the start ends";
        } catch (const StartupStopped &stopped) {
            EXPECT_EQ(stopped.exitCode(), c.status);
        }
        newStart(); // the end of the run closes the database
        EXPECT_EQ(test::fileBytes(file), before);
        EXPECT_TRUE(keptFiles().isEmpty());
        for (const QString &companion : PrivateFiles::databaseCompanions(file))
            EXPECT_FALSE(QFileInfo::exists(companion)) << companion.toStdString();
    }
}

TEST_F(LibraryDamageTest, ASoundLibraryAsksNothing) {
    Answers answers;
    await(LibraryDamage::checkAtStart(answers.asker()));
    EXPECT_EQ(answers.asked, 0);
    EXPECT_EQ(database().openings(), 1) << "opened and kept open for the start";
}

// The kept copy takes its journal with it under SQLite's names, and never
// replaces a file: a name taken (by the file or a journal) takes "-2".
TEST_F(LibraryDamageTest, TheKeptNameIsDatedAndFree) {
    const QDateTime when(QDate(2025, 3, 1), QTime(14, 25, 30));
    const QString folder = AppPaths::dataDir();
    const QString first = QDir(folder).filePath("morvet.damaged-2025-03-01-142530.sqlite");
    EXPECT_EQ(LibraryDamage::keptName(file, when), first);
    test::writeFile(first + "-journal", "an earlier journal");
    EXPECT_EQ(LibraryDamage::keptName(file, when), QDir(folder).filePath("morvet.damaged-2025-03-01-142530-2.sqlite"));

    test::writeFile(file, "damaged");
    test::writeFile(file + "-journal", "its journal");
    const QString kept = LibraryDamage::keptName(file, when);
    EXPECT_TRUE(LibraryDamage::keepAside(file, kept).isEmpty());
    EXPECT_EQ(test::readFile(kept), "damaged");
    EXPECT_EQ(test::readFile(kept + "-journal"), "its journal");
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(test::readFile(first + "-journal"), "an earlier journal");

    // A target already there: nothing moves, nothing is replaced.
    test::writeFile(file, "damaged again");
    EXPECT_FALSE(LibraryDamage::keepAside(file, kept).isEmpty());
    EXPECT_EQ(test::readFile(file), "damaged again");
    EXPECT_EQ(test::readFile(kept), "damaged");
}

// A move that fails (a file of the kept name appeared meanwhile) says why in
// the window and asks again; the file stays, and so does the one in the way.
TEST_F(LibraryDamageTest, AMoveThatFailsAsksAgain) {
    test::makeDamagedLibrary(file, test::Damage::GarbageFirstPage);
    const QByteArray before = test::fileBytes(file);
    const QString kept = LibraryDamage::keptName(file, m_clock->nowLocal());
    Answers answers{{LibraryDamage::Choice::StartEmpty, LibraryDamage::Choice::Quit}};
    LibraryDamage::Asker ask = answers.asker();
    auto inTheWay = [&](LibraryDamage &damage) {
        if (answers.asked == 0)
            test::writeFile(kept, "in the way");
        return ask(damage);
    };
    EXPECT_THROW(await(LibraryDamage::checkAtStart(inTheWay)), StartupStopped);
    EXPECT_EQ(answers.asked, 2);
    ASSERT_EQ(answers.errors.size(), 2);
    EXPECT_TRUE(answers.errors.at(0).isEmpty());
    EXPECT_FALSE(answers.errors.at(1).isEmpty());
    newStart();
    EXPECT_EQ(test::fileBytes(file), before);
    EXPECT_EQ(test::readFile(kept), "in the way");
}

TEST(LibraryDamageWindow, SaysWhatHappenedWhereAndOffersBothWays) {
    for (const QString code : {"en", "tr", "ar"}) {
        SCOPED_TRACE(code.toStdString());
        const Translations translations = builtIn(code);
        const LibraryDamage::Texts texts =
            LibraryDamage::describe("/home/ada/.local/share/morvet/morvet.damaged-2025-03-01-142530.sqlite", translations, "Morvet");
        for (const QString &shown : {texts.title, texts.reason, texts.locationLabel, texts.startEmptyLabel,
                                     texts.startEmptyNote, texts.quitLabel, texts.quitNote})
            EXPECT_FALSE(shown.startsWith("libraryDamage.")) << "a key instead of a text: " << shown.toStdString();
        EXPECT_TRUE(texts.reason.contains("Morvet"));
        EXPECT_TRUE(texts.startEmptyNote.contains("morvet.damaged-2025-03-01-142530.sqlite"));
        EXPECT_FALSE(texts.startEmptyNote.contains("/home/ada")) << "the folder is the one shown above";
    }
    EXPECT_NE(builtIn("tr").t("libraryDamage.title"), builtIn("en").t("libraryDamage.title"));

    LibraryDamage damage("/home/ada/.local/share/morvet/morvet.sqlite",
                         LibraryDamage::describe("/x/morvet.damaged-2025-03-01-142530.sqlite", builtIn("tr"), "Morvet"));
    QSignalSpy chosen(&damage, &LibraryDamage::chosen);
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine, QUrl("qrc:/qt/qml/Morvet/LibraryDamageWindow.qml"));
    std::unique_ptr<QObject> made(component.createWithInitialProperties({{"damage", QVariant::fromValue(&damage)}}));
    auto *window = qobject_cast<QQuickWindow *>(made.get());
    ASSERT_NE(window, nullptr) << component.errorString().toStdString();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->requestActivate();
    test::drainEvents();
    const QStringList texts = visibleTexts(window->contentItem());
    for (const QString &expected : {damage.title(), damage.reason(), damage.location(), damage.startEmptyLabel(),
                                    damage.startEmptyNote(), damage.quitLabel(), damage.quitNote()})
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString() << " in " << texts.join(" | ").toStdString();
    EXPECT_FALSE(texts.join(" ").contains("database")) << "SQLite's own words stay in the log";

    QTest::keyClick(window, Qt::Key_Return); // the first choice has the focus
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<LibraryDamage::Choice>(), LibraryDamage::Choice::StartEmpty);
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(0).value<LibraryDamage::Choice>(), LibraryDamage::Choice::Quit);
    damage.setBusy(true);
    window->close();
    EXPECT_EQ(chosen.count(), 2) << "nothing is chosen while the file is being moved";
}
