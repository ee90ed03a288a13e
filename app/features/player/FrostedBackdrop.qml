import QtQuick
import Morvet

// A frosted ground: the part of the video under this item, blurred (drawn
// into a small texture and stretched back), under a tint with rounded
// corners. The blur covers the item but its corner squares, so nothing of it
// shows outside the rounding.
Item {
    id: frost
    property Item source
    property color tint: Theme.panelGround
    property real radius: 0
    // How much smaller the blurred picture is drawn: the larger, the softer.
    property real softness: 24

    component Piece: ShaderEffectSource {
        id: piece
        required property rect area
        required property Item video
        required property real softness
        // Where the backdrop lies now; a change moves the blurred part along.
        required property point at
        x: piece.area.x
        y: piece.area.y
        width: piece.area.width
        height: piece.area.height
        visible: piece.video !== null && piece.width > 0 && piece.height > 0
        sourceItem: piece.video
        live: true
        hideSource: false
        smooth: true
        textureSize.width: Math.max(1, Math.round(piece.width / piece.softness))
        textureSize.height: Math.max(1, Math.round(piece.height / piece.softness))
        sourceRect: {
            piece.at
            const p = piece.video ? piece.mapToItem(piece.video, 0, 0) : Qt.point(0, 0)
            return Qt.rect(p.x, p.y, piece.width, piece.height)
        }
    }

    readonly property point at: Qt.point(frost.x + (frost.parent ? frost.parent.x : 0),
                                         frost.y + (frost.parent ? frost.parent.y : 0))

    Piece {
        area: Qt.rect(0, frost.radius, frost.width, frost.height - 2 * frost.radius)
        video: frost.source
        softness: frost.softness
        at: frost.at
    }
    Piece {
        area: Qt.rect(frost.radius, 0, frost.width - 2 * frost.radius, frost.radius)
        video: frost.source
        softness: frost.softness
        at: frost.at
    }
    Piece {
        area: Qt.rect(frost.radius, frost.height - frost.radius, frost.width - 2 * frost.radius, frost.radius)
        video: frost.source
        softness: frost.softness
        at: frost.at
    }

    Rectangle {
        anchors.fill: parent
        radius: frost.radius
        color: frost.tint
    }
}
