import QtQuick
import QtQuick.Layouts
import Morvet

// What the guide shows when no channel can be drawn: the guide is loading,
// failed or holds nothing, or none of the channels has a guide.
Item {
    id: empty
    required property string messageKey

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 440)
        spacing: 10

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: 6
            width: 72
            height: 72
            radius: 36
            color: Theme.card
            border.width: 1
            border.color: Theme.hairline
            Text {
                anchors.centerIn: parent
                text: "\ue616"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 34
                color: Theme.muted
            }
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: Tr.tr("live.noEpgTitle")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 20
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: empty.messageKey !== "" ? Tr.tr(empty.messageKey) : ""
            textFormat: Text.PlainText
            color: Theme.label
            font.pixelSize: 14
            lineHeight: 1.2
            wrapMode: Text.Wrap
        }
    }
}
