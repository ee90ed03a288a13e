import QtQuick
import Morvet

// The wordmark: the first two characters of the name in the accent, large
// and heavy, the rest in white.
Row {
    id: brand
    // A Latin word: its two halves keep their order in a mirrored window.
    layoutDirection: Qt.LeftToRight
    LayoutMirroring.enabled: false
    property string name: ""
    property real size: 22
    readonly property string head: Brand.head(name)
    readonly property string tail: Brand.tail(name)

    Text {
        id: headText
        text: brand.head
        textFormat: Text.PlainText
        color: Theme.accent
        font.pixelSize: brand.size * 1.45
        font.weight: Font.Black
        font.letterSpacing: -0.8
        lineHeight: 1.0
    }
    Text {
        visible: brand.tail !== ""
        text: brand.tail
        textFormat: Text.PlainText
        color: Theme.onChrome
        font.pixelSize: brand.size
        font.weight: Font.Normal
        font.letterSpacing: -0.4
        lineHeight: 1.0
        anchors.baseline: headText.baseline
    }
}
