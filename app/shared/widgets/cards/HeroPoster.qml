import QtQuick
import Morvet

// The hero banner's poster, turned in perspective with a deep shadow.
Item {
    id: poster
    required property string address
    required property matrix4x4 tilt

    transform: Matrix4x4 { matrix: poster.tilt }

    CardShadow {
        anchors.fill: parent
        blur: 30
        boxRadius: 12
        offsetX: -10
        offsetY: 14
        opacity: 0.6
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.surfaceHigh
    }
    NetImage {
        anchors.fill: parent
        address: poster.address
        radius: 12
        decodeWidth: 400
        fadeIn: 200
    }
}
