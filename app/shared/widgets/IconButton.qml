import QtQuick
import QtQuick.Controls.Basic
import Morvet

// A square button showing one glyph of the icon font, with a tooltip. Filled:
// the accent background of a main action.
Button {
    id: button
    property string glyph: ""
    property string tip: ""
    property color tint: button.filled ? Theme.onAccent : Theme.text
    property bool filled: false
    property int glyphSize: 22

    implicitWidth: 40
    implicitHeight: 40
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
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
        opacity: button.enabled ? 1 : 0.35
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: Theme.buttonRadius
        color: button.filled
               ? (button.down ? Qt.darker(Theme.accent, 1.15) : button.hovered ? Qt.lighter(Theme.accent, 1.08) : Theme.accent)
               : Theme.alpha(Theme.text, button.down ? 0.12 : button.hovered && button.enabled ? 0.06 : 0)
        border.width: button.visualFocus ? 1.5 : 0
        border.color: Theme.accent
    }
}
