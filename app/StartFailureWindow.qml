import QtQuick
import Morvet

// The window of a start that failed: why, what to install, the error itself,
// and a way out. It uses nothing but QtQuick, so it shows even when a module
// of the screens is what is missing.
Window {
    id: window
    required property StartFailure failure

    width: 600
    height: content.implicitHeight + 2 * Theme.spacingXl
    minimumWidth: 420
    minimumHeight: height
    maximumHeight: height
    color: Theme.background
    title: window.failure.title

    onClosing: window.failure.quit()

    FocusScope {
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: window.failure.quit()

        Column {
            id: content
            anchors.fill: parent
            anchors.margins: Theme.spacingXl
            spacing: Theme.spacingMd

            Text {
                width: parent.width
                textFormat: Text.PlainText
                text: window.failure.title
                wrapMode: Text.Wrap
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontTitle
                font.weight: Font.Bold
            }
            Text {
                width: parent.width
                textFormat: Text.PlainText
                text: window.failure.reason
                wrapMode: Text.Wrap
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
            }
            Text {
                width: parent.width
                textFormat: Text.PlainText
                text: window.failure.hint
                wrapMode: Text.Wrap
                color: Theme.label
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontBody
            }
            Text {
                width: parent.width
                topPadding: Theme.spacingSm
                textFormat: Text.PlainText
                text: window.failure.detailsLabel
                color: Theme.muted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.weight: Font.DemiBold
            }
            Rectangle {
                width: parent.width
                height: details.implicitHeight + 2 * Theme.spacingMd
                radius: Theme.fieldRadius
                color: Theme.surface
                TextEdit {
                    id: details
                    anchors.fill: parent
                    anchors.margins: Theme.spacingMd
                    textFormat: TextEdit.PlainText
                    text: window.failure.details
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: Theme.label
                    font.family: "monospace"
                    font.pixelSize: Theme.fontSmall
                }
            }
            Row {
                anchors.right: parent.right
                topPadding: Theme.spacingSm
                spacing: Theme.spacingSm
                StartWindowButton {
                    label: window.failure.copyLabel
                    onActivated: window.failure.copyDetails()
                }
                StartWindowButton {
                    id: quitButton
                    label: window.failure.quitLabel
                    primary: true
                    focus: true
                    onActivated: window.failure.quit()
                }
            }
        }
    }
}
