import QtQuick
import Morvet

// The window of a start that found the library file damaged: what happened,
// where the file is, and the two ways on. Like the start failure's window it
// uses nothing but QtQuick.
Window {
    id: window
    required property LibraryDamage damage

    width: 640
    height: content.implicitHeight + 2 * Theme.spacingXl
    minimumWidth: 460
    minimumHeight: height
    maximumHeight: height
    color: Theme.background
    title: window.damage.title

    onClosing: window.damage.quit()

    component Paragraph: Text {
        width: parent ? parent.width : 0
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontBody
    }

    FocusScope {
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: window.damage.quit()

        Column {
            id: content
            anchors.fill: parent
            anchors.margins: Theme.spacingXl
            spacing: Theme.spacingMd

            Row {
                width: parent.width
                spacing: Theme.spacingMd
                Text {
                    id: mark
                    text: "\ue000" // verbatim
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 30
                    color: Theme.danger
                }
                Paragraph {
                    width: parent.width - mark.width - parent.spacing
                    anchors.verticalCenter: mark.verticalCenter
                    text: window.damage.title
                    font.pixelSize: Theme.fontTitle
                    font.weight: Font.Bold
                }
            }
            Paragraph {
                text: window.damage.reason
            }
            Text {
                width: parent.width
                topPadding: Theme.spacingSm
                textFormat: Text.PlainText
                text: window.damage.locationLabel
                color: Theme.muted
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontCaption
                font.weight: Font.DemiBold
            }
            Rectangle {
                width: parent.width
                height: location.implicitHeight + 2 * Theme.spacingMd
                radius: Theme.fieldRadius
                color: Theme.surface
                TextEdit {
                    id: location
                    objectName: "damagedLocation"
                    anchors.fill: parent
                    anchors.margins: Theme.spacingMd
                    textFormat: TextEdit.PlainText
                    text: window.damage.location
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    color: Theme.text
                    font.family: "monospace" // verbatim
                    font.pixelSize: Theme.fontSmall
                }
            }
            Paragraph {
                topPadding: Theme.spacingSm
                text: window.damage.startEmptyNote
                color: Theme.label
            }
            Paragraph {
                text: window.damage.quitNote
                color: Theme.label
            }
            Paragraph {
                visible: window.damage.error !== ""
                text: window.damage.error
                color: Theme.danger
                font.weight: Font.DemiBold
            }
            Row {
                anchors.right: parent.right
                topPadding: Theme.spacingSm
                spacing: Theme.spacingSm
                StartWindowButton {
                    objectName: "quitButton"
                    label: window.damage.quitLabel
                    enabled: !window.damage.busy
                    onActivated: window.damage.quit()
                }
                StartWindowButton {
                    objectName: "startEmptyButton"
                    label: window.damage.startEmptyLabel
                    primary: true
                    focus: true
                    enabled: !window.damage.busy
                    onActivated: window.damage.startEmpty()
                }
            }
        }
    }
}
