import QtQuick
import QtQuick.Layouts
import Morvet

// The header bar of a library screen: the title and, at its end, the
// screen's actions (its children).
RowLayout {
    id: header
    required property string title
    default property alias actions: slot.data

    spacing: Theme.spacingMd

    Text {
        Layout.fillWidth: true
        text: header.title
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: Theme.fontTitle
        font.weight: Font.Bold
        font.letterSpacing: -0.2
        elide: Text.ElideRight
    }
    Row {
        id: slot
        spacing: Theme.spacingSm
    }
}
