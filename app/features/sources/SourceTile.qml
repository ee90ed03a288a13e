import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// One source: its kind, name, address, last load and items, a refresh and a
// delete button. A source whose last load failed is marked; one whose first
// load runs says so.
Rectangle {
    id: tile
    required property string sourceId
    required property string name
    required property string kindLabel
    required property string detail
    required property string updated
    required property string counts
    required property string failure
    required property string failureDetail
    required property bool loading
    required property bool refreshing
    required property bool deleting
    readonly property bool failed: tile.failure !== ""
    signal refreshRequested()
    signal deleteRequested()

    objectName: "tile:" + tile.sourceId
    implicitHeight: content.implicitHeight + 2 * Theme.spacingLg + 4
    radius: Theme.cardRadius
    color: Theme.card
    border.width: 1
    border.color: tile.failed ? Theme.alpha(Theme.danger, 0.55) : Theme.hairline
    opacity: tile.deleting ? 0.4 : 1
    Behavior on opacity { NumberAnimation { duration: 200 } }

    RowLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: Theme.spacingLg + 2
        anchors.rightMargin: Theme.spacingMd
        spacing: Theme.spacingLg

        Rectangle {
            Layout.preferredWidth: 52
            Layout.preferredHeight: 52
            Layout.alignment: Qt.AlignTop
            radius: Theme.fieldRadius
            color: tile.failed ? Theme.alpha(Theme.danger, 0.12)
                               : Theme.alpha(Theme.accent, 0.12)
            Text {
                anchors.centerIn: parent
                text: "\ue333"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 28
                color: tile.failed ? Theme.danger : Theme.accent
            }
        }

        ColumnLayout {
            // Takes what the badge and the buttons leave; long texts are cut.
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            spacing: Theme.spacingXs

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingSm
                Text {
                    id: nameText
                    text: tile.name
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.fontSubtitle
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                    Layout.maximumWidth: Math.ceil(nameMetrics.advanceWidth) + 1
                    TextMetrics {
                        id: nameMetrics
                        font: nameText.font
                        text: tile.name
                    }
                }
                Rectangle {
                    id: kind
                    implicitWidth: kindText.implicitWidth + 12
                    implicitHeight: kindText.implicitHeight + 4
                    radius: 4
                    color: Theme.fill
                    Text {
                        id: kindText
                        anchors.centerIn: parent
                        text: tile.kindLabel
                        textFormat: Text.PlainText
                        color: Theme.label
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        font.letterSpacing: 0.4
                    }
                }
                Item { Layout.fillWidth: true }
            }

            Text {
                text: tile.detail
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.label
                font.pixelSize: Theme.fontSmall
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 2
                spacing: Theme.spacingSm
                Spinner {
                    visible: tile.loading
                    size: 14
                }
                Text {
                    text: tile.loading ? Tr.tr("sources.loadingFirst") : tile.updated
                    textFormat: Text.PlainText
                    color: tile.loading ? Theme.accent : Theme.muted
                    font.pixelSize: Theme.fontCaption
                    font.weight: tile.loading ? Font.DemiBold : Font.Normal
                }
                Text {
                    visible: tile.counts !== ""
                    text: "·"
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.pixelSize: Theme.fontCaption
                }
                Text {
                    visible: tile.counts !== ""
                    text: tile.counts
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    color: Theme.label
                    font.pixelSize: Theme.fontCaption
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Item { visible: tile.counts === ""; Layout.fillWidth: true }
            }

            RowLayout {
                visible: tile.failed
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingXs
                spacing: 6
                Text {
                    text: "\ue000"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 16
                    color: Theme.danger
                    Layout.alignment: Qt.AlignTop
                }
                Text {
                    text: tile.failure
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    color: Theme.danger
                    font.pixelSize: Theme.fontSmall
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Text {
                id: failureDetailText
                visible: tile.failed && tile.failureDetail !== ""
                text: tile.failureDetail
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.muted
                font.pixelSize: Theme.fontCaption
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
                Layout.leftMargin: 22

                HoverHandler { id: detailHover }
                ToolTip.visible: detailHover.hovered && failureDetailText.truncated
                ToolTip.text: tile.failureDetail
                ToolTip.delay: 400
            }
        }

        Item {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            Spinner {
                anchors.centerIn: parent
                visible: tile.refreshing
                size: 22
            }
            IconButton {
                objectName: "refresh"
                anchors.fill: parent
                visible: !tile.refreshing
                enabled: !tile.deleting
                glyph: "\ue5d5"
                tip: Tr.tr("sources.refresh")
                onClicked: tile.refreshRequested()
            }
        }
        IconButton {
            objectName: "delete"
            enabled: !tile.refreshing && !tile.deleting
            glyph: "\ue872"
            tint: Theme.danger
            tip: Tr.tr("common.delete")
            onClicked: tile.deleteRequested()
        }
    }
}
