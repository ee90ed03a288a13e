import QtQuick
import Morvet

// The open part of a collapsing top bar: its content fades out, eased in,
// as the bar closes from expandedHeight to collapsedHeight. Give it the
// bar's current height.
Item {
    id: space
    required property real expandedHeight
    required property real collapsedHeight
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
        opacity: ViewMetrics.fadingOpacity(space.height, space.expandedHeight, space.collapsedHeight)
        visible: opacity > 0
    }
}
