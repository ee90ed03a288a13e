import QtQuick
import Morvet

// A button of the windows a start shows before the shell (the start failure,
// the damaged library): QtQuick alone, so it shows even when a module of the
// screens is what is missing.
Rectangle {
    id: button
    property string label: ""
    property bool primary: false
    signal activated()

    implicitWidth: buttonLabel.implicitWidth + 2 * Theme.spacingLg
    implicitHeight: buttonLabel.implicitHeight + 2 * Theme.spacingMd
    radius: Theme.buttonRadius
    color: button.primary ? Theme.accentButton(true, pointer.pressed, pointer.containsMouse)
                          : (pointer.containsMouse ? Theme.surfaceHigh : Theme.fill)
    border.width: button.activeFocus ? 2 : 0
    border.color: Theme.text
    activeFocusOnTab: true
    Keys.onReturnPressed: button.activated()
    Keys.onEnterPressed: button.activated()
    Keys.onSpacePressed: button.activated()

    Text {
        id: buttonLabel
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: button.label
        color: button.primary ? Theme.onAccentButton(true) : Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
        font.weight: Font.DemiBold
    }
    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.activated()
    }
}
