#include "shared/widgets/notices/error_reporter.h"

#include "core/l10n/locale_notifier.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"
#include "support/log_capture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::LogCapture;
using morvet::test::waitUntil;

TEST(ErrorDialog, ShowsRedactedDetailsAndCompletesWhenClosed) {
    ErrorReporter &errors = ErrorReporter::instance();
    QSignalSpy requested(&errors, &ErrorReporter::dialogRequested);
    bool done = false;
    // The lambda must outlive its coroutine: keep it in a named variable.
    auto show = [&]() -> QCoro::Task<> {
        auto dialog = errors.showErrorDialog("Silinemedi",
                                             "failed http://bob:pw@panel.test/live/bob/pw/1.ts?password=pw", "#0 a\n#1 b");
        co_await dialog;
        done = true;
    };
    auto showing = show();
    ASSERT_EQ(requested.count(), 1);
    const int id = requested.first().at(0).toInt();
    const QString details = requested.first().at(2).toString();
    EXPECT_EQ(requested.first().at(1).toString(), "Silinemedi");
    EXPECT_FALSE(details.contains("pw")) << details.toStdString();
    EXPECT_TRUE(details.endsWith("\n\n#0 a\n#1 b"));

    errors.copy(details);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), details);
    EXPECT_FALSE(done); // copying leaves it open

    errors.dialogClosed(id + 1000); // another dialog
    morvet::test::drainEvents();
    EXPECT_FALSE(done);
    errors.dialogClosed(id);
    ASSERT_TRUE(waitUntil([&] { return done; }));
}

TEST(ErrorDialog, DialogsClosedInOneGoEachComplete) {
    // Two dialogs end before either waiter resumes: each wait ends once.
    ErrorReporter &errors = ErrorReporter::instance();
    QSignalSpy requested(&errors, &ErrorReporter::dialogRequested);
    int done = 0;
    auto show = [&](QString title) -> QCoro::Task<> {
        auto dialog = errors.showErrorDialog(title, "disk full", "");
        co_await dialog;
        ++done;
    };
    auto first = show("Silinemedi");
    auto second = show("Kaydedilemedi");
    ASSERT_EQ(requested.count(), 2);
    errors.dialogClosed(requested.at(1).at(0).toInt());
    errors.dialogClosed(requested.at(0).at(0).toInt());
    ASSERT_TRUE(waitUntil([&] { return done == 2; }));
    morvet::test::drainEvents();
    EXPECT_EQ(done, 2);
    EXPECT_EQ(errors.openDialogs(), 0);
}

TEST(ErrorPanel, ReplacesAScreenPartThatFailsToBuild) {
    QTemporaryDir dir;
    QFile broken(dir.filePath("Broken.qml"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("import QtQuick\nItem { property int x: \"not a number\" ; }}\n");
    broken.close();

    ErrorReporter::instance().setPanelSource("qrc:/qt/qml/Morvet/shared/widgets/notices/ErrorPanel.qml");
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    LogCapture log;
    QQmlComponent component(&engine, QUrl("qrc:/qt/qml/Morvet/shared/widgets/notices/SafeLoader.qml"));
    std::unique_ptr<QObject> loader(
        component.createWithInitialProperties({{"source", QUrl::fromLocalFile(dir.filePath("Broken.qml"))}}));
    ASSERT_TRUE(loader) << component.errorString().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !loader->property("failure").toString().isEmpty(); }));
    EXPECT_TRUE(log.contains("[Morvet] QQmlError: ")) << log.lines().join('\n').toStdString();

    QQuickItem *panel = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QQuickItem *child : qobject_cast<QQuickItem *>(loader.get())->childItems()) {
            for (QQuickItem *inner : child->childItems()) {
                if (inner->property("message").isValid())
                    panel = inner;
            }
        }
        return panel != nullptr;
    }));
    EXPECT_TRUE(panel->property("message").toString().contains("Broken.qml"));
    EXPECT_EQ(panel->property("color").value<QColor>(), QColor(0x2A, 0x0A, 0x0A));
}

TEST(SafeLoader, BuildsItsPartOnceAndAgainOnlyWhenTheSourceChanges) {
    // Each part counts its builds in a property of the engine's root context.
    QTemporaryDir dir;
    for (const char *name : {"First.qml", "Second.qml"}) {
        QFile part(dir.filePath(name));
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write("import QtQuick\nItem { Component.onCompleted: counter.builds += 1 }\n");
    }
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQmlPropertyMap counter;
    counter.insert("builds", 0);
    engine.rootContext()->setContextProperty("counter", &counter);
    QQmlComponent component(&engine, QUrl("qrc:/qt/qml/Morvet/shared/widgets/notices/SafeLoader.qml"));
    std::unique_ptr<QObject> loader(
        component.createWithInitialProperties({{"source", QUrl::fromLocalFile(dir.filePath("First.qml"))}}));
    ASSERT_TRUE(loader) << component.errorString().toStdString();
    morvet::test::drainEvents();
    EXPECT_EQ(counter.value("builds").toInt(), 1);
    loader->setProperty("source", QUrl::fromLocalFile(dir.filePath("Second.qml")));
    morvet::test::drainEvents();
    EXPECT_EQ(counter.value("builds").toInt(), 2);
}

namespace {

// The dialog in Turkish, which reads as it always did.
class ErrorDialogHost : public morvet::test::AppScopeTest {
protected:
    void SetUp() override {
        AppScopeTest::SetUp();
        morvet::test::await(localeProvider().setLocale(QStringLiteral("tr")));
    }
};

} // namespace

// The host, which compiles the dialog only at the first request, shows it.
TEST_F(ErrorDialogHost, ShowsTheRequestedDialog) {
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    QQuickWindow window;
    window.resize(800, 600);
    QQmlComponent component(&engine, QUrl("qrc:/qt/qml/Morvet/shared/widgets/notices/ErrorDialogHost.qml"));
    std::unique_ptr<QQuickItem> host(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(host) << component.errorString().toStdString();
    host->setParentItem(window.contentItem());
    host->setSize(window.size());
    window.show();

    ErrorReporter &errors = ErrorReporter::instance();
    QSignalSpy requested(&errors, &ErrorReporter::dialogRequested);
    auto show = [&]() -> QCoro::Task<> {
        auto dialog = errors.showErrorDialog("Silinemedi", "disk full", "");
        co_await dialog;
    };
    auto showing = show();
    ASSERT_EQ(requested.count(), 1);
    const auto shownTexts = [&] {
        QStringList texts;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->isVisible())
                texts.append(item->property("text").toString());
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        QQuickItem *top = window.contentItem();
        while (top->parentItem())
            top = top->parentItem();
        walk(top);
        return texts;
    };
    EXPECT_TRUE(waitUntil([&] {
        const QStringList texts = shownTexts();
        return texts.contains("Hata: Silinemedi") && texts.contains("Kopyala") && texts.contains("Tamam");
    })) << shownTexts().join(" | ").toStdString();
    errors.dialogClosed(requested.first().at(0).toInt());
    morvet::test::drainEvents();
}
