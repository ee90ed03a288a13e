pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Morvet

// One section of the settings panel as a scrolling list of rows: a check
// mark, bold text and a faint accent ground on the row in use, an empty
// circle on the others; an optional grey note above. (The note is not the
// list's header: a header made while the model is first set is not ready
// yet and the list skips it.)
Item {
    id: section
    property alias model: list.model
    property string note
    signal picked(int row)

    Text {
        id: noteText
        anchors.left: parent.left
        anchors.right: parent.right
        // Its own height is the text's (a height bound to the implicit one
        // of a wrapped text loops); without a note the list starts at the top.
        visible: section.note !== ""
        leftPadding: Theme.spacingLg
        rightPadding: Theme.spacingLg
        topPadding: Theme.spacingMd
        bottomPadding: Theme.spacingMd
        text: section.note
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: Theme.onVideoMuted
        font.pixelSize: 12
    }

    ListView {
        id: list
        anchors.top: noteText.visible ? noteText.bottom : parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: Rectangle {
            id: row
            required property int index
            required property string label
            required property string labelKey
            required property string description
            required property bool selected

            width: ListView.view.width
            height: Math.max(44, texts.implicitHeight + Theme.spacingMd * 2)
            color: row.selected ? Theme.accentFaint : (area.containsMouse ? Theme.surface : "transparent")

            Text {
                id: mark
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingLg
                anchors.verticalCenter: parent.verticalCenter
                text: row.selected ? "\ue5ca" : "\ue836"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 20
                color: row.selected ? Theme.accent : Theme.onVideoMuted
            }
            Column {
                id: texts
                anchors.left: mark.right
                anchors.leftMargin: Theme.spacingMd
                anchors.right: parent.right
                anchors.rightMargin: Theme.spacingLg
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    width: parent.width
                    text: row.labelKey !== "" ? Tr.tr(row.labelKey) : row.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.onVideo
                    font.pixelSize: 14
                    font.weight: row.selected ? Font.Bold : Font.Normal
                }
                Text {
                    width: parent.width
                    visible: row.description !== ""
                    text: row.description
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.onVideoMuted
                    font.pixelSize: 12
                }
            }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: section.picked(row.index)
            }
        }
    }
}
