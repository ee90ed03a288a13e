import QtQuick
import Morvet

// The subtitle lines shown now, centred, in the live subtitle style: the
// background behind each line, the outline and the glyphs as SubtitleText
// draws them. The bottom of the text stands on the layer's bottom. Lets the
// pointer through.
Item {
    id: subtitles
    property var lines: []

    enabled: false
    implicitHeight: Math.max(0, text.implicitHeight - 2 * text.bleed)

    SubtitleText {
        id: text
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: -text.bleed
        width: implicitWidth
        height: implicitHeight
        maxWidth: subtitles.width + 2 * text.bleed
        lines: subtitles.lines
        textStyle: SubtitleStyleView {}
    }
}
