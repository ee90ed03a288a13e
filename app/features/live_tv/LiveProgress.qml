import QtQuick
import Morvet

// A thin progress bar: the accent on the raised surface.
Rectangle {
    id: bar
    required property real value

    implicitHeight: 2
    radius: height / 2
    color: Theme.surfaceHigh

    Rectangle {
        width: parent.width * Math.max(0, Math.min(1, bar.value))
        height: parent.height
        radius: parent.radius
        color: Theme.accent
    }
}
