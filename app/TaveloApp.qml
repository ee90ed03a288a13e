import QtQuick
import QtQuick.Controls.Basic
import Morvet

// The root view: the shell with its pages, the full-screen routes above it,
// the window's own title strip and edges (without the system title bar), the
// window's notice and the error dialog host.
Item {
    id: root
    required property TaveloAppState app
    // Absent when the window could not be set up.
    property WindowChrome chrome: null
    readonly property Router router: app.router
    // The strip's room at the top: none in full screen or under the system
    // title bar.
    readonly property int stripInset: root.chrome && root.chrome.stripShown ? root.chrome.stripHeight : 0

    anchors.fill: parent
    focus: true

    // A language read from the right mirrors the whole window: rows, rails
    // and anchors start at the right, and every item inherits it. Pictures,
    // video and the seek bar's run of time opt out where they are drawn.
    LayoutMirroring.enabled: Tr.rightToLeft
    LayoutMirroring.childrenInherit: true
    // Dialogs, sheets and menus are drawn in the window's overlay beside
    // this item, so the window's own content item mirrors too.
    Binding {
        target: root.Window.contentItem ? root.Window.contentItem.LayoutMirroring : null
        property: "enabled"
        value: Tr.rightToLeft
    }
    Binding {
        target: root.Window.contentItem ? root.Window.contentItem.LayoutMirroring : null
        property: "childrenInherit"
        value: true
    }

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

    // Tab and Shift+Tab through the rail and the page, Enter on what has the
    // focus; the player keeps its own keys.
    KeyboardNavigation {
        paused: overlay.visible
        rightToLeft: Tr.rightToLeft
    }

    AppShell {
        id: shell
        anchors.fill: parent
        topInset: root.stripInset
        router: root.router
        versionLine: root.app.versionLine
        appName: root.app.appName
        visible: root.router.shellStack.count > 0
    }

    // "/player" and any other full-screen route, above the shell; a shell
    // page pushed over it (a person or tag page opened from the player)
    // shows while the full-screen page waits beneath it.
    RouteStack {
        id: overlay
        objectName: "fullScreenPages"
        anchors.fill: parent
        anchors.topMargin: root.stripInset
        router: root.router
        pages: root.router.overlayStack
        fullScreen: true
        visible: root.router.overlayStack.count > 0 && root.router.overlayOnTop
        onVisibleChanged: if (!visible) shell.focusCurrentPage()
    }

    WindowStrip {
        objectName: "windowStrip"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: root.stripInset
        visible: root.stripInset > 0
        chrome: root.chrome
        opaque: overlay.visible
    }

    WindowEdges {
        anchors.fill: parent
        chrome: root.chrome
    }

    // What concerns the whole program (settings that cannot be saved or
    // read, a save that failed where no page reports it: a favourite tapped
    // in the player, a history point), above every page and the player and
    // clear of the pages' own notices below; centred over the pages, not
    // over the side rail.
    NoticeBar {
        objectName: "windowNotice"
        notice: root.app.notice
        anchors.top: parent.top
        anchors.topMargin: root.stripInset + Theme.spacingLg
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.horizontalCenterOffset: shell.visible && !overlay.visible ? shell.contentLeft / 2 : 0
        z: 10
    }

    ErrorDialogHost {
        anchors.fill: parent
    }
}
