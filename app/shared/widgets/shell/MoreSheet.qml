import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Morvet

// The "more" sheet of the bottom bar: the destinations that are not primary.
Popup {
    id: sheet
    property NavItemsModel entries
    signal picked(string route)

    parent: Overlay.overlay
    modal: true
    width: parent ? parent.width : 0
    y: parent ? parent.height - height : 0
    height: list.contentHeight + 16
    padding: 0
    topPadding: 8
    bottomPadding: 8

    enter: Transition { NumberAnimation { property: "y"; from: sheet.parent.height; to: sheet.parent.height - sheet.height; duration: 220; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "y"; to: sheet.parent.height; duration: 180; easing.type: Easing.InCubic } }

    background: Rectangle {
        color: Theme.surface
        radius: 16
        // Square off the bottom corners.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 16
            color: parent.color
        }
    }

    // The list's id makes the content immediate; the sheet is small.
    contentItem: ListView { // qmllint disable deferred-property-id
        id: list
        interactive: false
        implicitHeight: contentHeight
        model: sheet.entries
        delegate: Rectangle {
            id: entry
            required property string label
            required property string icon
            required property string route
            objectName: "more:" + route
            width: ListView.view.width
            height: 52
            color: rowMouse.containsMouse ? Theme.alpha(Theme.onChrome, 0.04) : "transparent"
            Row {
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: 20
                spacing: 16
                Text {
                    textFormat: Text.PlainText
                    text: entry.icon
                    font.family: Theme.iconFamily
                    font.pixelSize: 24
                    color: Theme.onChrome
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: entry.label
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    color: Theme.onChrome
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea {
                id: rowMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    const route = entry.route
                    sheet.close()
                    sheet.picked(route)
                }
            }
        }
    }
}
