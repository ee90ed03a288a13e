import QtQuick
import Morvet

// One channel of the guide's channel column: its logo (a television on a
// dark square when it has none or the image fails) and its name.
Item {
    id: label
    objectName: "channelLabel"
    required property string name
    required property string logo

    Rectangle {
        id: logoBox
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        radius: 8
        color: Theme.fill

        Image {
            id: image
            anchors.fill: parent
            anchors.margins: 4
            source: label.logo !== "" ? ImageCache.source(label.logo) : ""
            sourceSize.width: 80
            sourceSize.height: 80
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            smooth: true
        }

        Text {
            anchors.centerIn: parent
            visible: label.logo === "" || image.status === Image.Error
            text: "\ue333"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: Theme.muted
        }
    }

    Text {
        anchors.left: logoBox.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: label.name
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 13
        font.weight: Font.Bold
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.hairline
    }
}
