import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Morvet

// The bottom sheet of the library (rate, watchlist editor, add to a
// watchlist): a dark panel with rounded top corners and a drag handle,
// as high as its content, over a dimmed window. It opens as soon as it is
// made; `closed()` tells when it has gone (dismissed or done).
Popup {
    id: sheet
    default property alias content: body.data
    property real maxHeightShare: 1

    parent: Overlay.overlay
    modal: true
    focus: true
    padding: 0
    width: Math.min(parent ? parent.width : 640, 640)
    x: ((parent ? parent.width : width) - width) / 2
    y: (parent ? parent.height : height) - height
    height: Math.min(body.implicitHeight + 36 + Theme.spacingXl, (parent ? parent.height : 800) * sheet.maxHeightShare)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Overlay.modal: Rectangle { color: Theme.alpha(Theme.video, 0.55) }

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 200; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; to: sheet.parent ? sheet.parent.height : 0; duration: 160; easing.type: Easing.InCubic }
    }

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: Theme.surface
            border.width: 1
            border.color: Theme.hairline
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 1
            anchors.rightMargin: 1
            height: 20
            color: Theme.surface
        }
    }

    Rectangle {
        id: handle
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        width: 44
        height: 4
        radius: 2
        color: Theme.hairline
    }
    Item {
        id: body
        anchors.top: handle.bottom
        anchors.topMargin: 20
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: Theme.spacingXl
        anchors.rightMargin: Theme.spacingXl
        anchors.bottomMargin: Theme.spacingXl
        implicitHeight: childrenRect.height
    }

    Component.onCompleted: sheet.open()
}
