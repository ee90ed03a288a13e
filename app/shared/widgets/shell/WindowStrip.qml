import QtQuick
import Morvet

// The title strip of a window without the system title bar: dragging it moves
// the window, a double click maximises or restores it, and the minimise,
// maximise/restore and close buttons sit at its right end. It lies over the
// top of the window, where the shell leaves room; over a page that fills the
// window (the player) it draws its own ground.
Item {
    id: strip
    // Null while the window has no chrome; the strip is then hidden.
    required property WindowChrome chrome
    property bool opaque: false
    readonly property bool maximized: strip.chrome !== null && strip.chrome.maximized

    Rectangle {
        anchors.fill: parent
        visible: strip.opaque
        color: Theme.background
    }

    MouseArea {
        objectName: "windowStripDrag"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: (mouse) => strip.chrome.pressStrip(Qt.point(mouse.x, mouse.y))
        onPositionChanged: (mouse) => strip.chrome.moveStrip(Qt.point(mouse.x, mouse.y))
        onReleased: strip.chrome.releaseStrip()
        onCanceled: strip.chrome.releaseStrip()
        onDoubleClicked: strip.chrome.doubleClickStrip()
    }

    Row {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right

        WindowButton {
            objectName: "windowMinimize"
            height: parent.height
            glyph: "\ue15b"
            tip: Tr.tr("window.minimize")
            onClicked: strip.chrome.minimize()
        }
        WindowButton {
            objectName: "windowMaximize"
            height: parent.height
            glyph: strip.maximized ? "\ue3e0" : "\ue3c6"
            tip: strip.maximized ? Tr.tr("window.restore") : Tr.tr("window.maximize")
            onClicked: strip.chrome.toggleMaximized()
        }
        WindowButton {
            objectName: "windowClose"
            height: parent.height
            glyph: "\ue5cd"
            tip: Tr.tr("window.close")
            danger: true
            onClicked: strip.chrome.close()
        }
    }
}
