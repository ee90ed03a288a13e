// The web engine is no part of start-up: the program does not link it, and
// its libraries load with the first component that imports QtWebEngine (the
// trailer dialog's), created long after the GUI application. Its views still
// draw, because start-up shares the OpenGL contexts before the application
// exists. This program has its own main, which does just what start-up does
// before the application, and runs under Xvfb with OpenGL as a user's would.
#include "core/platform/platform_plugins.h"

#include "support/async.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using morvet::test::waitUntil;

namespace {

QMutex g_messagesMutex;
QStringList g_messages;

void keepMessage(QtMsgType type, const QMessageLogContext &, const QString &message) {
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    // Qt 6.4's QtWebEngine module prints these three notices about its own
    // value types whenever it is imported, however the engine was set up.
    if (message.endsWith(QStringLiteral(" is neither a QObject, nor default- and copy-constructible. You should "
                                        "not use it as a QML type.")))
        return;
    QMutexLocker lock(&g_messagesMutex);
    g_messages.append(message);
}

QStringList messages() {
    QMutexLocker lock(&g_messagesMutex);
    return g_messages;
}

bool mapped(const QByteArray &library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

void writeQml(const QString &path, const QByteArray &text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

TEST(DeferredWebView, LoadsWithTheFirstWebViewAndDraws) {
    // Nothing of the web engine (nor of the player library) came with the program.
    EXPECT_FALSE(mapped("libQt6WebEngineCore.so"));
    EXPECT_FALSE(mapped("libQt6WebEngineQuick.so"));
    EXPECT_FALSE(mapped("libmpv.so"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The root imports nothing of the web engine; the box does, and a Loader
    // makes it only when asked, as the trailer dialog will.
    writeQml(dir.filePath("Root.qml"), R"(
import QtQuick
Rectangle {
    color: "#0B0B0F"
    property alias box: box
    Loader { id: box; anchors.fill: parent; active: false; source: "WebBox.qml" }
}
)");
    writeQml(dir.filePath("WebBox.qml"), R"(
import QtQuick
import QtWebEngine
WebEngineView {
    url: "data:text/html,<html><body style='margin:0;background:%23ff0000'></body></html>"
}
)");

    qInstallMessageHandler(keepMessage);
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(640, 360);
    QQmlComponent component(&engine, QUrl::fromLocalFile(dir.filePath("Root.qml")));
    auto *root = qobject_cast<QQuickItem *>(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    root->setParentItem(window.contentItem());
    root->setSize(window.size());
    bool swapped = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { swapped = true; });
    window.show();
    ASSERT_TRUE(waitUntil([&] { return swapped; }, 20'000));
    EXPECT_FALSE(mapped("libQt6WebEngineCore.so")) << "the first frames need no web engine";

    QObject *box = root->property("box").value<QObject *>();
    ASSERT_TRUE(box);
    box->setProperty("active", true);
    ASSERT_TRUE(waitUntil([&] { return box->property("item").value<QObject *>() != nullptr; }, 20'000))
        << messages().join('\n').toStdString();
    EXPECT_TRUE(mapped("libQt6WebEngineCore.so"));
    QObject *view = box->property("item").value<QObject *>();
    ASSERT_TRUE(waitUntil([&] { return view->property("loadProgress").toInt() == 100 && !view->property("loading").toBool(); },
                          60'000));

    // The page's red reaches the window: the view's frames are shared with the
    // scene graph.
    const bool red = waitUntil(
        [&] {
            const QImage frame = window.grabWindow();
            const QColor centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
            return centre.red() > 200 && centre.green() < 60 && centre.blue() < 60;
        },
        30'000);
    EXPECT_TRUE(red);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();

    delete root;
    qInstallMessageHandler(nullptr);
}

int main(int argc, char **argv) {
    // What start-up does before the GUI application exists (the web view's
    // entry shares the OpenGL contexts).
    morvet::registerPlatformPlugins();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
