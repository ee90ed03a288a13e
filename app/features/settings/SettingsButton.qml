import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// A button of the settings page: an icon and a label; outlined, filled with
// the accent, or a plain text button; the tint colours label and outline. A
// filled one takes the primary button's colours from the theme in every
// state; the others fade while disabled (not while busy: the spinner says
// why they wait).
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
    opacity: button.enabled || button.busy || button.filled ? 1 : Theme.disabledOpacity
    focusPolicy: Qt.TabFocus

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
            color: button.filled ? Theme.onAccentButton(button.enabled) : button.tint
        }
        Text {
            Layout.fillWidth: false
            text: button.text
            textFormat: Text.PlainText
            font: button.font
            color: button.filled ? Theme.onAccentButton(button.enabled) : button.tint
            elide: Text.ElideRight
        }
        Item { Layout.fillWidth: true }
    }
    background: Rectangle {
        radius: Theme.buttonRadius
        color: button.filled ? Theme.accentButton(button.enabled, button.down, button.hovered)
                             : (button.hovered ? Theme.alpha(button.tint, 0.08) : "transparent")
        border.width: button.outlined && !button.filled ? 1 : 0
        border.color: Theme.alpha(button.tint, 0.45)
        FocusRing {
            shown: button.visualFocus
            cornerRadius: Theme.buttonRadius
        }
    }
}
