import QtQuick
import Morvet

// A review's rating: an amber star and the value on an amber tint.
Rectangle {
    id: badge
    required property string rating

    implicitWidth: row.implicitWidth + 12
    implicitHeight: row.implicitHeight + 6
    width: implicitWidth
    height: implicitHeight
    radius: 6
    color: Theme.alpha(Theme.amber, 0.15)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "\ue838"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 14
            color: Theme.amber
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: badge.rating
            textFormat: Text.PlainText
            color: Theme.amber
            font.pixelSize: 12
            font.weight: Font.Bold
        }
    }
}
