pragma ComponentBehavior: Bound
import QtQuick
import Morvet

// A titled row of the newest episodes of recently added series. It shows
// nothing until an episode qualifies; a card opens its series' page.
Column {
    id: row
    required property string title
    required property NewEpisodesModel episodes

    visible: episodes !== null && episodes.count > 0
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
        id: list
        width: row.width
        height: 256
        orientation: ListView.Horizontal
        spacing: 14
        leftMargin: Theme.spacingXl
        rightMargin: Theme.spacingXl
        topMargin: 8
        bottomMargin: 8
        clip: false
        cacheBuffer: 640
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: row.episodes
        delegate: Item {
            id: card
            required property int index
            required property string seriesName
            required property string title
            required property string badge
            required property string image
            readonly property bool raised: mouse.containsMouse || activeFocus
            // Enter and Space (KeyboardNavigation).
            function activate() { list.model.open(card.index) }

            activeFocusOnTab: true
            width: 300
            height: 240
            z: raised ? 1 : 0
            scale: raised ? 1.04 : 1
            Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }

            Item {
                id: picture
                width: parent.width
                height: 168
                CardShadow {
                    anchors.fill: parent
                    blur: 18
                    boxRadius: 10
                    offsetY: 6
                    opacity: card.raised ? 0.45 : 0
                    Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: Theme.surfaceHigh
                }
                NetImage {
                    anchors.fill: parent
                    address: card.image
                    radius: 10
                    decodeWidth: 600
                }
                FocusRing {
                    shown: card.activeFocus
                    cornerRadius: 10
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    gradient: Gradient {
                        GradientStop { position: 0.4; color: "transparent" }
                        GradientStop { position: 1.0; color: Theme.alpha(Theme.video, 0.85) }
                    }
                }
                Rectangle {
                    x: 10
                    y: 10
                    width: badgeText.implicitWidth + 12
                    height: badgeText.implicitHeight + 4
                    radius: 4
                    color: Theme.accent
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: card.badge
                        textFormat: Text.PlainText
                        color: Theme.video
                        font.pixelSize: 11
                        font.weight: Font.Black
                    }
                }
                Rectangle {
                    anchors.centerIn: parent
                    visible: card.raised
                    width: 52
                    height: 52
                    radius: 26
                    color: Theme.alpha(Theme.video, 0.6)
                    Text {
                        anchors.centerIn: parent
                        text: "\ue037"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 30
                        color: Theme.onChrome
                    }
                }
            }
            Text {
                y: picture.height + 8
                width: parent.width
                text: card.seriesName
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.muted
                font.pixelSize: 11
                elide: Text.ElideRight
            }
            Text {
                y: picture.height + 8 + 16
                width: parent.width
                text: card.title
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 13
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            MouseArea {
                id: mouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: list.model.open(card.index)
            }
        }
    }
}
