import QtQuick
import QtQuick.Controls.Basic
import Morvet

// The navigation shell around every screen but the player: a side rail from
// 720 wide, a bottom bar with a "more" sheet below.
Item {
    id: shell
    property Router router
    property string versionLine: ""
    property string appName: ""
    // Room kept free at the top of the pages for the window's title strip;
    // the rail's own top padding already leaves it.
    property int topInset: 0
    // Where the pages begin: right of the side rail when it shows.
    readonly property real contentLeft: rail.width

    ShellModel {
        id: model
        width: shell.width
        location: shell.router ? shell.router.shellStack.topLocation : ""
    }

    SideRail {
        id: rail
        objectName: "sideRail"
        visible: model.wide
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: model.wide ? 220 : 0
        items: model.railItems
        footerItems: model.railFooter
        versionLine: shell.versionLine
        appName: shell.appName
        onPicked: (route) => shell.router.go(route)
    }

    RouteStack {
        id: content
        objectName: "shellContent"
        anchors.top: parent.top
        anchors.topMargin: shell.topInset
        anchors.left: rail.right
        anchors.right: parent.right
        anchors.bottom: model.wide ? parent.bottom : bar.top
        router: shell.router
        pages: shell.router ? shell.router.shellStack : null
        clip: true
    }

    BottomBar {
        id: bar
        objectName: "bottomBar"
        visible: !model.wide
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: model.wide ? 0 : implicitHeight
        items: model.barItems
        onPicked: (route) => shell.router.go(route)
        onMoreRequested: moreSheet.open()
    }

    // The page on top takes the keyboard focus back (a full-screen page
    // above it closed), where it was when it was left.
    function focusCurrentPage() {
        if (content.currentItem)
            content.currentItem.forceActiveFocus(Qt.TabFocusReason)
    }

    MoreSheet {
        id: moreSheet
        objectName: "moreSheet"
        entries: model.sheetItems
        onPicked: (route) => shell.router.go(route)
    }
}
