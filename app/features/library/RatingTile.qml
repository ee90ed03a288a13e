import QtQuick
import Morvet

// A tile of the ratings page: the poster with the score badge and the edit
// button, the title, when it was rated and the comment.
Item {
    id: tile
    required property string name
    required property string poster
    required property bool hasItem
    required property string caption
    required property string scoreText
    required property string comment
    signal opened()
    signal editRequested()

    LibraryPosterArea {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: texts.top
        anchors.bottomMargin: Theme.spacingSm
        name: tile.name
        poster: tile.poster
        hasItem: tile.hasItem
        onTapped: tile.opened()

        Rectangle {
            x: 6
            y: 6
            width: scoreRow.implicitWidth + 12
            height: 22
            radius: 6
            color: Theme.accent
            Row {
                id: scoreRow
                anchors.centerIn: parent
                spacing: 2
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\ue838"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 13
                    color: Theme.onChrome
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: tile.scoreText
                    textFormat: Text.PlainText
                    color: Theme.onChrome
                    font.pixelSize: 11
                    font.weight: Font.Bold
                }
            }
        }
        LibraryCloseButton {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 6
            glyph: "\ue3c9"
            onClicked: tile.editRequested()
        }
    }

    Column {
        id: texts
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 2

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
            text: tile.caption
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: 11
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            // Two lines are kept for the comment, so every tile has the same height.
            height: 2 * fontMetrics.height
            text: tile.comment
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.grey
            font.pixelSize: 11
            font.italic: true
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            FontMetrics {
                id: fontMetrics
                font.pixelSize: 11
            }
        }
    }
}
