import QtQuick
import Morvet

// One video: its thumbnail with a play symbol and its type, the name under
// it. It grows a little under the pointer.
Item {
    id: card
    required property string key
    required property string name
    required property string type
    required property string thumbnail
    readonly property bool hovered: mouse.containsMouse || activeFocus
    signal tapped()
    // Enter and Space (KeyboardNavigation).
    function activate() { card.tapped() }

    activeFocusOnTab: true
    width: 270
    height: 180
    scale: hovered ? 1.04 : 1
    z: hovered ? 1 : 0
    Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }

    Item {
        id: thumb
        width: 270
        height: 152

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: Theme.surface
        }
        NetImage {
            anchors.fill: parent
            address: card.thumbnail
            radius: 8
            decodeWidth: 540
            fadeIn: 220
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            gradient: Gradient {
                GradientStop { position: 0.55; color: "transparent" }
                GradientStop { position: 1.0; color: Theme.alpha(Theme.video, 0.54) }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: Theme.video
            opacity: card.hovered ? 0.25 : 0
            Behavior on opacity { NumberAnimation { duration: 160 } }
        }
        Text {
            anchors.centerIn: parent
            text: "\ue038"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 56
            color: card.hovered ? Theme.accent : Theme.alpha(Theme.onChrome, 0.9)
            scale: card.hovered ? 1.15 : 1
            Behavior on scale { NumberAnimation { duration: 160 } }
            Behavior on color { ColorAnimation { duration: 160 } }
        }
        Rectangle {
            visible: card.type.length > 0
            x: 8
            y: 8
            width: typeText.implicitWidth + 12
            height: typeText.implicitHeight + 6
            radius: 4
            color: Theme.alpha(Theme.video, 0.6)
            Text {
                id: typeText
                anchors.centerIn: parent
                text: card.type
                textFormat: Text.PlainText
                color: Theme.onChrome
                font.pixelSize: 9
                font.weight: Font.Black
                font.letterSpacing: 1.2
            }
        }
    }

    Text {
        anchors.top: thumb.bottom
        anchors.topMargin: 6
        width: 270
        text: card.name
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 13
        font.weight: Font.DemiBold
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    FocusRing {
        shown: card.activeFocus
        cornerRadius: 8
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.tapped()
    }
}
