import QtQuick
import Morvet

// A tile of the favourites or the continue-watching grid: the poster with
// its close button (outside select mode) or its selection frame and check
// circle (in select mode), the name, and under it the category (favourites)
// or the progress bar (continue watching).
Item {
    id: tile
    objectName: "libraryTile"
    required property string name
    required property string poster
    required property string caption
    required property real progress
    required property bool selected
    required property bool selectMode
    required property bool showProgress
    signal activated()
    signal longPressed()
    signal removeRequested()

    Item {
        id: posterArea
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: footer.top
        anchors.bottomMargin: Theme.spacingSm

        PosterCard {
            id: card
            anchors.centerIn: parent
            width: Math.min(posterArea.width, posterArea.height * 2 / 3)
            height: card.width * 3 / 2
            name: tile.name
            poster: tile.poster
            onTapped: tile.activated()
        }
        // Long press (or the right button) starts select mode; clicks still
        // reach the card.
        MouseArea {
            anchors.fill: card
            acceptedButtons: Qt.RightButton
            onClicked: tile.longPressed()
        }
        TapHandler {
            onLongPressed: tile.longPressed()
        }

        Rectangle {
            anchors.top: card.top
            anchors.right: card.right
            anchors.margins: 6
            width: 28
            height: 28
            radius: 14
            z: 2
            visible: !tile.selectMode
            color: Theme.alpha(Theme.video, 0.55)
            Text {
                anchors.centerIn: parent
                text: "\ue5cd"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 16
                color: Theme.onChrome
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: tile.removeRequested()
            }
        }

        Rectangle {
            anchors.fill: card
            z: 2
            visible: tile.selectMode
            radius: 8
            color: tile.selected ? Theme.alpha(Theme.accent, 0.25) : Theme.alpha(Theme.video, 0.25)
            border.width: tile.selected ? 2.5 : 1.5
            border.color: tile.selected ? Theme.accent : Theme.alpha(Theme.onChrome, 0.35)
            Behavior on color { ColorAnimation { duration: 140 } }
            Behavior on border.width { NumberAnimation { duration: 140 } }

            Rectangle {
                x: 8
                y: 8
                width: 30
                height: 30
                radius: 15
                color: tile.selected ? Theme.accent : Theme.alpha(Theme.video, 0.55)
                border.width: 1.5
                border.color: Theme.onChrome
                Text {
                    anchors.centerIn: parent
                    visible: tile.selected
                    text: "\ue5ca"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 20
                    color: Theme.onChrome
                }
            }
        }
    }

    Column {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 6

        Text {
            width: parent.width
            text: tile.name
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 13
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            width: parent.width
            visible: !tile.showProgress
            text: tile.caption
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: 11
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Rectangle {
            width: parent.width
            height: 4
            radius: 3
            visible: tile.showProgress
            color: Theme.hairline
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, tile.progress))
                height: parent.height
                radius: 3
                color: Theme.accent
            }
        }
    }
}
