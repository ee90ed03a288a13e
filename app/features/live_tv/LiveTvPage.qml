import QtQuick
import Morvet

// The page of "/live": a tab bar (discover, channels, schedule) over the
// current tab, which alone exists; every new page starts on discover. While
// the channels load a spinner shows; without any channel the page offers to
// add a source; a failed read shows its error.
Rectangle {
    id: livePage
    required property var page
    required property Router router

    color: Theme.background

    LiveTvViewModel {
        id: vm
    }

    readonly property bool ready: !vm.loading && !vm.empty && vm.error === ""

    LiveTabBar {
        id: tabBar
        visible: livePage.ready
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        current: vm.tab
        onChosen: tab => vm.selectTab(tab)
    }

    Rectangle {
        id: divider
        visible: livePage.ready
        anchors.top: tabBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Theme.divider
    }

    // The current tab's view, made afresh on every change of tab.
    Loader {
        id: body
        anchors.top: divider.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right

        function show() {
            if (!livePage.ready) {
                body.source = ""
                return
            }
            const file = vm.tab === "channels" ? "ChannelsTab.qml"
                       : vm.tab === "schedule" ? "../epg/EpgTimelineView.qml" : "DiscoverTab.qml"
            body.setSource(file, { channels: vm.channels, router: livePage.router })
        }
    }
    onReadyChanged: body.show()
    Component.onCompleted: body.show()
    Connections {
        target: vm
        function onTabChanged() { body.show() }
    }

    Spinner {
        anchors.centerIn: parent
        visible: vm.loading
        size: 32
    }

    Text {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 560)
        visible: vm.error !== ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: Tr.tr("common.error") + ": " + vm.error
        textFormat: Text.PlainText
        color: Theme.label
        font.pixelSize: Theme.fontBody
    }

    EmptyStateView {
        anchors.fill: parent
        visible: vm.empty
        icon: "\ue639"
        title: Tr.tr("live.noChannels")
        message: Tr.tr("live.noChannelsMsg")
        AccentButton {
            text: Tr.tr("sources.add")
            onClicked: livePage.router.go("/sources/add")
        }
    }
}
