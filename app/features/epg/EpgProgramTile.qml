import QtQuick
import Morvet

// One programme in a guide row: its start time and, when the tile is wide
// enough, its title under it. What is on air now has the accent's tint and
// border.
Rectangle {
    id: tile
    objectName: "programTile"
    required property int index
    required property int tileLeft
    required property int tileWidth
    required property bool live
    required property string startText
    required property string title
    required property bool showsTitle
    property int inset: 2
    property int rowHeight: 64
    // The grid's left edge in the row: a programme that began before it keeps
    // its time and title in view, at that edge.
    property real viewX: 0
    readonly property real textShift: Math.max(0, Math.min(tile.viewX - tile.x, tile.width - 30))
    signal entered()
    signal clicked()
    // Enter and Space (KeyboardNavigation); the keyboard's focus tells of
    // the programme as the pointer does.
    function activate() { tile.clicked() }

    activeFocusOnTab: true
    onActiveFocusChanged: if (activeFocus) tile.entered()
    x: tile.tileLeft
    y: tile.inset
    width: tile.tileWidth
    height: tile.rowHeight - 2 * tile.inset
    radius: 6
    color: tile.live ? Theme.accentFaint : (mouse.containsMouse ? Theme.fill : Theme.card)
    border.width: tile.live ? 1.6 : 0.6
    border.color: tile.live ? Theme.accent : Theme.hairline
    clip: true

    Text {
        id: time
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 8 + tile.textShift
        anchors.rightMargin: 6
        anchors.topMargin: tile.showsTitle ? 7 : 0
        height: tile.showsTitle ? implicitHeight : parent.height
        verticalAlignment: tile.showsTitle ? Text.AlignTop : Text.AlignVCenter
        text: tile.startText
        textFormat: Text.PlainText
        color: tile.live ? Theme.accent : Theme.muted
        font.pixelSize: 11
        font.weight: Font.DemiBold
        maximumLineCount: 1
        elide: Text.ElideNone
        wrapMode: Text.NoWrap
    }

    Text {
        objectName: "programTitle"
        visible: tile.showsTitle
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: time.bottom
        anchors.leftMargin: 8 + tile.textShift
        anchors.rightMargin: 6
        anchors.topMargin: 2
        text: tile.title
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 13
        font.weight: tile.live ? Font.DemiBold : Font.Normal
        lineHeight: 1.1
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
    }

    FocusRing {
        shown: tile.activeFocus
        gap: 1
        cornerRadius: 6
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: tile.entered()
        onClicked: tile.clicked()
    }
}
