pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// Puts one item into watchlists or takes it out: a box per list, ticked for
// the lists that hold it, and a row that makes a new list in the editor
// (this sheet closes, the editor follows). It opens when it is made;
// closed() comes when it has gone, after the editor when one was opened.
Item {
    id: root
    required property string contentId
    required property string sourceId
    required property string name
    signal closed()

    property bool editorPending: false

    AddToWatchlistViewModel {
        id: vm
        contentId: root.contentId
        sourceId: root.sourceId
        onEditorWanted: editor.createObject(root, { watchlistId: "" })
    }

    Component {
        id: editor
        WatchlistEditorSheet {
            id: editorSheet
            onClosed: {
                editorSheet.destroy()
                root.closed()
            }
        }
    }

    LibrarySheet {
        id: sheet
        maxHeightShare: 0.7
        onClosed: if (!root.editorPending) root.closed()

        ColumnLayout {
            width: parent.width
            spacing: Theme.spacingSm

            Text {
                Layout.fillWidth: true
                text: Tr.tr("watchlists.addToList")
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.fontHeading
                font.weight: Font.Bold
            }
            Text {
                Layout.fillWidth: true
                text: root.name
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.grey
                font.pixelSize: Theme.fontBody
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            ItemDelegate {
                id: newRow
                objectName: "newList"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingSm
                onClicked: {
                    root.editorPending = true
                    vm.requestNewList()
                    sheet.close()
                }
                contentItem: Row {
                    spacing: Theme.spacingMd
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\ue145"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 22
                        color: Theme.accent
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tr.tr("watchlists.new")
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.DemiBold
                        color: Theme.accent
                    }
                }
                background: Rectangle {
                    radius: Theme.buttonRadius
                    color: newRow.hovered ? Theme.alpha(Theme.text, 0.06) : "transparent"
                }
            }
            Rectangle {
                Layout.fillWidth: true
                height: 1
                color: Theme.hairline
            }
            Spinner {
                Layout.alignment: Qt.AlignHCenter
                visible: vm.loading
                size: 28
            }
            Text {
                Layout.fillWidth: true
                visible: vm.error !== ""
                text: Tr.tr("common.error") + ": " + vm.error
                textFormat: Text.PlainText
                color: Theme.danger
                font.pixelSize: Theme.fontSmall
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingSm
                visible: vm.empty
                text: Tr.tr("watchlists.emptyMsg")
                textFormat: Text.PlainText
                color: Theme.grey
                font.pixelSize: Theme.fontBody
                wrapMode: Text.Wrap
            }
            ListView {
                id: lists
                objectName: "lists"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(lists.contentHeight, 420)
                visible: vm.lists.count > 0
                clip: true
                model: vm.lists
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: ItemDelegate {
                    id: row
                    required property int index
                    required property string name
                    required property string description
                    required property bool ticked
                    width: lists.width
                    onClicked: vm.setTicked(row.index, !row.ticked)
                    contentItem: RowLayout {
                        spacing: Theme.spacingMd
                        Rectangle {
                            implicitWidth: 22
                            implicitHeight: 22
                            radius: 5
                            color: row.ticked ? Theme.accent : "transparent"
                            border.width: 2
                            border.color: row.ticked ? Theme.accent : Theme.muted
                            Text {
                                anchors.centerIn: parent
                                visible: row.ticked
                                text: "\ue5ca"
                                textFormat: Text.PlainText
                                font.family: Theme.iconFamily
                                font.pixelSize: 18
                                color: Theme.onAccent
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: row.name
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                                color: Theme.text
                                font.pixelSize: Theme.fontBody
                                elide: Text.ElideRight
                            }
                            Text {
                                Layout.fillWidth: true
                                visible: row.description !== ""
                                text: row.description
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                                color: Theme.muted
                                font.pixelSize: Theme.fontSmall
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                    background: Rectangle {
                        radius: Theme.buttonRadius
                        color: row.hovered ? Theme.alpha(Theme.text, 0.06) : "transparent"
                    }
                }
            }
            NoticeBar {
                Layout.alignment: Qt.AlignHCenter
                notice: vm.notice
            }
        }
    }
}
