pragma ComponentBehavior: Bound
import QtQuick
import Morvet

// "/watchlists/:id": the items of one list, newest addition first.
Rectangle {
    id: root
    required property var page
    required property Router router

    color: Theme.background
    palette.toolTipBase: Theme.surfaceHigh
    palette.toolTipText: Theme.text

    WatchlistDetailViewModel {
        id: vm
        watchlistId: root.page.params.id || ""
        router: root.router
    }

    Component {
        id: editor
        WatchlistEditorSheet {
            id: sheet
            onClosed: sheet.destroy()
        }
    }

    LibraryHeader {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 56
        anchors.leftMargin: Theme.pageMargin
        anchors.rightMargin: Theme.pageMargin
        title: vm.found && vm.name !== "" ? vm.name : Tr.tr("watchlists.title")
        canGoBack: true
        onBack: root.router.pop()

        IconButton {
            objectName: "editList"
            visible: vm.found
            glyph: "\ue3c9"
            tip: Tr.tr("watchlists.edit")
            onClicked: editor.createObject(root, { watchlistId: vm.watchlistId })
        }
    }

    Item {
        anchors.top: header.bottom
        anchors.topMargin: Theme.spacingXl
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: Theme.pageMargin
        anchors.rightMargin: Theme.pageMargin - 14

        LibraryStates {
            anchors.fill: parent
            loading: vm.loading
            error: vm.error
            empty: vm.empty
            icon: "\ue05f"
            title: Tr.tr("watchlists.noItems")
            message: vm.description !== "" ? vm.description : Tr.tr("watchlists.emptyMsg")
            onDiscover: root.router.go("/movies")
        }

        LibraryGrid {
            id: grid
            objectName: "grid"
            anchors.fill: parent
            visible: vm.tiles.count > 0
            ratio: 1 / 1.85
            model: vm.tiles
            delegate: Item {
                id: tile
                required property int index
                required property string name
                required property string poster
                width: grid.tileWidth
                height: grid.tileHeight

                LibraryPosterArea {
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: title.top
                    anchors.bottomMargin: Theme.spacingSm
                    name: tile.name
                    poster: tile.poster
                    hasItem: true
                    onTapped: vm.open(tile.index)
                    onPressedAndHeld: vm.askRemove(tile.index)

                    LibraryCloseButton {
                        anchors.top: parent.top
                        anchors.right: parent.right
                        anchors.margins: 6
                        onClicked: vm.askRemove(tile.index)
                    }
                }
                Text {
                    id: title
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    text: tile.name
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }

    LibraryConfirmDialog {
        id: confirm
        heading: Tr.tr("common.delete")
        question: vm.removeName
        onAnswered: yes => vm.answerRemove(yes)
    }

    Connections {
        target: vm
        function onConfirmChanged() {
            if (vm.removeAsked)
                confirm.open()
        }
    }
}
