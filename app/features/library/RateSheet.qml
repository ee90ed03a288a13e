pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// The rate sheet of one movie or series: ten stars, the score, a comment,
// save and (for a rated item) remove.
LibrarySheet {
    id: sheet
    required property string contentId
    required property string sourceId
    required property string name

    RateSheetViewModel {
        id: vm
        contentId: sheet.contentId
        sourceId: sheet.sourceId
        onClosed: sheet.close()
    }

    ColumnLayout {
        width: parent.width
        spacing: Theme.spacingMd

        Text {
            Layout.fillWidth: true
            text: sheet.name
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.fontHeading
            font.weight: Font.Bold
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            Layout.fillWidth: true
            text: Tr.tr("rating.subtitle")
            textFormat: Text.PlainText
            color: Theme.grey
            font.pixelSize: Theme.fontBody
        }
        RowLayout {
            objectName: "stars"
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacingSm
            spacing: 0
            Repeater {
                model: vm.stars
                delegate: Item {
                    id: star
                    required property int index
                    required property int modelData
                    Layout.fillWidth: true
                    implicitHeight: 44
                    Text {
                        anchors.centerIn: parent
                        // StarState: 0 empty, 1 half, 2 full.
                        text: star.modelData === 2 ? "\ue838" : star.modelData === 1 ? "\ue839" : "\ue83a"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 30
                        color: star.modelData === 0 ? Theme.alpha(Theme.muted, 0.7) : Theme.accent
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: vm.tapStar(star.index + 1)
                    }
                }
            }
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: vm.scoreValue !== "" ? Tr.tr("rating.scoreLabel", { n: vm.scoreValue }) : Tr.tr("rating.scoreEmpty")
            textFormat: Text.PlainText
            color: vm.scoreValue !== "" ? Theme.accent : Theme.muted
            font.pixelSize: Theme.fontSubtitle
            font.weight: Font.Bold
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacingSm
            Layout.preferredHeight: Math.max(2 * 22 + 24, Math.min(5 * 22 + 24, comment.implicitHeight))
            TextArea {
                id: comment
                objectName: "comment"
                text: vm.comment
                placeholderText: Tr.tr("rating.commentHint")
                placeholderTextColor: Theme.muted
                color: Theme.text
                font.pixelSize: Theme.fontBody
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                padding: Theme.spacingMd
                onTextChanged: {
                    vm.comment = comment.text
                    if (comment.text !== vm.comment)
                        comment.text = vm.comment
                }
                background: Rectangle {
                    radius: Theme.fieldRadius
                    color: Theme.surfaceHigh
                    border.width: comment.activeFocus ? 2 : 1
                    border.color: comment.activeFocus ? Theme.accent : Theme.hairline
                }
            }
        }
        Text {
            Layout.alignment: Qt.AlignRight
            text: vm.comment.length + " / " + vm.maxComment
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: Theme.fontCaption
        }
        Text {
            objectName: "failure"
            Layout.fillWidth: true
            visible: vm.failure !== ""
            text: vm.failure
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.danger
            font.pixelSize: Theme.fontSmall
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacingSm
            spacing: Theme.spacingMd
            Button {
                id: removeButton
                objectName: "removeRating"
                visible: vm.hasRating
                enabled: vm.canRemove
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                topPadding: 14
                bottomPadding: 14
                text: Tr.tr("rating.delete")
                onClicked: vm.remove()
                contentItem: Text {
                    text: removeButton.text
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    color: Theme.danger
                    opacity: removeButton.enabled ? 1 : Theme.disabledOpacity
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                }
                background: Rectangle {
                    radius: Theme.buttonRadius
                    color: Theme.alpha(Theme.danger, removeButton.hovered && removeButton.enabled ? 0.12 : 0)
                }
            }
            AccentButton {
                objectName: "saveRating"
                enabled: vm.canSave
                Layout.fillWidth: true
                Layout.preferredWidth: 2
                text: Tr.tr("rating.save")
                onClicked: vm.save()
            }
        }
    }
}
