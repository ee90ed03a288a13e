pragma ComponentBehavior: Bound
import QtQuick
import Morvet

// "/ratings": every rating, newest first; a tile's edit button opens the
// rate sheet.
Rectangle {
    id: root
    required property var page
    required property Router router

    color: Theme.background

    MyRatingsViewModel {
        id: vm
        router: root.router
        onEditRequested: (contentId, name, sourceId) => {
            rateSheet.createObject(root, { contentId: contentId, name: name, sourceId: sourceId })
        }
    }

    Component {
        id: rateSheet
        RateSheet {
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
        title: Tr.tr("myRatings.title")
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
            icon: "\ue838"
            title: Tr.tr("myRatings.empty")
            message: Tr.tr("myRatings.emptyMsg")
            onDiscover: root.router.go("/movies")
        }

        LibraryGrid {
            id: grid
            objectName: "grid"
            anchors.fill: parent
            visible: vm.tiles.count > 0
            ratio: 0.5
            model: vm.tiles
            delegate: RatingTile {
                required property int index
                width: grid.tileWidth
                height: grid.tileHeight
                onOpened: vm.open(index)
                onEditRequested: vm.edit(index)
            }
        }
    }
}
