pragma ComponentBehavior: Bound
import QtQuick
import Morvet

// "/history": everything watched, newest first.
Rectangle {
    id: root
    required property var page
    required property Router router

    color: Theme.background
    palette.toolTipBase: Theme.surfaceHigh
    palette.toolTipText: Theme.text

    WatchHistoryViewModel {
        id: vm
        router: root.router
    }

    LibraryHeader {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 56
        anchors.leftMargin: Theme.pageMargin
        anchors.rightMargin: Theme.pageMargin
        title: Tr.tr("history.title")

        IconButton {
            objectName: "clearAll"
            enabled: vm.tiles.count > 0
            glyph: "\ue0b8"
            tip: Tr.tr("history.clearAll")
            onClicked: vm.askClearAll()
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
            icon: "\ue889"
            title: Tr.tr("history.empty")
            message: Tr.tr("history.emptyMsg")
            onDiscover: root.router.go("/movies")
        }

        LibraryGrid {
            id: grid
            objectName: "grid"
            anchors.fill: parent
            visible: vm.tiles.count > 0
            ratio: 0.5
            model: vm.tiles
            delegate: HistoryTile {
                required property int index
                width: grid.tileWidth
                height: grid.tileHeight
                onOpened: vm.open(index)
                onDeleteRequested: vm.askDelete(index)
            }
        }
    }

    LibraryConfirmDialog {
        id: confirm
        heading: vm.confirmKind === WatchHistoryViewModel.ConfirmAll ? Tr.tr("history.clearAll") : Tr.tr("common.delete")
        question: vm.confirmKind === WatchHistoryViewModel.ConfirmAll ? Tr.tr("history.confirmAll") : Tr.tr("history.confirmSingle")
        onAnswered: yes => vm.answerConfirm(yes)
    }

    Connections {
        target: vm
        function onConfirmChanged() {
            if (vm.confirmKind !== WatchHistoryViewModel.NoConfirm)
                confirm.open()
        }
    }
}
