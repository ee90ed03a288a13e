import QtQuick
import Morvet

// The round close (or edit) button in a corner of a library tile.
Rectangle {
    id: button
    property string glyph: "\ue5cd"
    signal clicked()

    width: 28
    height: 28
    radius: 14
    color: Theme.alpha(Theme.video, area.containsMouse ? 0.75 : 0.55)
    Text {
        anchors.centerIn: parent
        text: button.glyph
        textFormat: Text.PlainText
        font.family: Theme.iconFamily
        font.pixelSize: 16
        color: Theme.onChrome
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
