pragma ComponentBehavior: Bound
import QtQuick
import Morvet

// A titled row of wide tiles: each title's backdrop (TMDB's first) with its
// year, name and rating. With no items it shows nothing.
Column {
    id: row
    required property string title
    required property HomeItemsModel items
    signal tapped(int index)

    visible: items !== null && items.count > 0
    height: visible ? implicitHeight : 0

    Text {
        width: row.width
        leftPadding: Theme.spacingXl
        rightPadding: Theme.spacingXl
        text: row.title
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 18
        font.weight: Font.Bold
        elide: Text.ElideRight
    }

    ListView {
        width: row.width
        height: 198
        orientation: ListView.Horizontal
        spacing: 14
        leftMargin: Theme.spacingXl
        rightMargin: Theme.spacingXl
        topMargin: 9
        bottomMargin: 9
        clip: false
        cacheBuffer: 700
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: row.items
        delegate: Item {
            id: tile
            objectName: "backdropTile"
            required property var item
            required property int index
            readonly property bool raised: mouse.containsMouse || activeFocus
            // Enter and Space (KeyboardNavigation).
            function activate() { row.tapped(tile.index) }

            activeFocusOnTab: true
            width: 320
            height: 180
            z: raised ? 1 : 0
            scale: raised ? 1.04 : 1
            Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }

            BackdropTileModel {
                id: model
                item: tile.item
            }

            CardShadow {
                anchors.fill: parent
                blur: 20
                boxRadius: 10
                offsetY: 6
                opacity: tile.raised ? 0.45 : 0
                Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
            }
            Rectangle {
                anchors.fill: parent
                radius: 10
                color: Theme.surfaceHigh
            }
            NetImage {
                anchors.fill: parent
                address: model.picture
                radius: 10
                decodeWidth: 640
            }
            Rectangle {
                anchors.fill: parent
                radius: 10
                gradient: Gradient {
                    GradientStop { position: 0.4; color: "transparent" }
                    GradientStop { position: 1.0; color: Theme.alpha(Theme.video, 0.92) }
                }
            }
            Rectangle {
                visible: model.rating.length > 0
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 10
                width: badge.implicitWidth + 12
                height: badge.implicitHeight + 6
                radius: 6
                color: Theme.alpha(Theme.video, 0.55)
                Text {
                    id: badge
                    anchors.centerIn: parent
                    text: model.rating
                    textFormat: Text.PlainText
                    color: Theme.amber
                    font.pixelSize: 12
                    font.weight: Font.Bold
                }
            }
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                anchors.bottomMargin: 12
                spacing: 2
                Text {
                    anchors.left: parent.left
                    visible: model.year.length > 0
                    text: model.year
                    textFormat: Text.PlainText
                    color: Theme.grey
                    font.pixelSize: 11
                }
                Text {
                    objectName: "tileName"
                    width: parent.width
                    text: model.name
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    color: Theme.onChrome
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            FocusRing {
                shown: tile.activeFocus
                cornerRadius: 10
            }
            MouseArea {
                id: mouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: row.tapped(tile.index)
            }
        }
    }
}
