pragma ComponentBehavior: Bound
import QtQuick
import Morvet

// One row of the guide grid: the tiles of its channel's programmes in the
// stretch of the window around the view, and a hairline along its bottom.
Item {
    id: row
    objectName: "timelineRow"
    required property int index
    required property EpgTimelineViewModel timeline
    // The grid's left edge in the row (its horizontal scroll position).
    property real viewX: 0

    width: row.timeline.gridWidth
    height: row.timeline.rowHeight

    EpgRowTiles {
        id: tiles
        timeline: row.timeline
        row: row.index
    }

    Repeater {
        model: tiles.model
        delegate: EpgProgramTile {
            inset: row.timeline.tileInset
            rowHeight: row.height
            viewX: row.viewX
            onEntered: tiles.hover(index)
            onClicked: tiles.open(index)
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.hairline
    }
}
