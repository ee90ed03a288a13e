pragma ComponentBehavior: Bound

import QtQuick
import Morvet

// The subtitle lines shown now, centred, in the live subtitle style; the
// background is painted behind each line. Lets the pointer through.
Column {
    id: subtitles
    property var lines: []

    spacing: 0
    enabled: false

    readonly property SubtitleStyleView textStyle: SubtitleStyleView {}

    Repeater {
        model: subtitles.lines
        delegate: Item {
            id: line
            required property string modelData
            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
            width: Math.min(lineText.implicitWidth, subtitles.width)
            height: lineText.implicitHeight

            Rectangle {
                anchors.centerIn: parent
                width: lineText.contentWidth + 8
                height: parent.height
                color: subtitles.textStyle.backgroundColor
            }
            Text {
                id: lineText
                width: Math.min(implicitWidth, subtitles.width)
                anchors.horizontalCenter: parent.horizontalCenter
                text: line.modelData
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                color: subtitles.textStyle.color
                font.pixelSize: subtitles.textStyle.fontSize
                font.weight: subtitles.textStyle.fontWeight
                font.letterSpacing: subtitles.textStyle.letterSpacing
                lineHeight: subtitles.textStyle.lineHeight
                style: subtitles.textStyle.outlined ? Text.Outline : Text.Normal
                styleColor: subtitles.textStyle.outlineColor
            }
        }
    }
}
