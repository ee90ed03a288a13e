import QtQuick
import QtQuick.Controls.Basic
import Morvet

// One of the window buttons at the top right of the title strip: a glyph of
// the icon font on a flat cell that lights up under the pointer. The close
// button lights up in the danger colour.
Button {
    id: button
    property string glyph: ""
    property string tip: ""
    property bool danger: false

    implicitWidth: 46
    implicitHeight: 36
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    Accessible.name: button.tip

    ToolTip.visible: button.hovered && button.tip !== ""
    ToolTip.text: button.tip
    ToolTip.delay: 700

    contentItem: Text {
        text: button.glyph
        textFormat: Text.PlainText
        font.family: Theme.iconFamily
        font.pixelSize: 18
        color: button.danger && button.hovered ? Theme.onChrome
             : button.hovered ? Theme.text : Theme.muted
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        color: button.danger
               ? Theme.alpha(Theme.danger, button.down ? 0.75 : button.hovered ? 0.9 : 0)
               : Theme.alpha(Theme.text, button.down ? 0.14 : button.hovered ? 0.08 : 0)
        Behavior on color { ColorAnimation { duration: 120 } }
    }
}
