import QtQuick
import QtQuick.Layouts
import Morvet

// The bottom navigation bar of narrow windows: the five primary
// destinations and "more".
Rectangle {
    id: bar
    property var items: []
    property string moreLabel: ""
    property int selectedIndex: 0
    signal selected(int index)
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
            model: bar.items.length + 1
            delegate: Item {
                id: cell
                objectName: "bar:" + index
                required property int index
                readonly property bool isMore: index === bar.items.length
                readonly property bool active: index === bar.selectedIndex
                readonly property color tint: active ? Theme.accent : Theme.muted
                Layout.fillWidth: true
                Layout.fillHeight: true

                Column {
                    anchors.centerIn: parent
                    spacing: 2
                    Text {
                        textFormat: Text.PlainText
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: cell.isMore ? "\ue5d3" : bar.items[cell.index].icon
                        font.family: Theme.iconFamily
                        font.pixelSize: 24
                        color: cell.tint
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: cell.isMore ? bar.moreLabel : bar.items[cell.index].label
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        font.weight: cell.active ? Font.DemiBold : Font.Normal
                        color: cell.tint
                        elide: Text.ElideRight
                        width: Math.min(implicitWidth, cell.width - 8)
                        horizontalAlignment: Text.AlignHCenter
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: cell.isMore ? bar.moreRequested() : bar.selected(cell.index)
                }
            }
        }
    }
}
