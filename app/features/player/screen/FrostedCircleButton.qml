import QtQuick
import QtQuick.Controls.Basic
import Morvet

// A round button on a blurred, lightly white ground with a soft shadow: the
// transport buttons in the middle of the controls.
Item {
    id: button
    property string glyph
    property string tip
    property int diameter: 64
    signal clicked()

    width: diameter
    height: diameter

    // The soft shadow.
    Rectangle {
        anchors.centerIn: parent
        width: parent.width + 6
        height: parent.height + 6
        radius: width / 2
        color: Theme.videoScrim
        opacity: 0.35
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: area.containsMouse ? Theme.frostedHover : Theme.frosted
        border.width: 1
        border.color: Theme.frosted
    }

    Text {
        anchors.centerIn: parent
        text: button.glyph
        textFormat: Text.PlainText
        font.family: Theme.iconFamily
        font.pixelSize: button.diameter * 0.5
        color: Theme.onVideo
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }

    ToolTip.visible: area.containsMouse && button.enabled && button.tip !== ""
    ToolTip.delay: 600
    ToolTip.text: button.tip
}
