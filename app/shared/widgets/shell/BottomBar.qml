pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Morvet

// The bottom navigation bar of narrow windows: the five primary
// destinations and "more".
Rectangle {
    id: bar
    property NavItemsModel items
    signal picked(string route)
    signal moreRequested()

    implicitHeight: 64
    color: Theme.card

    Rectangle {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 0.5
        color: Theme.divider
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Repeater {
            model: bar.items
            delegate: Item {
                id: cell
                objectName: "bar:" + index
                required property int index
                required property string label
                required property string icon
                required property string route
                required property bool selected
                required property bool more
                readonly property color tint: selected ? Theme.accent : Theme.muted
                Layout.fillWidth: true
                Layout.fillHeight: true

                Column {
                    anchors.centerIn: parent
                    spacing: 2
                    Text {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: cell.icon
                        font.family: Theme.iconFamily
                        font.pixelSize: 24
                        color: cell.tint
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: cell.label
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        font.weight: cell.selected ? Font.DemiBold : Font.Normal
                        color: cell.tint
                        elide: Text.ElideRight
                        width: Math.min(implicitWidth, cell.width - 8)
                        horizontalAlignment: Text.AlignHCenter
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: cell.more ? bar.moreRequested() : bar.picked(cell.route)
                }
            }
        }
    }
}
