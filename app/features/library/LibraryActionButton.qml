import QtQuick
import QtQuick.Controls.Basic
import Morvet

// The accent button with an icon before its label ("New list").
Button {
    id: button
    required property string glyph

    leftPadding: 20
    rightPadding: 22
    topPadding: 14
    bottomPadding: 14
    hoverEnabled: true

    contentItem: Row {
        spacing: Theme.spacingSm
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.glyph
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 20
            color: Theme.onAccent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.onAccent
        }
    }
    background: Rectangle {
        radius: Theme.buttonRadius
        color: button.down ? Qt.darker(Theme.accent, 1.15) : button.hovered ? Qt.lighter(Theme.accent, 1.08) : Theme.accent
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.text
    }
}
