import QtQuick
import Morvet

// A round arrow of the hero carousel: brighter while the pointer is over it.
Rectangle {
    id: arrow
    required property string icon
    signal tapped()
    // Enter and Space (KeyboardNavigation).
    function activate() { arrow.tapped() }

    activeFocusOnTab: true
    width: 34
    height: 34
    radius: 17
    color: Theme.alpha(Theme.onChrome, mouse.containsMouse ? 0.22 : 0.12)

    Text {
        anchors.centerIn: parent
        text: arrow.icon
        textFormat: Text.PlainText
        font.family: Theme.iconFamily
        font.pixelSize: 20
        color: Theme.onChrome
    }
    FocusRing {
        shown: arrow.activeFocus
        cornerRadius: 17
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: arrow.tapped()
    }
}
