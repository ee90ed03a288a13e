pragma ComponentBehavior: Bound

import QtQuick
import Morvet

// The live TV page's bar: the title on the left, the three tabs as one
// segmented choice on the right. The chosen segment is filled with the
// accent; the others lie on the surface with a grey label.
Item {
    id: bar
    required property string current
    signal chosen(string tab)

    implicitHeight: 64

    Text {
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacingXl
        anchors.right: segments.left
        anchors.rightMargin: Theme.spacingLg
        anchors.verticalCenter: parent.verticalCenter
        text: Tr.tr("nav.live")
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: Theme.fontTitle
        font.weight: Font.Bold
        elide: Text.ElideRight
    }

    Rectangle {
        id: segments
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingXl
        anchors.verticalCenter: parent.verticalCenter
        width: row.width + 2
        height: 38
        radius: height / 2
        color: Theme.surface
        border.width: 1
        border.color: Theme.hairline

        Row {
            id: row
            x: 1
            y: 1
            Repeater {
                model: [
                    { tab: "discover", icon: "\ue87a", label: Tr.tr("live.tabDiscover") },
                    { tab: "channels", icon: "\ue5c3", label: Tr.tr("live.tabChannels") },
                    { tab: "schedule", icon: "\ue878", label: Tr.tr("live.tabSchedule") }
                ]
                delegate: Rectangle {
                    id: segment
                    required property var modelData
                    readonly property bool selected: bar.current === modelData.tab
                    // Enter and Space (KeyboardNavigation).
                    function activate() { bar.chosen(segment.modelData.tab) }
                    activeFocusOnTab: true
                    width: label.implicitWidth + 48
                    height: 36
                    radius: height / 2
                    color: selected ? Theme.accent : mouse.containsMouse ? Theme.surfaceHigh : Theme.surface
                    Behavior on color { ColorAnimation { duration: 140 } }

                    Row {
                        id: label
                        anchors.centerIn: parent
                        spacing: 6
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: segment.modelData.icon
                            textFormat: Text.PlainText
                            font.family: Theme.iconFamily
                            font.pixelSize: 18
                            color: Theme.chipLabel(segment.selected)
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: segment.modelData.label
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.fontSmall
                            font.weight: Font.DemiBold
                            color: Theme.chipLabel(segment.selected)
                        }
                    }
                    FocusRing {
                        shown: segment.activeFocus
                        cornerRadius: segment.radius
                    }
                    MouseArea {
                        id: mouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: bar.chosen(segment.modelData.tab)
                    }
                }
            }
        }
    }
}
