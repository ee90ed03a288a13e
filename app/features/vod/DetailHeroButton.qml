import QtQuick
import QtQuick.Controls.Basic
import Morvet

// A 52-pixel pill of the detail headers: a glyph and a label, or a round
// button with a glyph alone. The primary one takes the theme's primary
// button colours in every state.
AbstractButton {
    id: button
    property string glyph: ""
    property string label: ""
    property string tip: ""
    property bool primary: false
    property bool round: false
    property color fill: Theme.surfaceHigh

    implicitHeight: 52
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    leftPadding: button.round ? 14 : 22
    rightPadding: button.round ? 14 : 22
    topPadding: 0
    bottomPadding: 0
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    opacity: button.enabled || button.primary ? 1 : Theme.disabledOpacity

    // A tool tip of its own: the shared one keeps the text it was asked to
    // show, so a click within its delay (the heart) left it saying what the
    // button said before.
    ToolTip {
        visible: button.tip !== "" && button.hovered
        text: button.tip
        delay: 500
    }

    background: Rectangle {
        radius: 26
        color: button.primary ? Theme.accentButton(button.enabled, button.down, button.hovered)
                              : button.hovered ? Qt.lighter(button.fill, 1.15) : button.fill
        FocusRing {
            shown: button.visualFocus
            cornerRadius: 26
        }
    }
    contentItem: Row {
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.glyph
            font.family: Theme.iconFamily
            font.pixelSize: 24
            color: button.primary ? Theme.onAccentButton(button.enabled) : Theme.text
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.label !== ""
            text: button.label
            textFormat: Text.PlainText
            color: button.primary ? Theme.onAccentButton(button.enabled) : Theme.text
            font.pixelSize: 15
            font.weight: Font.Bold
        }
    }
}
