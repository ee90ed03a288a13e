import QtQuick
import Morvet

// One channel of the grid: its logo (or a play mark), its name and, when the
// guide has something on air, the programme with its end and progress. The
// star in the corner toggles the favourite without opening the channel.
Item {
    id: tile
    objectName: "channelTile"
    required property int row
    required property string name
    required property string poster
    required property bool favourite
    // The programme on air: {shown, title, stop, progress}.
    required property var nowPlaying
    readonly property bool hovered: mouse.containsMouse || star.containsMouse || activeFocus
    readonly property bool hasProgram: nowPlaying !== undefined && nowPlaying.shown === true
    signal opened(int row)
    signal starred(int row)
    // Enter and Space (KeyboardNavigation); the star is the mouse's.
    function activate() { tile.opened(tile.row) }

    activeFocusOnTab: true
    z: hovered ? 1 : 0
    scale: hovered ? 1.05 : 1
    Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }

    CardShadow {
        anchors.fill: parent
        blur: 20
        boxRadius: 10
        offsetY: 6
        opacity: tile.hovered ? 0.45 : 0
        Behavior on opacity { NumberAnimation { duration: 160 } }
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.surface

        Rectangle {
            id: logoArea
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: lines.top
            anchors.margins: 8
            radius: 6
            color: Theme.chrome
            clip: true

            Image {
                id: logo
                anchors.fill: parent
                anchors.margins: 14
                visible: tile.poster !== ""
                source: tile.poster !== "" ? ImageCache.source(tile.poster) : ""
                sourceSize.width: 240
                sourceSize.height: 160
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                opacity: status === Image.Ready ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: logo.status === Image.Ready ? 220 : 80 } }
            }

            PlayPlaceholder {
                anchors.fill: parent
                visible: tile.poster === "" || logo.status === Image.Error
                hovered: tile.hovered
            }
        }

        Column {
            id: lines
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            anchors.bottomMargin: 9
            spacing: 3

            Text {
                width: parent.width
                text: tile.name
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.fontSmall
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Row {
                width: parent.width
                visible: tile.hasProgram
                spacing: 6
                Text {
                    width: parent.width - stop.width - parent.spacing
                    text: tile.hasProgram ? tile.nowPlaying.title : ""
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    color: Theme.label
                    font.pixelSize: Theme.fontCaption
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    id: stop
                    text: tile.hasProgram ? tile.nowPlaying.stop : ""
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.pixelSize: Theme.fontCaption
                }
            }
            LiveProgress {
                width: parent.width
                visible: tile.hasProgram
                value: tile.hasProgram ? tile.nowPlaying.progress : 0
            }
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
        onClicked: tile.opened(tile.row)
    }

    // Over the card, so the star takes its own taps.
    Rectangle {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 6
        width: 30
        height: 30
        radius: 15
        color: Theme.alpha(Theme.video, 0.45)
        Text {
            anchors.centerIn: parent
            text: tile.favourite ? "\ue87d" : "\ue87e"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 20
            color: tile.favourite ? Theme.favourite : Theme.alpha(Theme.onChrome, 0.9)
        }
        MouseArea {
            id: star
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: tile.starred(tile.row)
        }
    }
}
