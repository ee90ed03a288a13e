import QtQuick
import QtQuick.Layouts
import Morvet

// The header bar of a library screen: a back arrow on a screen opened from
// another one, the title and, at its end, the screen's actions (its
// children).
RowLayout {
    id: header
    required property string title
    property bool canGoBack: false
    default property alias actions: slot.data
    signal back()

    spacing: Theme.spacingMd

    IconButton {
        visible: header.canGoBack
        Layout.leftMargin: -Theme.spacingSm
        glyph: Tr.arrow("\ue5c4")
        tip: Tr.tr("common.back")
        onClicked: header.back()
    }

    Text {
        Layout.fillWidth: true
        text: header.title
        horizontalAlignment: Text.AlignLeft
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
