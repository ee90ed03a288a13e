// The floor of the start-up benchmark: an empty Qt Quick window of the same
// Qt, the same Basic style and the same first frame as morvet's window (at
// most 1920 x 1080, centred in the screen's available area), holding one
// Rectangle. It runs until it is terminated.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls.Basic

Window {
    width: Math.min(Screen.desktopAvailableWidth, 1920)
    height: Math.min(Screen.desktopAvailableHeight, 1080)
    x: (Screen.desktopAvailableWidth - width) / 2
    y: (Screen.desktopAvailableHeight - height) / 2
    color: "#0B0B0F"
    visible: true

    Rectangle {
        anchors.fill: parent
        color: "#15151B"
    }
}
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
