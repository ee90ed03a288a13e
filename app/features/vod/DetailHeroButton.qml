import QtQuick
import QtQuick.Controls.Basic
import Morvet

// A 52-pixel pill of the detail headers: a glyph and a label, or a round
// button with a glyph alone.
AbstractButton {
    id: button
    property string glyph: ""
    property string label: ""
    property string tip: ""
    property bool primary: false
    property bool round: false
    property color fill: button.primary ? Theme.accent : Theme.surfaceHigh

    implicitHeight: 52
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    leftPadding: button.round ? 14 : 22
    rightPadding: button.round ? 14 : 22
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true
    opacity: enabled ? 1 : 0.45

    ToolTip.visible: button.tip !== "" && button.hovered
    ToolTip.text: button.tip
    ToolTip.delay: 500

    background: Rectangle {
        radius: 26
        color: button.hovered ? Qt.lighter(button.fill, 1.15) : button.fill
    }
    contentItem: Row {
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.glyph
            font.family: Theme.iconFamily
            font.pixelSize: 24
            color: button.primary ? Theme.onAccent : Theme.text
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.label !== ""
            text: button.label
            textFormat: Text.PlainText
            color: button.primary ? Theme.onAccent : Theme.text
            font.pixelSize: 15
            font.weight: Font.Bold
        }
    }
}
