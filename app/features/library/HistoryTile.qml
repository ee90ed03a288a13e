import QtQuick
import Morvet

// A tile of the watch history: the poster (or a placeholder) with its
// close button, its completed or skimmed badge and its progress bar, then
// the title, the episode, when it was watched, how much, and the category.
Item {
    id: tile
    objectName: "historyTile"
    required property string name
    required property string poster
    required property bool hasItem
    required property string caption
    required property real progress
    required property int badge
    required property string episodeLabel
    required property string percentText
    required property string category
    signal opened()
    signal deleteRequested()

    // HistoryBadge: 1 completed, 2 skimmed.
    readonly property bool skimmed: tile.badge === 2

    // The lines below take the same room on every tile, with an episode
    // line or without, so the posters of a row line up.
    readonly property real textRoom: texts.implicitHeight + (tile.episodeLabel === "" ? episodeLine.implicitHeight + 2 : 0)

    LibraryPosterArea {
        id: posterArea
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: Math.max(0, tile.height - tile.textRoom - Theme.spacingSm)
        name: tile.name
        poster: tile.poster
        hasItem: tile.hasItem
        onTapped: tile.opened()

        LibraryCloseButton {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 6
            onClicked: tile.deleteRequested()
        }
        Rectangle {
            x: 6
            y: 6
            visible: tile.badge !== 0
            width: badgeText.implicitWidth + 16
            height: badgeText.implicitHeight + 6
            radius: 6
            color: Theme.alpha(tile.skimmed ? Theme.amber : Theme.accent, 0.85)
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: tile.skimmed ? Tr.tr("history.skimmed") : Tr.tr("history.completed")
                textFormat: Text.PlainText
                color: Theme.onChrome
                font.pixelSize: 10
                font.weight: Font.ExtraBold
                font.letterSpacing: 0.4
            }
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 4
            color: Theme.alpha(Theme.video, 0.45)
            Rectangle {
                width: parent.width * Math.max(0, Math.min(1, tile.progress))
                height: parent.height
                color: tile.skimmed ? Theme.amber : Theme.accent
            }
        }
    }

    Column {
        id: texts
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: posterArea.bottom
        anchors.topMargin: Theme.spacingSm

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
        Item { width: 1; height: 2; visible: tile.episodeLabel !== "" }
        Text {
            id: episodeLine
            visible: tile.episodeLabel !== ""
            width: parent.width
            text: tile.episodeLabel
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.accent
            font.pixelSize: 11
            font.weight: Font.Bold
            font.letterSpacing: 0.4
            elide: Text.ElideRight
        }
        Item { width: 1; height: 4 }
        Text {
            width: parent.width
            text: tile.caption
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: 11
            elide: Text.ElideRight
        }
        Item { width: 1; height: 4 }
        Row {
            width: parent.width
            spacing: 6
            Text {
                id: percent
                text: tile.percentText
                textFormat: Text.PlainText
                color: Theme.grey
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
            Text {
                visible: tile.category !== ""
                width: parent.width - percent.width - 6
                text: "• " + tile.category
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.muted
                font.pixelSize: 11
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
