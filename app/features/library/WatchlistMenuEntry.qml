import QtQuick
import QtQuick.Controls.Basic
import Morvet

// An entry of a watchlist card's menu: an icon and a label.
MenuItem {
    id: entry
    required property string glyph
    required property string label
    required property color tint

    contentItem: Row {
        spacing: Theme.spacingMd
        leftPadding: Theme.spacingSm
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: entry.glyph
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 20
            color: entry.tint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: entry.label
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontBody
            color: entry.tint
        }
    }
    background: Rectangle {
        radius: Theme.buttonRadius
        color: entry.highlighted ? Theme.alpha(Theme.text, 0.08) : "transparent"
    }
}
