import QtQuick
import QtQuick.Controls.Basic
import Morvet

// What the opening and reconnect states show over the video: a light veil
// with a small spinner that lets the pointer through, or a card over a
// blurred, darkened backdrop that takes the pointer.
Item {
    id: layer
    required property PlayerViewModel vm
    property Item backdrop

    // The light veil while a movie starts.
    Rectangle {
        anchors.fill: parent
        visible: layer.vm.statusLayer === 1
        color: Theme.videoVeil
        BusyIndicator {
            anchors.centerIn: parent
            width: 40
            height: 40
            running: parent.visible
            palette.dark: Theme.accent
        }
    }

    Item {
        anchors.fill: parent
        visible: layer.vm.statusLayer === 2

        FrostedBackdrop {
            anchors.fill: parent
            source: layer.backdrop
            tint: Theme.videoScrim
            softness: 32
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            cursorShape: Qt.ArrowCursor
        }

        Rectangle {
            anchors.centerIn: parent
            width: Math.min(460, parent.width - 2 * Theme.spacingXl)
            height: card.implicitHeight + 2 * Theme.spacingXl
            radius: Theme.cardRadius
            color: Theme.surface
            border.width: 1
            border.color: Theme.hairline

            Column {
                id: card
                anchors.centerIn: parent
                width: parent.width - 2 * Theme.spacingXl
                spacing: Theme.spacingMd

                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: layer.vm.statusSpinner
                    running: visible
                    width: 44
                    height: 44
                    palette.dark: Theme.accent
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: layer.vm.statusIcon !== 0
                    text: layer.vm.statusIcon === 1 ? "\ue1da" : "\ue001"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 44
                    color: layer.vm.statusIcon === 1 ? Theme.onVideoMuted : Theme.danger
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: layer.vm.statusTitle
                    textFormat: Text.PlainText
                    color: Theme.onVideo
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                Text {
                    width: parent.width
                    visible: text !== ""
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: layer.vm.statusMessage
                    textFormat: Text.PlainText
                    color: Theme.onVideoMuted
                    font.pixelSize: 14
                    lineHeight: 1.2
                }
                // What went wrong: below the message, or in its place on a
                // card that has none (a server that refused the stream).
                Text {
                    readonly property bool alone: layer.vm.statusMessage === ""
                    width: parent.width
                    visible: layer.vm.statusDetailKey !== ""
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: layer.vm.statusDetailKey !== "" ? Tr.tr(layer.vm.statusDetailKey) : ""
                    textFormat: Text.PlainText
                    color: Theme.onVideoMuted
                    font.pixelSize: alone ? 14 : 12
                    font.italic: !alone
                    lineHeight: alone ? 1.2 : 1.0
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: Theme.spacingMd
                    topPadding: Theme.spacingSm
                    visible: layer.vm.statusBackText !== "" || layer.vm.statusRetryText !== ""
                    StatusButton {
                        visible: layer.vm.statusBackText !== ""
                        text: layer.vm.statusBackText
                        onClicked: layer.vm.back()
                    }
                    StatusButton {
                        visible: layer.vm.statusRetryText !== ""
                        text: layer.vm.statusRetryText
                        primary: true
                        onClicked: layer.vm.retryVod()
                    }
                }
            }
        }
    }

    component StatusButton: Rectangle {
        id: button
        property string text
        property bool primary: false
        signal clicked()
        width: label.implicitWidth + 2 * Theme.spacingLg
        height: 38
        radius: Theme.buttonRadius
        color: button.primary ? Theme.accent : Theme.surfaceHigh
        Text {
            id: label
            anchors.centerIn: parent
            text: button.text
            textFormat: Text.PlainText
            color: button.primary ? Theme.onAccent : Theme.onVideo
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
        }
    }
}
