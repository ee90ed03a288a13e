import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// "/sources": every source as a tile, an add button, and an empty state
// that leads to the add page.
Rectangle {
    id: root
    required property var page
    required property Router router

    color: Theme.background
    palette.toolTipBase: Theme.surfaceHigh
    palette.toolTipText: Theme.text

    SourcesListViewModel { id: vm }

    function openAddPage() { root.router.go("/sources/add") }

    RowLayout {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.topMargin: 56
        anchors.leftMargin: Theme.pageMargin
        width: Math.min(root.width - 2 * Theme.pageMargin, 880)
        spacing: Theme.spacingLg

        // Back to the page it was opened from (the settings), as on the
        // other pages pushed over one.
        IconButton {
            objectName: "backButton"
            visible: root.router.canPop
            Layout.leftMargin: -Theme.spacingSm
            Layout.rightMargin: Theme.spacingSm - Theme.spacingLg
            glyph: Tr.arrow("\ue5c4")
            tip: Tr.tr("common.back")
            focusPolicy: Qt.TabFocus
            onClicked: root.router.pop()
        }
        Text {
            text: Tr.tr("sources.title")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.fontTitle
            font.weight: Font.Bold
            font.letterSpacing: -0.2
            Layout.fillWidth: true
        }
        IconButton {
            objectName: "addSource"
            filled: true
            glyph: "\ue145"
            tip: Tr.tr("sources.add")
            onClicked: root.openAddPage()
        }
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.topMargin: Theme.spacingXl
        anchors.left: header.left
        anchors.bottom: parent.bottom
        width: header.width

        Spinner {
            anchors.centerIn: parent
            visible: vm.loading
            size: 36
        }

        Text {
            anchors.centerIn: parent
            width: Math.min(parent.width, 560)
            visible: vm.error !== ""
            text: vm.error
            textFormat: Text.PlainText
            color: Theme.danger
            font.pixelSize: Theme.fontBody
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        ColumnLayout {
            objectName: "emptyState"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -48
            width: Math.min(parent.width, 440)
            visible: vm.empty
            spacing: Theme.spacingMd

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: Theme.spacingSm
                implicitWidth: 88
                implicitHeight: 88
                radius: 44
                color: Theme.card
                border.width: 1
                border.color: Theme.hairline
                Text {
                    anchors.centerIn: parent
                    text: "\ue875"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 44
                    color: Theme.accent
                }
            }
            Text {
                text: Tr.tr("sources.empty")
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.fontHeading
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Text {
                text: Tr.tr("sources.emptyMsg")
                textFormat: Text.PlainText
                color: Theme.label
                font.pixelSize: Theme.fontBody
                lineHeight: 1.3
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            AccentButton {
                id: emptyAdd
                objectName: "emptyAdd"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: Theme.spacingMd
                glyph: "\ue145"
                text: Tr.tr("sources.add")
                onClicked: root.openAddPage()
            }
        }

        ListView {
            id: list
            objectName: "sourceList"
            anchors.fill: parent
            visible: !vm.loading && vm.error === "" && !vm.empty
            clip: true
            spacing: 10
            reuseItems: true
            bottomMargin: 96
            boundsBehavior: Flickable.StopAtBounds
            model: vm.tiles
            ScrollBar.vertical: ScrollBar {}
            delegate: SourceTile {
                id: tileView
                width: ListView.view.width
                onRefreshRequested: tileView.ListView.view.model.refresh(tileView.sourceId)
                onDeleteRequested: tileView.ListView.view.model.remove(tileView.sourceId)
            }
        }
    }

    Dialog {
        id: confirm
        objectName: "deleteDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(460, root.width - 2 * Theme.pageMargin)
        modal: true
        padding: Theme.spacingXl
        topPadding: Theme.spacingSm
        onClosed: if (vm.deleteAsked) vm.answerDelete(false)

        Overlay.modal: Rectangle { color: Theme.alpha(Theme.video, 0.55) }
        background: Rectangle {
            radius: Theme.cardRadius
            color: Theme.card
            border.width: 1
            border.color: Theme.hairline
        }
        header: Text {
            text: Tr.tr("sources.deleteTitle")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.fontHeading
            font.weight: Font.Bold
            padding: Theme.spacingXl
            bottomPadding: 0
        }
        contentItem: Text {
            text: vm.deleteQuestion
            textFormat: Text.PlainText
            color: Theme.label
            font.pixelSize: Theme.fontBody
            lineHeight: 1.3
            wrapMode: Text.Wrap
        }
        footer: RowLayout {
            spacing: Theme.spacingMd
            Item { Layout.fillWidth: true }
            FilledButton {
                objectName: "cancelDelete"
                text: Tr.tr("common.cancel")
                Layout.bottomMargin: Theme.spacingXl
                onClicked: confirm.close()
            }
            Button {
                id: deleteButton
                objectName: "confirmDelete"
                text: Tr.tr("common.delete")
                Layout.rightMargin: Theme.spacingXl
                Layout.bottomMargin: Theme.spacingXl
                leftPadding: 22
                rightPadding: 22
                topPadding: 14
                bottomPadding: 14
                onClicked: vm.answerDelete(true)
                contentItem: Text {
                    text: deleteButton.text
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    color: Theme.text
                    horizontalAlignment: Text.AlignHCenter
                }
                background: Rectangle {
                    radius: Theme.buttonRadius
                    color: deleteButton.down ? Qt.darker(Theme.danger, 1.2) : deleteButton.hovered ? Qt.darker(Theme.danger, 1.05) : Qt.darker(Theme.danger, 1.12)
                }
            }
        }
    }

    Connections {
        target: vm
        function onDeleteQuestionChanged() {
            if (vm.deleteAsked)
                confirm.open()
            else
                confirm.close()
        }
    }

    NoticeBar {
        notice: vm.notice
        anchors.horizontalCenter: body.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingXl
    }
}
