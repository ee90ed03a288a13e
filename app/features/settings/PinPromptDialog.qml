import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// The PIN question of the settings page: digits only, at most eight, hidden;
// confirming closes unless the PIN is too short, cancelling or a dismissal
// cancels.
Dialog {
    id: dialog
    required property PinPrompt prompt

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(380, parent ? parent.width - 2 * Theme.pageMargin : 380)
    modal: true
    padding: Theme.spacingXl
    topPadding: Theme.spacingSm
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: dialog.prompt.cancel()
    onOpened: {
        field.text = ""
        field.forceActiveFocus()
    }

    Overlay.modal: Rectangle { color: Theme.alpha(Theme.video, 0.55) }
    background: Rectangle {
        radius: Theme.cardRadius
        color: Theme.card
        border.width: 1
        border.color: Theme.hairline
    }
    header: Text {
        text: dialog.prompt.title
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: Theme.fontHeading
        font.weight: Font.Bold
        padding: Theme.spacingXl
        bottomPadding: 0
        wrapMode: Text.Wrap
    }
    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacingSm
        Text {
            text: Tr.tr("settings.pinLabel")
            textFormat: Text.PlainText
            color: Theme.label
            font.pixelSize: Theme.fontSmall
        }
        AppTextField {
            id: field
            objectName: "pinField"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            maximumLength: 8
            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,8}/ }
            onAccepted: dialog.prompt.submit(field.text)
        }
        Text {
            Layout.fillWidth: true
            visible: dialog.prompt.error !== ""
            text: dialog.prompt.error
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.accent
            font.pixelSize: Theme.fontSmall
            wrapMode: Text.Wrap
        }
    }
    Connections {
        target: dialog.prompt
        function onChanged() {
            if (dialog.prompt.open && !dialog.visible)
                dialog.open()
            else if (!dialog.prompt.open && dialog.visible)
                dialog.close()
        }
    }

    footer: RowLayout {
        spacing: Theme.spacingMd
        Item { Layout.fillWidth: true }
        SettingsButton {
            objectName: "pinCancel"
            text: Tr.tr("common.cancel")
            outlined: false
            Layout.bottomMargin: Theme.spacingXl
            onClicked: dialog.prompt.cancel()
        }
        SettingsButton {
            objectName: "pinOk"
            text: Tr.tr("common.ok")
            filled: true
            Layout.rightMargin: Theme.spacingXl
            Layout.bottomMargin: Theme.spacingXl
            onClicked: dialog.prompt.submit(field.text)
        }
    }
}
