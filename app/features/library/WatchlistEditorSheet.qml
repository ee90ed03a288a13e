import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// The editor of a watchlist: a new one (no watchlistId) or the name and
// description of an existing one.
LibrarySheet {
    id: sheet
    required property string watchlistId

    WatchlistEditorViewModel {
        id: vm
        watchlistId: sheet.watchlistId
        onClosed: sheet.close()
    }

    onOpened: nameField.forceActiveFocus()

    ColumnLayout {
        width: parent.width
        spacing: Theme.spacingMd

        Text {
            Layout.fillWidth: true
            text: vm.editing ? Tr.tr("watchlists.edit") : Tr.tr("watchlists.new")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.fontHeading
            font.weight: Font.Bold
        }
        Text {
            text: Tr.tr("watchlists.name")
            textFormat: Text.PlainText
            color: Theme.grey
            font.pixelSize: Theme.fontSmall
        }
        AppTextField {
            id: nameField
            objectName: "name"
            Layout.fillWidth: true
            text: vm.name
            maximumLength: vm.maxName
            onTextEdited: vm.name = nameField.text
            onAccepted: vm.save()
        }
        Text {
            Layout.alignment: Qt.AlignRight
            text: vm.name.length + " / " + vm.maxName
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: Theme.fontCaption
        }
        Text {
            text: Tr.tr("watchlists.description")
            textFormat: Text.PlainText
            color: Theme.grey
            font.pixelSize: Theme.fontSmall
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(2 * 22 + 24, Math.min(3 * 22 + 24, description.implicitHeight))
            TextArea {
                id: description
                objectName: "description"
                text: vm.description
                color: Theme.text
                font.pixelSize: Theme.fontBody
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                padding: Theme.spacingMd
                onTextChanged: {
                    vm.description = description.text
                    if (description.text !== vm.description)
                        description.text = vm.description
                }
                background: Rectangle {
                    radius: Theme.fieldRadius
                    color: Theme.surfaceHigh
                    border.width: description.activeFocus ? 2 : 1
                    border.color: description.activeFocus ? Theme.accent : Theme.hairline
                }
            }
        }
        Text {
            Layout.alignment: Qt.AlignRight
            text: vm.description.length + " / " + vm.maxDescription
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
        AccentButton {
            objectName: "saveList"
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacingSm
            enabled: vm.canSave
            text: vm.editing ? Tr.tr("watchlists.save") : Tr.tr("watchlists.create")
            onClicked: vm.save()
        }
    }
}
