import QtQuick
import Morvet

// A frosted ground: the part of the video under this item, blurred (drawn
// into a small texture and stretched back), cut to the rounded corners, under
// a tint with the same corners. Nothing of the blur shows outside the
// rounding and every part inside it is blurred.
Item {
    id: frost
    property Item source
    property color tint: Theme.panelGround
    property real radius: 0
    // How much smaller the blurred picture is drawn: the larger, the softer.
    property real softness: 24

    readonly property point at: Qt.point(frost.x + (frost.parent ? frost.parent.x : 0),
                                         frost.y + (frost.parent ? frost.parent.y : 0))

    // The blurred picture, out of view: RoundedTexture draws it.
    Item {
        width: 0
        height: 0
        clip: true
        ShaderEffectSource {
            id: blurred
            width: frost.width
            height: frost.height
            visible: frost.source !== null && width > 0 && height > 0
            sourceItem: frost.source
            live: true
            hideSource: false
            smooth: true
            textureSize.width: Math.max(1, Math.round(width / frost.softness))
            textureSize.height: Math.max(1, Math.round(height / frost.softness))
            // Where the backdrop lies now; a move takes the blurred part along.
            sourceRect: {
                frost.at
                const p = frost.source ? frost.mapToItem(frost.source, 0, 0) : Qt.point(0, 0)
                return Qt.rect(p.x, p.y, width, height)
            }
        }
    }
    RoundedTexture {
        anchors.fill: parent
        source: blurred
        radius: frost.radius
    }

    Rectangle {
        anchors.fill: parent
        radius: frost.radius
        color: frost.tint
    }
}
