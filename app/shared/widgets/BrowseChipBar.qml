import QtQuick
import Morvet

// The browse layout's choices in narrow windows: one row of pills.
Item {
    id: bar
    required property CategoryBrowseModel browse

    // Made once the model is there: the caller's binding of it may come
    // after this view's own bindings.
    Loader {
        anchors.fill: parent
        active: bar.browse !== null
        sourceComponent: ListView {
            id: pills

            model: bar.browse.chips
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

                width: pill.width
                height: bar.height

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
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: bar.browse.pickChip(chip.index)
                    }
                }
            }
        }
    }
}
