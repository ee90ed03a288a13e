import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// A yes-or-no question of the settings page; a dismissal counts as no.
Dialog {
    id: dialog
    property string heading: ""
    property string message: ""
    property string cancelText: ""
    property string confirmText: ""
    property bool destructive: false
    signal answered(bool yes)

    property bool answering: false
    function ask() {
        dialog.answering = true
        dialog.open()
    }
    function answer(yes) {
        if (!dialog.answering)
            return
        dialog.answering = false
        dialog.close()
        dialog.answered(yes)
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, parent ? parent.width - 2 * Theme.pageMargin : 460)
    modal: true
    padding: Theme.spacingXl
    topPadding: Theme.spacingSm
    onClosed: dialog.answer(false)

    Overlay.modal: Rectangle { color: Theme.alpha(Theme.video, 0.55) }
    background: Rectangle {
        radius: Theme.cardRadius
        color: Theme.card
        border.width: 1
        border.color: Theme.hairline
    }
    header: Text {
        text: dialog.heading
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: Theme.fontHeading
        font.weight: Font.Bold
        padding: Theme.spacingXl
        bottomPadding: 0
        wrapMode: Text.Wrap
    }
    contentItem: Text {
        text: dialog.message
        textFormat: Text.PlainText
        color: Theme.label
        font.pixelSize: Theme.fontBody
        lineHeight: 1.3
        wrapMode: Text.Wrap
    }
    footer: RowLayout {
        spacing: Theme.spacingMd
        Item { Layout.fillWidth: true }
        SettingsButton {
            objectName: "confirmNo"
            text: dialog.cancelText
            outlined: false
            Layout.bottomMargin: Theme.spacingXl
            onClicked: dialog.answer(false)
        }
        SettingsButton {
            objectName: "confirmYes"
            text: dialog.confirmText
            filled: !dialog.destructive
            tint: dialog.destructive ? Theme.danger : Theme.text
            Layout.rightMargin: Theme.spacingXl
            Layout.bottomMargin: Theme.spacingXl
            onClicked: dialog.answer(true)
        }
    }
}
