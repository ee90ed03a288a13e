import QtQuick
import QtQuick.Controls.Basic
import Morvet

// Stands in for a screen part that failed to build.
Rectangle {
    id: panel
    property string message: ""
    property string stack: ""

    color: Theme.errorPanel

    Flickable {
        anchors.fill: parent
        anchors.margins: 20
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: parent.width
            spacing: 12

            Row {
                anchors.left: parent.left
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    text: "\ue000"
                    font.family: Theme.iconFamily
                    font.pixelSize: 22
                    color: Theme.danger
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: Tr.tr("common.viewError")
                    color: Theme.danger
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            TextEdit {
                width: parent.width
                text: Errors.redacted(panel.message)
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.onChrome
                font.family: "monospace"
                font.pixelSize: 13
            }
            TextEdit {
                width: parent.width
                visible: panel.stack !== ""
                text: Errors.redacted(panel.stack)
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.alpha(Theme.onChrome, 0.7)
                font.family: "monospace"
                font.pixelSize: 11
            }
        }
    }
}
