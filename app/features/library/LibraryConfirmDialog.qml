import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// The confirmation of a removal: a title (when given), the question, a
// cancel button and a red confirm button. Any way of closing it other than
// the confirm button answers no.
Dialog {
    id: dialog
    property string heading: ""
    property string question: ""
    property string confirmText: Tr.tr("common.delete")
    signal answered(bool yes)

    property bool confirmed: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 2 * Theme.pageMargin)
    modal: true
    padding: Theme.spacingXl
    topPadding: dialog.heading === "" ? Theme.spacingXl : Theme.spacingSm
    onAboutToShow: dialog.confirmed = false
    onClosed: dialog.answered(dialog.confirmed)

    Overlay.modal: Rectangle { color: Theme.alpha(Theme.video, 0.55) }
    background: Rectangle {
        radius: Theme.cardRadius
        color: Theme.surfaceHigh
        border.width: 1
        border.color: Theme.hairline
    }
    header: Text {
        visible: dialog.heading !== ""
        text: dialog.heading
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: Theme.fontHeading
        font.weight: Font.Bold
        padding: Theme.spacingXl
        bottomPadding: 0
        elide: Text.ElideRight
    }
    contentItem: Text {
        text: dialog.question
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
            objectName: "cancelConfirm"
            text: Tr.tr("common.cancel")
            Layout.bottomMargin: Theme.spacingXl
            onClicked: dialog.close()
        }
        Button {
            id: confirmButton
            objectName: "confirmConfirm"
            text: dialog.confirmText
            Layout.rightMargin: Theme.spacingXl
            Layout.bottomMargin: Theme.spacingXl
            leftPadding: 22
            rightPadding: 22
            topPadding: 14
            bottomPadding: 14
            onClicked: {
                dialog.confirmed = true
                dialog.close()
            }
            contentItem: Text {
                text: confirmButton.text
                textFormat: Text.PlainText
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
                color: Theme.onChrome
                horizontalAlignment: Text.AlignHCenter
            }
            background: Rectangle {
                radius: Theme.buttonRadius
                color: confirmButton.down ? Qt.darker(Theme.danger, 1.2) : confirmButton.hovered ? Qt.darker(Theme.danger, 1.05) : Qt.darker(Theme.danger, 1.12)
            }
        }
    }
}
