import QtQuick
import QtQuick.Layouts
import Morvet

// One source on the profile page: name and kind with the account's status
// chip, the account's details (or why there are none), and when the source
// was last loaded.
Rectangle {
    id: card
    required property string sourceId
    required property string name
    required property string kindLabel
    required property bool hasAccount
    required property string chipText
    required property color chipColor
    required property string username
    required property string expiry
    required property string connections
    required property string formats
    required property string server
    required property string timezone
    required property string message
    required property string detail
    required property bool failed
    required property string updated

    objectName: "card:" + card.sourceId
    implicitHeight: content.implicitHeight + 2 * 20
    radius: Theme.cardRadius
    color: Theme.card
    border.width: 1
    border.color: card.failed ? Theme.alpha(Theme.danger, 0.45) : Theme.hairline

    // One line of the account's details: a label column and the value.
    component InfoRow: ColumnLayout {
        id: infoRow
        required property string label
        required property string value
        property bool divided: true
        visible: infoRow.value !== ""
        spacing: 0
        Layout.fillWidth: true
        Rectangle {
            visible: infoRow.divided
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.divider
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            spacing: Theme.spacingLg
            Text {
                text: infoRow.label
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.label
                font.pixelSize: Theme.fontSmall
                font.weight: Font.Bold
                elide: Text.ElideRight
                Layout.preferredWidth: 150
                Layout.alignment: Qt.AlignTop
            }
            Text {
                text: infoRow.value
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.fontBody - 1
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 3
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 20
        spacing: Theme.spacingLg

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingMd + 2
            Rectangle {
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                radius: 22
                color: Theme.fill
                Text {
                    anchors.centerIn: parent
                    text: "\ue7fd"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 26
                    color: Theme.label
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                spacing: 2
                Text {
                    text: card.name
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.fontSubtitle
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Text {
                    text: card.kindLabel
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.pixelSize: Theme.fontSmall
                }
            }
            Rectangle {
                objectName: "statusChip"
                visible: card.chipText !== ""
                implicitWidth: chip.implicitWidth + 20
                implicitHeight: chip.implicitHeight + 8
                radius: height / 2
                color: Theme.alpha(card.chipColor, 0.14)
                Layout.alignment: Qt.AlignTop
                Text {
                    id: chip
                    anchors.centerIn: parent
                    text: card.chipText
                    textFormat: Text.PlainText
                    color: card.chipColor
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.Bold
                }
            }
        }

        ColumnLayout {
            visible: card.hasAccount
            Layout.fillWidth: true
            spacing: 0
            InfoRow { label: Tr.tr("profile.username"); value: card.username; divided: false }
            InfoRow { label: Tr.tr("profile.expiry"); value: card.expiry; divided: card.username !== "" }
            InfoRow { label: Tr.tr("profile.connections"); value: card.connections }
            InfoRow { label: Tr.tr("profile.formats"); value: card.formats }
            InfoRow { label: Tr.tr("profile.server"); value: card.server }
            InfoRow { label: Tr.tr("profile.timezone"); value: card.timezone }
        }

        RowLayout {
            visible: !card.hasAccount
            Layout.fillWidth: true
            spacing: Theme.spacingSm
            Text {
                visible: card.failed
                text: "\ue000"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 18
                color: Theme.danger
                Layout.alignment: Qt.AlignTop
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "cardMessage"
                    text: card.message
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    color: card.failed ? Theme.danger : Theme.label
                    font.pixelSize: Theme.fontSmall + 1
                    font.weight: card.failed ? Font.DemiBold : Font.Normal
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Text {
                    visible: card.detail !== ""
                    text: card.detail
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.pixelSize: Theme.fontCaption
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
        }

        RowLayout {
            visible: card.updated !== ""
            spacing: 6
            Text {
                text: "\ue2bd"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 16
                color: Theme.muted
            }
            Text {
                text: card.updated
                textFormat: Text.PlainText
                color: Theme.muted
                font.pixelSize: Theme.fontCaption
            }
        }
    }
}
