import QtQuick
import QtQuick.Layouts
import Morvet

// One episode of the season shown: its number, still, title, dates and
// plot; a tap plays it from where it was left.
Rectangle {
    id: tile
    required property int index
    required property int number
    required property string title
    required property string meta
    required property string plot
    required property string thumb
    signal tapped()
    // Enter and Space (KeyboardNavigation).
    function activate() { tile.tapped() }

    activeFocusOnTab: true
    implicitHeight: row.implicitHeight + 24
    color: hover.hovered ? Theme.surface : Theme.alpha(Theme.surface, 0)
    Behavior on color { ColorAnimation { duration: 200 } }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: Theme.hairline
        visible: tile.index > 0
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 16

        Text {
            Layout.preferredWidth: 40
            text: tile.number
            textFormat: Text.PlainText
            color: Theme.grey
            font.pixelSize: 26
            font.weight: Font.Bold
            horizontalAlignment: Text.AlignHCenter
        }
        Rectangle {
            Layout.preferredWidth: 160
            Layout.preferredHeight: 90
            radius: 6
            color: Theme.surfaceHigh
            clip: true
            NetImage {
                anchors.fill: parent
                address: tile.thumb
                visible: tile.thumb !== ""
                radius: 6
                fadeIn: 220
            }
            Rectangle {
                anchors.fill: parent
                radius: 6
                color: Theme.alpha(Theme.video, hover.hovered ? 0.35 : 0.5)
                Behavior on color { ColorAnimation { duration: 160 } }
            }
            Text {
                anchors.centerIn: parent
                text: "\ue037"
                font.family: Theme.iconFamily
                font.pixelSize: 40
                color: hover.hovered ? Theme.accent : Theme.alpha(Theme.text, 0.75)
                scale: hover.hovered ? 1.1 : 1.0
                Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: tile.title
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 16
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                visible: tile.meta !== ""
                text: tile.meta
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.muted
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            Text {
                Layout.fillWidth: true
                visible: tile.plot !== ""
                text: tile.plot
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.grey
                font.pixelSize: 13
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }
        }
        Text {
            text: "\ue039"
            font.family: Theme.iconFamily
            font.pixelSize: 30
            color: hover.hovered ? Theme.accent : Theme.grey
        }
    }

    FocusRing {
        shown: tile.activeFocus
        gap: -2
        cornerRadius: 6
    }
    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: tile.tapped()
    }
}
