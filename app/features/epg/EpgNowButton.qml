import QtQuick
import Morvet

// The header's left cell: a button that scrolls the guide to now.
Item {
    id: cell
    signal clicked()
    // Enter and Space (KeyboardNavigation).
    function activate() { cell.clicked() }

    activeFocusOnTab: true

    Rectangle {
        anchors.centerIn: parent
        width: content.implicitWidth + 24
        height: 28
        radius: 14
        color: mouse.pressed ? Theme.surfaceHigh : (mouse.containsMouse ? Theme.fill : "transparent")
        border.width: 1
        border.color: Theme.hairline

        Row {
            id: content
            anchors.centerIn: parent
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "\ue55c"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 16
                color: Theme.accent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Tr.tr("live.now")
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.text
            }
        }

        FocusRing {
            shown: cell.activeFocus
            cornerRadius: 14
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: cell.clicked()
        }
    }
}
