import QtQuick
import QtQuick.Controls.Basic
import Morvet

// A square button showing one glyph of the icon font, with a tooltip. Filled:
// the accent background of a main action.
Button {
    id: button
    property string glyph: ""
    property string tip: ""
    property color tint: button.filled ? Theme.onAccentButton(button.enabled) : Theme.text
    property bool filled: false
    property int glyphSize: 22

    implicitWidth: 40
    implicitHeight: 40
    padding: 0
    hoverEnabled: true
    // Reached with Tab; a click leaves the focus where it was (a field).
    focusPolicy: Qt.TabFocus
    Accessible.name: button.tip

    ToolTip.visible: button.hovered && button.tip !== ""
    ToolTip.text: button.tip
    ToolTip.delay: 500

    contentItem: Text {
        text: button.glyph
        textFormat: Text.PlainText
        font.family: Theme.iconFamily
        font.pixelSize: button.glyphSize
        color: button.tint
        opacity: button.enabled || button.filled ? 1 : Theme.disabledOpacity
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: Theme.buttonRadius
        color: button.filled
               ? Theme.accentButton(button.enabled, button.down, button.hovered)
               : Theme.alpha(Theme.text, button.down ? 0.12 : button.hovered && button.enabled ? 0.06 : 0)
        FocusRing {
            shown: button.visualFocus
            cornerRadius: Theme.buttonRadius
        }
    }
}
