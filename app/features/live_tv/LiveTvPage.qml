import QtQuick
import QtQuick.Layouts
import Morvet

// The page of "/live": the guide timeline over every live channel. While the
// channels load it says so; without any channel it offers to add a source.
Rectangle {
    id: livePage
    required property var page
    required property Router router

    color: Theme.background

    LiveTvViewModel {
        id: vm
    }

    EpgTimelineView {
        anchors.fill: parent
        visible: !vm.loading && !vm.empty && vm.error === ""
        channels: vm.channels
        router: livePage.router
    }

    Text {
        anchors.centerIn: parent
        visible: vm.loading
        text: Tr.tr("live.loading")
        textFormat: Text.PlainText
        color: Theme.muted
        font.pixelSize: 14
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 440)
        visible: vm.empty || vm.error !== ""
        spacing: 10

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 6
            width: 72
            height: 72
            radius: 36
            color: Theme.card
            border.width: 1
            border.color: Theme.hairline
            Text {
                anchors.centerIn: parent
                text: vm.error !== "" ? "\ue000" : "\ue639"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 34
                color: Theme.muted
            }
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: vm.error !== "" ? Tr.tr("live.loadFailed") : Tr.tr("live.noChannels")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 20
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: vm.error !== "" ? vm.error : Tr.tr("live.noChannelsMsg")
            textFormat: Text.PlainText
            color: Theme.label
            font.pixelSize: 14
            lineHeight: 1.2
            wrapMode: Text.Wrap
        }
        AccentButton {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            visible: vm.error === ""
            text: Tr.tr("sources.add")
            onClicked: livePage.router.go("/sources/add")
        }
    }
}
