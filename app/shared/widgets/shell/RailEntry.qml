import QtQuick
import Morvet

// One destination of the side rail.
Rectangle {
    id: entry
    objectName: "rail:" + route
    required property string label
    required property string icon
    required property string route
    required property bool selected
    readonly property bool hovered: mouse.containsMouse
    readonly property color tint: selected ? Theme.accent : Theme.onChrome
    signal tapped()
    // Enter and Space (KeyboardNavigation).
    function activate() { entry.tapped() }

    activeFocusOnTab: true
    implicitHeight: row.implicitHeight + 24
    color: selected ? Theme.alpha(Theme.accent, 0.08) : hovered ? Theme.alpha(Theme.onChrome, 0.04) : "transparent"
    Behavior on color { ColorAnimation { duration: 160; easing.type: Easing.OutCubic } }

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 20
        anchors.rightMargin: 20

        Rectangle {
            id: bar
            width: entry.selected ? 3 : 0
            height: 22
            radius: 2
            color: Theme.accent
            anchors.verticalCenter: parent.verticalCenter
            Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        }
        Item {
            width: entry.selected ? 11 : 0
            height: 1
            Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        }
        Text {
            textFormat: Text.PlainText
            id: glyph
            text: entry.icon
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: entry.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        Item { width: 14; height: 1 }
        Text {
            text: entry.label
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.weight: entry.selected ? Font.Bold : Font.Medium
            color: entry.tint
            elide: Text.ElideRight
            maximumLineCount: 1
            width: row.width - bar.width - 11 - glyph.width - 14
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    FocusRing {
        shown: entry.activeFocus
        gap: -4
        cornerRadius: 8
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: entry.tapped()
    }
}
