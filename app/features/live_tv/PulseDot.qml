import QtQuick
import Morvet

// The white dot of the live badge, pulsing while it is shown.
Item {
    id: dot
    property real value

    implicitWidth: 7
    implicitHeight: 7

    SequentialAnimation on value {
        running: dot.visible
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 1100 }
        NumberAnimation { from: 1; to: 0; duration: 1100 }
    }

    Rectangle {
        anchors.centerIn: parent
        width: 9
        height: 9
        radius: 4.5
        color: Theme.alpha(Theme.onChrome, 0.4 * dot.value)
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Theme.alpha(Theme.onChrome, 0.5 + 0.5 * dot.value)
    }
}
