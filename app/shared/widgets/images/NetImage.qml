import QtQuick
import Morvet

// A network image that covers its box, its corners rounded and, when asked,
// blurred as it is decoded. Nothing loads before the box has a size. The
// view behind it stands in while it loads and when it fails.
Image {
    id: image
    required property string address
    property real radius: 0
    property real blur: 0
    // Decoded this many pixels wide (0: the box's own width).
    property int decodeWidth: 0
    property int fadeIn: 0

    sourceSize: ImageCache.decodeSize(width, height, decodeWidth)
    source: ImageCache.styled(address, width, height, decodeWidth, radius, blur)
    asynchronous: true
    fillMode: Image.Stretch
    smooth: true
    opacity: status === Image.Ready ? 1 : 0
    Behavior on opacity {
        enabled: image.fadeIn > 0
        NumberAnimation { duration: image.fadeIn }
    }
}
