import QtQuick
import Morvet

// What a screen shows when it has nothing to list: an icon, a title, a
// message and, when given (as its child), an action.
Item {
    id: view
    required property string icon
    required property string title
    required property string message
    default property alias action: slot.data

    implicitWidth: column.implicitWidth + 56
    implicitHeight: column.implicitHeight + 56

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(view.width - 56, 520)
        spacing: 0

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.icon
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 56
            color: Theme.muted
        }
        Item { width: 1; height: 16 }
        Text {
            width: parent.width
            text: view.title
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 22
            font.weight: Font.Bold
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Item { width: 1; height: 8 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, 380)
            text: view.message
            textFormat: Text.PlainText
            color: Theme.label
            font.pixelSize: 14
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Item { width: 1; height: 20; visible: slot.children.length > 0 }
        Item {
            id: slot
            anchors.horizontalCenter: parent.horizontalCenter
            visible: children.length > 0
            width: childrenRect.width
            height: childrenRect.height
        }
    }
}
