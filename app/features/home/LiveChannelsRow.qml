pragma ComponentBehavior: Bound
import QtQuick
import Morvet

// A titled row of channel tiles: the logo, a live badge, the programme on
// air with its times and progress, tinted by the channel's category.
Column {
    id: row
    required property string title
    required property LiveTilesModel channels
    signal tapped(int index)

    visible: channels !== null && channels.count > 0
    height: visible ? implicitHeight : 0

    Text {
        width: row.width
        leftPadding: Theme.spacingXl
        rightPadding: Theme.spacingXl
        text: row.title
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 17
        font.weight: Font.Black
        elide: Text.ElideRight
    }

    ListView {
        width: row.width
        height: 166
        orientation: ListView.Horizontal
        spacing: 12
        leftMargin: Theme.spacingXl
        rightMargin: Theme.spacingXl
        topMargin: 8
        bottomMargin: 8
        clip: false
        cacheBuffer: 600
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: row.channels
        delegate: Item {
            id: tile
            required property int index
            required property string name
            required property string logo
            required property color surface
            required property bool hasProgramme
            required property string programme
            required property string times
            required property real progress
            readonly property bool raised: mouse.containsMouse || activeFocus
            // Enter and Space (KeyboardNavigation).
            function activate() { row.tapped(tile.index) }

            activeFocusOnTab: true
            width: 260
            height: 150
            z: raised ? 1 : 0
            scale: raised ? 1.03 : 1
            Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }

            CardShadow {
                anchors.fill: parent
                blur: 18
                boxRadius: 10
                offsetY: 6
                opacity: tile.raised ? 0.45 : 0
                Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
            }
            Rectangle {
                id: ground
                anchors.fill: parent
                radius: 10
                color: tile.surface
                clip: true
                NetImage {
                    id: faded
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: parent.height
                    address: tile.logo
                    radius: 10
                    opacity: status === Image.Ready ? 0.16 : 0
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 10
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "transparent" }
                    GradientStop { position: 0.55; color: Theme.alpha(Theme.chrome, 0.45) }
                    GradientStop { position: 1.0; color: Theme.alpha(Theme.chrome, 0.88) }
                }
            }
            Rectangle {
                x: 10
                y: 10
                width: 36
                height: 36
                radius: 7
                color: Theme.alpha(Theme.video, 0.55)
                NetImage {
                    id: logo
                    anchors.fill: parent
                    anchors.margins: 4
                    address: tile.logo
                    fillMode: Image.PreserveAspectFit
                }
                Text {
                    anchors.centerIn: parent
                    visible: tile.logo.length === 0 || logo.status === Image.Error
                    text: "\ue333"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 18
                    color: Theme.grey
                }
            }
            Rectangle {
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 12
                width: liveText.implicitWidth + 10
                height: liveText.implicitHeight + 4
                radius: 4
                color: Theme.danger
                Text {
                    id: liveText
                    anchors.centerIn: parent
                    text: Tr.tr("live.badge")
                    textFormat: Text.PlainText
                    color: Theme.onChrome
                    font.pixelSize: 10
                    font.weight: Font.Black
                }
            }
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.bottomMargin: 10
                spacing: 0
                Text {
                    width: parent.width
                    text: tile.name
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    color: Theme.grey
                    font.pixelSize: 10
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: tile.programme
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    color: Theme.onChrome
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Item { width: 1; height: tile.hasProgramme ? 6 : 0 }
                Text {
                    anchors.left: parent.left
                    visible: tile.hasProgramme
                    text: tile.times
                    textFormat: Text.PlainText
                    color: Theme.grey
                    font.pixelSize: 10
                }
                Item { width: 1; height: tile.hasProgramme ? 4 : 0 }
                Rectangle {
                    visible: tile.hasProgramme
                    width: parent.width
                    height: 2
                    radius: 1
                    color: Theme.alpha(Theme.onChrome, 0.18)
                    Rectangle {
                        width: parent.width * tile.progress
                        height: 2
                        radius: 1
                        color: Theme.accent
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
                onClicked: row.tapped(tile.index)
            }
        }
    }
}
