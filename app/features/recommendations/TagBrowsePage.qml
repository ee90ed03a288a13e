pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// "/tag/:tagType/:tag": the library items carrying one genre, actor,
// director or category, heaviest first, as a grid of posters.
Rectangle {
    id: root
    required property var page
    required property Router router

    color: Theme.background

    TagBrowseViewModel {
        id: vm
        tag: root.page.params.tag
        tagType: root.page.params.tagType
        exclude: root.page.query.exclude || ""
        router: root.router
    }

    RowLayout {
        id: bar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 56
        anchors.leftMargin: Theme.pageMargin - Theme.spacingSm
        anchors.rightMargin: Theme.pageMargin
        spacing: Theme.spacingSm
        IconButton {
            glyph: Tr.arrow("\ue5c4")
            tip: Tr.tr("common.back")
            onClicked: root.router.pop()
        }
        Text {
            objectName: "tagTitle"
            text: vm.title
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.fontTitle
            font.weight: Font.Bold
            font.letterSpacing: -0.2
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }

    Item {
        id: body
        anchors.top: bar.bottom
        anchors.topMargin: Theme.spacingXl
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: Theme.pageMargin
        anchors.rightMargin: Theme.pageMargin

        Spinner {
            anchors.centerIn: parent
            visible: vm.loading
            size: 36
        }
        Text {
            anchors.centerIn: parent
            width: Math.min(parent.width, 560)
            visible: !vm.loading && (vm.error !== "" || vm.empty)
            text: vm.error !== "" ? vm.error : Tr.tr("common.noResults")
            textFormat: Text.PlainText
            color: vm.error !== "" ? Theme.danger : Theme.label
            font.pixelSize: Theme.fontBody
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        GridView {
            id: grid
            objectName: "tagGrid"
            // Cells at most 180 wide with 14 between columns, 10:17, 18
            // between rows; the trailing column gap lies past the right edge.
            readonly property int columns: Math.max(1, Math.ceil(width / (180 + 14)))
            readonly property real cardWidth: width / columns - 14
            anchors.fill: parent
            anchors.rightMargin: -14
            visible: vm.error === "" && grid.count > 0
            clip: true
            cellWidth: width / columns
            cellHeight: cardWidth * 17 / 10 + 18
            boundsBehavior: Flickable.StopAtBounds
            cacheBuffer: 800
            reuseItems: true
            model: vm.items
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: cell
                required property int index
                required property string name
                required property string poster
                width: grid.cardWidth
                height: grid.cardWidth * 17 / 10

                PosterCard {
                    id: card
                    width: parent.width
                    height: parent.width * 3 / 2
                    name: cell.name
                    poster: cell.poster
                    aspectRatio: 2 / 3
                    onTapped: vm.open(cell.index)
                }
                Text {
                    anchors.top: card.bottom
                    anchors.topMargin: Theme.spacingXs
                    width: parent.width
                    text: cell.name
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    color: Theme.label
                    font.pixelSize: Theme.fontCaption
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }
}
