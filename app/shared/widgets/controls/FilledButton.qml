import QtQuick
import QtQuick.Controls.Basic
import Morvet

// The filled button: fill background, text-coloured label.
Button {
    id: button
    leftPadding: 22
    rightPadding: 22
    topPadding: 14
    bottomPadding: 14
    font.pixelSize: Theme.fontBody
    font.weight: Font.DemiBold
    opacity: button.enabled ? 1 : Theme.disabledOpacity
    focusPolicy: Qt.TabFocus

    contentItem: Text {

        textFormat: Text.PlainText
        text: button.text
        font: button.font
        color: Theme.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 8
        color: button.down ? Qt.darker(Theme.fill, 1.1) : button.hovered ? Qt.lighter(Theme.fill, 1.2) : Theme.fill
        FocusRing {
            shown: button.visualFocus
            cornerRadius: 8
        }
    }
}
