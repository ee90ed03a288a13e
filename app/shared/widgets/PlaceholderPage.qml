pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Morvet

// Stands in for a screen that is not built yet: the route's name, its
// parameters and its query.
Rectangle {
    id: placeholder
    property var page: ({})
    property Router router


    color: Theme.background

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 40
        anchors.topMargin: 56
        spacing: 12

        Text {
            text: placeholder.page.labelKey ? Tr.tr(placeholder.page.labelKey) : (placeholder.page.name || "")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 32
            font.weight: Font.Bold
            font.letterSpacing: -0.2
        }
        Text {
            text: placeholder.page.location || ""
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: 14
            font.family: "monospace"
        }
        Repeater {
            model: placeholder.page.arguments || []
            delegate: Text {
                required property string modelData
                text: modelData
                textFormat: Text.PlainText
                color: Theme.label
                font.pixelSize: 14
            }
        }
        Rectangle {
            Layout.topMargin: 16
            Layout.fillWidth: true
            Layout.maximumWidth: 560
            implicitHeight: soon.implicitHeight + 40
            radius: Theme.cardRadius
            color: Theme.card
            border.color: Theme.hairline
            border.width: 1
            Text {
                id: soon
                anchors.fill: parent
                anchors.margins: 20
                text: Tr.tr("placeholder.comingSoon")
                textFormat: Text.PlainText
                color: Theme.label
                font.pixelSize: 15
                wrapMode: Text.Wrap
            }
        }
    }
}
