import QtQuick
import QtQuick.Controls.Basic
import Morvet

// A round icon button of the image viewer, with its tooltip; while busy a
// small progress ring in its place, and disabled.
AbstractButton {
    id: button
    required property string glyph
    required property string tip
    required property bool busy

    implicitWidth: 44
    implicitHeight: 44
    enabled: !busy
    hoverEnabled: true
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 400

    background: Rectangle {
        radius: 22
        color: button.hovered ? Theme.alpha(Theme.onChrome, 0.14) : Theme.alpha(Theme.onChrome, 0.06)
    }
    contentItem: Item {
        Text {
            anchors.centerIn: parent
            visible: !button.busy
            text: button.glyph
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 24
            color: Theme.onChrome
        }
        BusyIndicator {
            anchors.centerIn: parent
            width: 22
            height: 22
            running: button.busy
            visible: running
            palette.dark: Theme.accent
        }
    }
}
