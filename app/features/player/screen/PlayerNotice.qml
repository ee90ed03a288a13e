import QtQuick
import Morvet

// A small card at the top right of the player that says, in the user's
// language, what went wrong; it closes by itself or by its close button.
Rectangle {
    id: notice
    property string textKey
    signal dismissed()

    visible: textKey !== ""
    width: Math.min(360, row.implicitWidth + 2 * Theme.spacingMd)
    height: row.implicitHeight + 2 * Theme.spacingMd
    radius: Theme.cardRadius
    color: Theme.surfaceHigh
    border.width: 1
    border.color: Theme.hairline

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Theme.spacingSm
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "\ue001"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 20
            color: Theme.danger
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 360 - 2 * Theme.spacingMd - 64)
            text: notice.textKey !== "" ? Tr.tr(notice.textKey) : ""
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: Theme.onVideo
            font.pixelSize: 13
        }
        PlayerIconButton {
            anchors.verticalCenter: parent.verticalCenter
            glyph: "\ue5cd"
            glyphSize: 16
            onClicked: notice.dismissed()
        }
    }
}
