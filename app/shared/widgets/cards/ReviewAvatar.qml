import QtQuick
import Morvet

// A reviewer's round picture, or the first letter of the name on a tinted
// circle while it loads, when it fails and when there is none.
Item {
    id: avatar
    required property string address
    required property string letter
    property real size: 32

    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.alpha(Theme.accent, 0.25)
        Text {
            anchors.centerIn: parent
            text: avatar.letter
            textFormat: Text.PlainText
            color: Theme.accent
            font.pixelSize: avatar.size * 0.44
            font.weight: Font.Bold
        }
    }
    NetImage {
        anchors.fill: parent
        address: avatar.address
        radius: avatar.size / 2
        decodeWidth: 96
    }
}
