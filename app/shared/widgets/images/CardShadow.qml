import QtQuick
import Morvet

// The soft shadow of a rounded box, drawn from one shared nine-patch. Fill
// the box with it; the shadow reaches past the box by its blur.
BorderImage {
    id: shadow
    required property real blur
    required property real boxRadius
    property real spread: 0
    property real offsetX: 0
    property real offsetY: 0
    readonly property int reach: ViewMetrics.shadowReach(blur)

    source: "image://shadow/" + blur + "/" + boxRadius
    border.left: ViewMetrics.shadowBorder(blur, boxRadius)
    border.right: border.left
    border.top: border.left
    border.bottom: border.left
    anchors.leftMargin: -reach - spread + offsetX
    anchors.rightMargin: -reach - spread - offsetX
    anchors.topMargin: -reach - spread + offsetY
    anchors.bottomMargin: -reach - spread - offsetY
    visible: opacity > 0
    smooth: true
}
