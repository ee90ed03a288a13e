import QtQuick
import QtQuick.Controls.Basic
import Morvet

// A symbol of the Material Icons font as a button over the video, with a
// translated tooltip.
Item {
    id: button
    property string glyph
    property string tip
    property color tint: Theme.onVideo
    property int glyphSize: 26
    signal clicked()

    implicitWidth: glyphSize + 2 * Theme.spacingSm
    implicitHeight: glyphSize + 2 * Theme.spacingSm
    opacity: enabled ? 1 : Theme.disabledOpacity

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.frosted
        visible: area.containsMouse && button.enabled
    }

    Text {
        anchors.centerIn: parent
        text: button.glyph
        textFormat: Text.PlainText
        font.family: Theme.iconFamily
        font.pixelSize: button.glyphSize
        color: button.tint
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }

    // A tool tip of its own, whose text follows the button at once (the
    // shared one keeps what it was asked to show: the heart's old text).
    ToolTip {
        visible: area.containsMouse && button.enabled && button.tip !== ""
        text: button.tip
        delay: 600
    }
}
