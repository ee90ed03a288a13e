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

    readonly property var pages: router ? router.shellPages : []
    readonly property string shellLocation: pages.length > 0 ? pages[pages.length - 1].location : ""

    ShellModel {
        id: model
        width: shell.width
        location: shell.shellLocation
    }

    SideRail {
        id: rail
        objectName: "sideRail"
        visible: model.wide
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: model.wide ? 220 : 0
        items: model.items
        selectedIndex: model.railIndex
        versionLine: shell.versionLine
        appName: shell.appName
        onSelected: (index) => shell.router.go(model.items[index].route)
    }

    RouteStack {
        id: content
        anchors.top: parent.top
        anchors.left: rail.right
        anchors.right: parent.right
        anchors.bottom: model.wide ? parent.bottom : bar.top
        router: shell.router
        pages: shell.pages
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
        items: model.primaryItems
        moreLabel: model.moreLabel
        selectedIndex: model.barIndex
        onSelected: (index) => shell.router.go(model.primaryItems[index].route)
        onMoreRequested: moreSheet.open()
    }

    MoreSheet {
        id: moreSheet
        objectName: "moreSheet"
        entries: model.moreItems
        onPicked: (route) => shell.router.go(route)
    }
}
