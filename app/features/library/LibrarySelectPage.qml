pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Morvet

// The body that the favourites and the continue-watching pages share: the
// header with clear-all and select mode, the grid of tiles, the states and
// the confirmation of a removal. The pages give the view model and texts.
Rectangle {
    id: root
    required property Router router
    required property LibraryGridViewModel vm
    required property string title
    required property string removeLabel
    required property string confirmAllText
    required property string confirmSelectedText
    required property string emptyIcon
    required property string emptyTitle
    required property string emptyMessage
    required property real ratio
    required property bool showProgress

    color: Theme.background
    palette.toolTipBase: Theme.surfaceHigh
    palette.toolTipText: Theme.text

    LibraryHeader {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 56
        anchors.leftMargin: Theme.pageMargin
        anchors.rightMargin: Theme.pageMargin
        title: root.vm.selectMode ? Tr.plural("continueWatching.selectedCount", root.vm.selectedCount, { n: root.vm.selectedCount }) : root.title

        IconButton {
            objectName: "clearAll"
            visible: !root.vm.selectMode
            enabled: root.vm.tiles.count > 0 && !root.vm.removing
            glyph: "\ue0b8"
            tip: Tr.tr("common.clearAll")
            onClicked: root.vm.askRemoveAll()
        }
        IconButton {
            objectName: "select"
            visible: !root.vm.selectMode
            enabled: root.vm.tiles.count > 0
            glyph: "\ue834"
            tip: Tr.tr("continueWatching.select")
            onClicked: root.vm.toggleSelectMode()
        }
        Button {
            id: removeSelected
            objectName: "removeSelected"
            visible: root.vm.selectMode
            enabled: root.vm.selectedCount > 0 && !root.vm.removing
            height: 40
            leftPadding: 14
            rightPadding: 16
            onClicked: root.vm.askRemoveSelected()
            contentItem: Row {
                spacing: Theme.spacingSm
                opacity: removeSelected.enabled ? 1 : Theme.disabledOpacity
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\ue872"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 20
                    color: Theme.danger
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.vm.selectedCount > 0 ? root.removeLabel + " (" + root.vm.selectedCount + ")" : root.removeLabel
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    color: Theme.danger
                }
            }
            background: Rectangle {
                radius: Theme.buttonRadius
                color: Theme.alpha(Theme.danger, removeSelected.hovered && removeSelected.enabled ? 0.14 : 0.08)
            }
        }
        IconButton {
            objectName: "leaveSelect"
            visible: root.vm.selectMode
            glyph: "\ue5cd"
            tip: Tr.tr("common.cancel")
            onClicked: root.vm.toggleSelectMode()
        }
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.topMargin: Theme.spacingXl
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: Theme.pageMargin
        anchors.rightMargin: Theme.pageMargin - 14

        LibraryStates {
            anchors.fill: parent
            loading: root.vm.loading
            error: root.vm.error
            empty: root.vm.empty
            icon: root.emptyIcon
            title: root.emptyTitle
            message: root.emptyMessage
            onDiscover: root.router.go("/movies")
        }

        LibraryGrid {
            id: grid
            objectName: "grid"
            anchors.fill: parent
            visible: root.vm.tiles.count > 0
            ratio: root.ratio
            model: root.vm.tiles
            delegate: LibraryGridTile {
                required property int index
                width: grid.tileWidth
                height: grid.tileHeight
                selectMode: root.vm.selectMode
                showProgress: root.showProgress
                onActivated: root.vm.activate(index)
                onLongPressed: root.vm.longPress(index)
                onRemoveRequested: root.vm.removeOne(index)
            }
        }
    }

    LibraryConfirmDialog {
        id: confirm
        question: root.vm.confirmKind === LibraryGridViewModel.ConfirmAll
                  ? root.confirmAllText
                  : root.confirmSelectedText
        confirmText: root.vm.confirmKind === LibraryGridViewModel.ConfirmAll ? Tr.tr("common.clearAll") : root.removeLabel
        onAnswered: yes => root.vm.answerConfirm(yes)
    }

    Connections {
        target: root.vm
        function onConfirmChanged() {
            if (root.vm.confirmKind !== LibraryGridViewModel.NoConfirm)
                confirm.open()
        }
    }

    NoticeBar {
        notice: root.vm.notice
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingXl
    }
}
