import QtQuick
import Morvet

// The light pill that offers the next episode in the last seconds of an
// episode; a tap plays it. The screen places it and UpNextModel says when
// it shows.
Item {
    id: pill
    required property UpNextModel upNext

    readonly property bool shown: pill.upNext.pillShown
    property real slide: 0

    implicitWidth: pillRow.implicitWidth + 2 * Theme.spacingLg
    implicitHeight: 56
    visible: shown || fade.running
    opacity: 0
    transform: Translate { y: pill.slide }

    onShownChanged: {
        if (shown) {
            fade.from = 0
            fade.to = 1
            slideIn.from = pill.implicitHeight * 0.4
            fade.restart()
            slideIn.restart()
        } else {
            fade.from = pill.opacity
            fade.to = 0
            fade.restart()
        }
    }
    NumberAnimation { id: fade; target: pill; property: "opacity"; duration: 220; easing.type: Easing.OutCubic }
    NumberAnimation { id: slideIn; target: pill; property: "slide"; to: 0; duration: 240; easing.type: Easing.OutCubic }

    // A soft shadow: two washes under the pill, the wider one fainter.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -4
        anchors.topMargin: 2
        anchors.bottomMargin: -8
        radius: height / 2
        color: Theme.alpha(Theme.video, 0.12)
    }
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: -3
        radius: height / 2
        color: Theme.alpha(Theme.video, 0.22)
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.alpha(Theme.onVideo, area.containsMouse ? 1 : 0.92)
    }

    Row {
        id: pillRow
        anchors.centerIn: parent
        spacing: Theme.spacingMd
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "\ue044"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 28
            color: Theme.video
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            Text {
                anchors.left: parent.left
                text: Tr.tr("player.upNextLabel")
                textFormat: Text.PlainText
                color: Theme.alpha(Theme.video, 0.55)
                font.pixelSize: 11
                font.weight: Font.DemiBold
                font.letterSpacing: 0.6
                font.capitalization: Font.AllUppercase
            }
            Text {
                width: Math.min(implicitWidth, 230)
                text: pill.upNext.nextHeading
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.video
                font.pixelSize: Theme.fontSmall + 1
                font.weight: Font.Bold
            }
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        enabled: pill.shown
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: pill.upNext.playPill()
    }
}
