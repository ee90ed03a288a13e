import QtQuick
import Morvet

// The pill on a live card: "now" red with the pulsing dot, "soon" amber with
// dark text, "favorite" dark with an amber star.
Rectangle {
    id: badge
    required property string variant
    required property string text

    implicitWidth: content.implicitWidth + 16
    implicitHeight: 22
    radius: height / 2
    color: variant === "soon" ? Theme.alpha(Theme.amber, 0.92)
         : variant === "favorite" ? Theme.alpha(Theme.video, 0.55)
         : Theme.nowLine

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 5
        PulseDot {
            anchors.verticalCenter: parent.verticalCenter
            visible: badge.variant === "now"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: badge.variant === "favorite"
            text: "\ue838"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 13
            color: Theme.amber
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: badge.text
            textFormat: Text.PlainText
            font.pixelSize: 11
            font.weight: Font.Bold
            font.letterSpacing: 0.6
            color: badge.variant === "soon" ? Theme.video : Theme.onChrome
        }
    }
}
