pragma ComponentBehavior: Bound

import QtQuick
import Morvet

// A caption over the chips of one tag list of a detail page; a chip leads
// on to its person or tag page. Takes no space without tags. Captions are
// set in capitals (by the language's rules), whatever case their text has.
Column {
    id: section
    required property string caption
    required property DetailTagModel tags

    visible: section.tags.count > 0
    spacing: 8

    Text {
        width: section.width
        text: Tr.upper(section.caption)
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        color: Theme.muted
        font.pixelSize: Theme.fontCaption
        font.weight: Font.Bold
        font.letterSpacing: 1.2
        elide: Text.ElideRight
    }

    Flow {
        width: section.width
        spacing: 8

        Repeater {
            model: section.tags
            delegate: Rectangle {
                id: chip
                objectName: "tagChip"
                required property int index
                required property string shown
                // Enter and Space (KeyboardNavigation).
                function activate() { section.tags.open(chip.index) }

                activeFocusOnTab: true
                width: Math.min(label.implicitWidth + 28, section.width)
                height: 32
                radius: 16
                color: hover.hovered ? Theme.accent : Theme.surfaceHigh
                Behavior on color { ColorAnimation { duration: 160 } }

                Text {
                    id: label
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, chip.width - 28)
                    text: chip.shown
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                FocusRing {
                    shown: chip.activeFocus
                    cornerRadius: 16
                }
                HoverHandler {
                    id: hover
                    cursorShape: Qt.PointingHandCursor
                }
                TapHandler {
                    onTapped: section.tags.open(chip.index)
                }
            }
        }
    }
}
