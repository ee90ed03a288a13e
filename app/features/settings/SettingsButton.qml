import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// A button of the settings page: an icon and a label; outlined, filled with
// the accent, or a plain text button; the tint colours label and outline.
Button {
    id: button
    property string glyph: ""
    property bool filled: false
    property bool outlined: true
    property bool busy: false
    property color tint: Theme.text

    leftPadding: 18
    rightPadding: 18
    topPadding: 10
    bottomPadding: 10
    font.pixelSize: Theme.fontSmall
    font.weight: Font.DemiBold
    opacity: enabled || busy ? 1 : 0.45

    contentItem: RowLayout {
        spacing: Theme.spacingSm
        Item { Layout.fillWidth: true }
        Spinner {
            visible: button.busy
            size: 16
        }
        Text {
            visible: !button.busy && button.glyph !== ""
            text: button.glyph
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 18
            color: button.filled ? Theme.onAccent : button.tint
        }
        Text {
            Layout.fillWidth: false
            text: button.text
            textFormat: Text.PlainText
            font: button.font
            color: button.filled ? Theme.onAccent : button.tint
            elide: Text.ElideRight
        }
        Item { Layout.fillWidth: true }
    }
    background: Rectangle {
        radius: Theme.buttonRadius
        color: button.filled ? (button.down ? Qt.darker(Theme.accent, 1.15) : button.hovered ? Qt.lighter(Theme.accent, 1.08) : Theme.accent)
                             : (button.hovered ? Theme.alpha(button.tint, 0.08) : "transparent")
        border.width: button.outlined && !button.filled ? 1 : (button.visualFocus ? 2 : 0)
        border.color: button.filled ? Theme.text : Theme.alpha(button.tint, 0.45)
    }
}
