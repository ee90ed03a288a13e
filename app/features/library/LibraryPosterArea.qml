import QtQuick
import Morvet

// The poster part of a library tile: the item's poster card, or without an
// item a dark panel with a film icon; both run `tapped`. Overlays go in as
// children, laid over the poster.
Item {
    id: area
    required property string name
    required property string poster
    required property bool hasItem
    default property alias overlays: overlay.data
    readonly property Item posterItem: frame
    signal tapped()
    signal pressedAndHeld()

    Item {
        id: frame
        anchors.centerIn: parent
        width: Math.min(area.width, area.height * 2 / 3)
        height: frame.width * 3 / 2

        PosterCard {
            id: card
            anchors.fill: parent
            visible: area.hasItem
            name: area.name
            poster: area.poster
            onTapped: area.tapped()
        }
        Rectangle {
            anchors.fill: parent
            visible: !area.hasItem
            radius: 8
            color: Theme.surface
            Text {
                anchors.centerIn: parent
                text: "\ue02c"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 32
                color: Theme.muted
            }
            MouseArea {
                anchors.fill: parent
                onClicked: area.tapped()
            }
        }
        TapHandler {
            onLongPressed: area.pressedAndHeld()
        }
        // The overlays grow with the card as it rises under the pointer, so
        // a selection frame stays on its poster.
        Item {
            id: overlay
            anchors.fill: parent
            z: 2
            scale: area.hasItem ? card.scale : 1
        }
    }
}
