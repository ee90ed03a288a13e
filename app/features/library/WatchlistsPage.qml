pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Morvet

// "/watchlists": the user's lists as cards; a button makes a new one.
Rectangle {
    id: root
    required property var page
    required property Router router

    color: Theme.background
    palette.toolTipBase: Theme.surfaceHigh
    palette.toolTipText: Theme.text

    WatchlistsViewModel {
        id: vm
        router: root.router
        onEditRequested: watchlistId => root.openEditor(watchlistId)
    }

    function openEditor(watchlistId) {
        editor.createObject(root, { watchlistId: watchlistId })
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
        anchors.topMargin: 56
        anchors.leftMargin: Theme.pageMargin
        width: Math.min(root.width - 2 * Theme.pageMargin, 880)
        title: Tr.tr("watchlists.title")
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.topMargin: Theme.spacingXl
        anchors.left: header.left
        anchors.bottom: parent.bottom
        width: header.width

        LibraryStates {
            anchors.fill: parent
            loading: vm.loading
            error: vm.error
            empty: vm.empty
            icon: "\ue05f"
            title: Tr.tr("watchlists.empty")
            message: Tr.tr("watchlists.emptyMsg")
            showDiscover: false
        }

        ListView {
            id: list
            objectName: "cards"
            anchors.fill: parent
            visible: vm.cards.count > 0
            clip: true
            spacing: 10
            reuseItems: true
            bottomMargin: 100
            boundsBehavior: Flickable.StopAtBounds
            model: vm.cards
            ScrollBar.vertical: ScrollBar {}
            delegate: WatchlistCard {
                required property int index
                width: list.width
                onOpened: vm.open(index)
                onEditRequested: vm.edit(index)
                onDeleteRequested: vm.askDelete(index)
            }
        }
    }

    AccentButton {
        objectName: "newList"
        anchors.right: body.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingXl
        visible: !vm.loading && vm.error === ""
        glyph: "\ue145"
        text: Tr.tr("watchlists.new")
        onClicked: root.openEditor("")
    }

    LibraryConfirmDialog {
        id: confirm
        heading: Tr.tr("watchlists.delete")
        question: Tr.tr("watchlists.deleteConfirm", { name: vm.deleteName })
        onAnswered: yes => vm.answerDelete(yes)
    }

    Connections {
        target: vm
        function onConfirmChanged() {
            if (vm.deleteAsked)
                confirm.open()
        }
    }
}
