import QtQuick
import Morvet

// The browse layout's choices in narrow windows: one row of pills.
ListView {
    id: bar
    required property CategoryBrowseModel browse

    model: browse ? browse.chips : null
    orientation: ListView.Horizontal
    spacing: 8
    leftMargin: 16
    rightMargin: 16
    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds

    delegate: Item {
        id: chip
        required property int index
        required property string kind
        required property string text
        required property string icon
        required property bool selected
        readonly property bool country: kind === "country"
        readonly property BrowseChipBar owner: ListView.view as BrowseChipBar
        // Enter and Space (KeyboardNavigation).
        function activate() { chip.owner.browse.pickChip(chip.index) }

        activeFocusOnTab: true
        width: pill.width
        height: owner.height

        Rectangle {
            id: pill
            anchors.verticalCenter: parent.verticalCenter
            height: 34
            width: row.implicitWidth + 28
            radius: height / 2
            color: chip.selected ? Theme.accent : chip.country ? Theme.fill : Theme.surface
            border.width: chip.selected ? 0 : 1
            border.color: Theme.divider
            Behavior on color { ColorAnimation { duration: 160 } }

            Row {
                id: row
                anchors.centerIn: parent
                spacing: 6
                Text {
                    visible: chip.kind === "smart"
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.icon
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 16
                    color: Theme.chipLabel(chip.selected)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.text
                    textFormat: Text.PlainText
                    color: Theme.chipLabel(chip.selected)
                    font.pixelSize: 13
                    font.weight: chip.selected || chip.country ? Font.Bold : Font.Normal
                }
            }
            FocusRing {
                shown: chip.activeFocus
                gap: 2
                cornerRadius: pill.radius
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: chip.owner.browse.pickChip(chip.index)
            }
        }
    }
}
