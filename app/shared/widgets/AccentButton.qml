import QtQuick
import QtQuick.Controls.Basic
import Morvet

// The raised button: accent background, text on the accent.
Button {
    id: button
    leftPadding: 22
    rightPadding: 22
    topPadding: 14
    bottomPadding: 14
    font.pixelSize: 15
    font.weight: Font.DemiBold

    contentItem: Text {

        textFormat: Text.PlainText
        text: button.text
        font: button.font
        color: Theme.onAccent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 8
        color: button.down ? Qt.darker(Theme.accent, 1.15) : button.hovered ? Qt.lighter(Theme.accent, 1.08) : Theme.accent
    }
}
