import QtQuick
import Morvet

// An age rating in a small outlined box.
Rectangle {
    id: badge
    required property string text

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    radius: 4
    color: "transparent"
    border.width: 1.2
    border.color: Theme.alpha(Theme.grey, 0.7)

    Text {
        id: label
        anchors.centerIn: parent
        text: badge.text
        textFormat: Text.PlainText
        color: Theme.onChrome
        font.pixelSize: 12
        font.weight: Font.Black
        font.letterSpacing: 0.3
    }
}
