import QtQuick
import QtQuick.Controls.Basic
import Morvet

// One page of the image viewer: the image fitted into the window, zoomed by
// the wheel or a pinch around the pointer, panned while zoomed.
Item {
    id: page
    required property string modelData
    required property int decodeWidth
    readonly property bool zoomed: image.scale > 1.01

    clip: true

    Image {
        id: image
        width: page.width
        height: page.height
        source: ImageCache.source(page.modelData)
        sourceSize.width: page.decodeWidth
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        smooth: true
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        transformOrigin: Item.TopLeft

        DragHandler {
            enabled: page.zoomed
            xAxis.minimum: page.width - image.width * image.scale
            xAxis.maximum: 0
            yAxis.minimum: page.height - image.height * image.scale
            yAxis.maximum: 0
        }
    }

    WheelHandler {
        target: null
        onWheel: (event) => page.zoomAt(event.x, event.y, Math.pow(1.0015, event.angleDelta.y))
    }
    PinchHandler {
        target: null
        property real last: 1
        onActiveChanged: last = 1
        onActiveScaleChanged: {
            page.zoomAt(centroid.position.x, centroid.position.y, activeScale / last)
            last = activeScale
        }
    }

    // Zooms by factor around the point (page coordinates), from 1 to 2.5,
    // keeping the image within the page.
    function zoomAt(px, py, factor) {
        const next = Math.max(1, Math.min(2.5, image.scale * factor))
        const applied = next / image.scale
        image.x = Math.min(0, Math.max(page.width - image.width * next, px - (px - image.x) * applied))
        image.y = Math.min(0, Math.max(page.height - image.height * next, py - (py - image.y) * applied))
        image.scale = next
    }

    BusyIndicator {
        anchors.centerIn: parent
        width: 36
        height: 36
        running: image.status === Image.Loading
        visible: running
        palette.dark: Theme.accent
    }
    Text {
        anchors.centerIn: parent
        visible: image.status === Image.Error
        text: "\ue3ad"
        textFormat: Text.PlainText
        font.family: Theme.iconFamily
        font.pixelSize: 64
        color: Theme.alpha(Theme.onChrome, 0.54)
    }
}
