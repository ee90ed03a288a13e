import QtQuick
import Morvet

// The watch button of the live views: a play icon and a label on the
// accent; compact is at least 32 high.
Rectangle {
    id: button
    required property string text
    property bool compact: false
    signal clicked()
    // Enter and Space (KeyboardNavigation).
    function activate() { button.clicked() }

    activeFocusOnTab: true
    implicitWidth: content.implicitWidth + (compact ? 28 : 36)
    implicitHeight: compact ? 32 : 42
    radius: Theme.buttonRadius
    color: Theme.accentButton(true, mouse.pressed, mouse.containsMouse)

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "\ue037"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: button.compact ? 18 : 22
            color: Theme.video
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            textFormat: Text.PlainText
            font.pixelSize: button.compact ? Theme.fontSmall : Theme.fontBody
            font.weight: Font.DemiBold
            color: Theme.video
        }
    }

    FocusRing {
        shown: button.activeFocus
        cornerRadius: Theme.buttonRadius
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
