import QtQuick
import Morvet

// What a channel without a logo shows: a play mark in a circle, lit with the
// accent while the tile is under the pointer.
Rectangle {
    id: placeholder
    required property bool hovered

    color: Theme.chrome

    Rectangle {
        anchors.centerIn: parent
        width: 56
        height: 56
        radius: 28
        color: placeholder.hovered ? Theme.alpha(Theme.accent, 0.18) : Theme.surfaceHigh
        border.width: placeholder.hovered ? 1.4 : 1
        border.color: placeholder.hovered ? Theme.accent : Theme.alpha(Theme.muted, 0.4)
        Behavior on color { ColorAnimation { duration: 140 } }
        Behavior on border.color { ColorAnimation { duration: 140 } }

        Text {
            anchors.centerIn: parent
            text: "\ue037"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 32
            color: placeholder.hovered ? Theme.accent : Theme.muted
            Behavior on color { ColorAnimation { duration: 140 } }
        }
    }
}
