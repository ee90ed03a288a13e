import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// The common error dialog: the title after "Error: ", the details
// selectable, a button that copies them and one that closes.
Popup {
    id: dialog
    property int dialogId: 0
    property string title: ""
    property string details: ""

    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        color: Theme.surfaceHigh
        radius: 16
    }

    Component.onCompleted: open()

    onClosed: {
        Errors.dialogClosed(dialogId)
        dialog.destroy()
    }

    // The ids inside make the content immediate; the dialog is built on demand anyway.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 16

        RowLayout {
            spacing: 8
            Text {
                textFormat: Text.PlainText
                text: "\ue000"
                font.family: Theme.iconFamily
                font.pixelSize: 24
                color: Theme.danger
            }
            Text {
                text: Tr.tr("common.errorTitle", { title: dialog.title })
                textFormat: Text.PlainText
                color: Theme.onChrome
                font.pixelSize: 20
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                Layout.maximumWidth: 520
            }
        }

        ScrollView {
            Layout.preferredWidth: Math.min(560, detailsText.implicitWidth + 24)
            Layout.maximumWidth: 560
            Layout.preferredHeight: Math.min(360, detailsText.implicitHeight)
            clip: true
            TextEdit {
                id: detailsText
                width: 560
                text: dialog.details
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.onChrome
                font.family: "monospace"
                font.pixelSize: 12
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                id: copyButton
                flat: true
                onClicked: Errors.copy(dialog.details)
                contentItem: Row {
                    spacing: 6
                    Text {
                        textFormat: Text.PlainText
                        text: "\ue14d"
                        font.family: Theme.iconFamily
                        font.pixelSize: 18
                        color: Theme.accent
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: Tr.tr("common.copy")
                        color: Theme.accent
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                background: Rectangle {
                    radius: 8
                    color: copyButton.hovered ? Theme.alpha(Theme.onChrome, 0.06) : "transparent"
                }
            }
            Button {
                id: okButton
                text: Tr.tr("common.ok")
                onClicked: dialog.close()
                leftPadding: 22
                rightPadding: 22
                topPadding: 14
                bottomPadding: 14
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: okButton.text
                    color: Theme.text
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    horizontalAlignment: Text.AlignHCenter
                }
                background: Rectangle {
                    radius: 8
                    color: okButton.hovered ? Qt.lighter(Theme.fill, 1.3) : Theme.fill
                }
            }
        }
    }
}
