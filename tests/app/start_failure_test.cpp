// The window of a start that failed: what it says for each kind of failure,
// in the built-in texts of the saved language, and what its buttons do.
#include "start_failure.h"

#include "core/l10n/translations.h"

#include "support/async.h"
#include "support/visible_texts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace morvet;
using morvet::test::visibleTexts;

namespace {

Translations builtIn(const QString &code) {
    auto english = std::make_shared<const Translations>("en", Translations::readFlatTable("en", QString()));
    return Translations(code, Translations::readFlatTable(code, QString()), english);
}

} // namespace

TEST(StartFailure, SaysWhatFailedAndWhatToInstallInTheUsersLanguage) {
    struct Case {
        QString step;
        QString error;
        QString reasonKey;
        QString reasonPart; // in every language
        QString hintPart;
    };
    const Case cases[] = {
        {"player", "libmpv initialisation failed: cannot open libmpv.so.2: cannot open shared object file",
         "startFailure.playerReason", "libmpv", "sudo apt install libmpv2"},
        {"rootView", "root view failed to build: qrc:/qt/qml/Morvet/TaveloApp.qml:2:1: module \"QtQuick.Layouts\" is not installed",
         "startFailure.moduleReason", "QtQuick.Layouts", "sudo apt install qml6-module-qtquick-layouts"},
        {"rootView", "root view failed to build: no engine", "startFailure.otherReason", "Morvet", "Morvet"},
        {"instance", "another Morvet holds the data folder and does not answer", "startFailure.instanceReason", "Morvet",
         "Morvet"},
    };
    for (const QString code : {"en", "tr", "ar"}) {
        const Translations translations = builtIn(code);
        for (const Case &c : cases) {
            SCOPED_TRACE((code + " " + c.reasonKey).toStdString());
            const StartFailure::Texts texts = StartFailure::describe(c.step, c.error, translations, "Morvet");
            EXPECT_EQ(texts.title, translations.t("startFailure.title", {{"app", "Morvet"}}));
            EXPECT_TRUE(texts.title.contains("Morvet"));
            EXPECT_TRUE(texts.reason.contains(c.reasonPart)) << texts.reason.toStdString();
            if (c.reasonKey != "startFailure.otherReason") {
                EXPECT_NE(texts.reason, translations.t("startFailure.otherReason", {{"app", "Morvet"}}));
            }
            EXPECT_TRUE(texts.hint.contains(c.hintPart)) << texts.hint.toStdString();
            EXPECT_EQ(texts.details, c.error);
            for (const QString &shown : {texts.title, texts.reason, texts.hint, texts.detailsLabel, texts.copy, texts.quit})
                EXPECT_FALSE(shown.startsWith("startFailure.")) << "a key instead of a text: " << shown.toStdString();
        }
    }
    EXPECT_NE(builtIn("tr").t("startFailure.quit"), builtIn("en").t("startFailure.quit"));
}

TEST(StartFailure, TheErrorShownHoldsNoCredentials) {
    const StartFailure::Texts texts = StartFailure::describe(
        "rootView", "failed to open http://walker:s3cret@panel.example/live/walker/s3cret/1.ts", builtIn("en"), "Morvet");
    EXPECT_FALSE(texts.details.contains("s3cret")) << texts.details.toStdString();
}

TEST(StartFailure, NamesTheDebianPackageOfAQmlModule) {
    const std::pair<QString, QString> cases[] = {
        {"QtQuick", "qml6-module-qtquick"},
        {"QtQuick.Controls", "qml6-module-qtquick-controls"},
        {"QtQuick.Controls.Basic", "qml6-module-qtquick-controls"},
        {"QtQml.WorkerScript", "qml6-module-qtqml-workerscript"},
        {"QtWebEngine", "qml6-module-qtwebengine"},
    };
    for (const auto &[module, package] : cases)
        EXPECT_EQ(StartFailure::packageOfQmlModule(module), package) << module.toStdString();
    EXPECT_EQ(StartFailure::libmpvPackage(), "libmpv2");
}

// The window shows the texts; the keyboard alone copies the details and
// quits (Tab to the copy button, Enter; Escape anywhere), and so does closing
// the window.
TEST(StartFailure, TheWindowShowsWhyAndItsButtonsWorkWithTheKeyboard) {
    StartFailure failure(StartFailure::describe("player", "libmpv initialisation failed: cannot open libmpv.so.2",
                                                builtIn("tr"), "Morvet"));
    QSignalSpy finished(&failure, &StartFailure::finished);
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine, QUrl("qrc:/qt/qml/Morvet/StartFailureWindow.qml"));
    std::unique_ptr<QObject> made(component.createWithInitialProperties({{"failure", QVariant::fromValue(&failure)}}));
    auto *window = qobject_cast<QQuickWindow *>(made.get());
    ASSERT_NE(window, nullptr) << component.errorString().toStdString();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->requestActivate();
    test::drainEvents();

    const QStringList texts = visibleTexts(window->contentItem());
    for (const QString &expected : {failure.title(), failure.reason(), failure.hint(), failure.details(),
                                    failure.copyLabel(), failure.quitLabel()})
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString() << " in " << texts.join(" | ").toStdString();
    EXPECT_GE(window->height(), 200);

    const QString copyBefore = failure.copyLabel();
    QTest::keyClick(window, Qt::Key_Backtab); // from Quit to Copy
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), failure.details());
    EXPECT_NE(failure.copyLabel(), copyBefore);
    EXPECT_EQ(finished.count(), 0);

    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 1);
    window->close();
    EXPECT_EQ(finished.count(), 2);
}
