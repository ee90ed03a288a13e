import QtQuick
import QtQuick.Controls.Basic
import Morvet

// The root view: the shell with its pages, the full-screen routes above it
// and the error dialog host.
Item {
    id: root
    required property TaveloAppState app
    readonly property Router router: app.router

    anchors.fill: parent
    focus: true

    palette.window: Theme.background
    palette.windowText: Theme.text
    palette.base: Theme.fill
    palette.text: Theme.text
    palette.button: Theme.fill
    palette.buttonText: Theme.text
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.onAccent
    palette.placeholderText: Theme.muted
    palette.mid: Theme.divider

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    AppShell {
        anchors.fill: parent
        router: root.router
        versionLine: root.app.versionLine
        appName: root.app.appName
        visible: root.router.shellStack.count > 0
    }

    // "/player" and any other full-screen route, above the shell.
    RouteStack {
        objectName: "fullScreenPages"
        anchors.fill: parent
        router: root.router
        pages: root.router.overlayStack
        fullScreen: true
        visible: root.router.overlayStack.count > 0
    }

    ErrorDialogHost {
        anchors.fill: parent
    }
}
