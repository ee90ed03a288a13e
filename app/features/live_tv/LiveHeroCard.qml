import QtQuick
import Morvet

// One card of the live hero carousel: the channel's tint and faint logo
// behind the live badge, the programme, its description, the watch button
// with the times and the progress; the logo on the right.
Item {
    id: card
    required property int index
    required property string name
    required property string logo
    required property string title
    required property string description
    required property string span
    required property real progress
    required property color tint

    function open() {
        card.ListView.view.model.open(card.index)
    }

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        radius: 14
        color: card.tint
        clip: true

        Image {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width * 0.6
            height: parent.height
            visible: card.logo !== ""
            source: card.logo !== "" ? ImageCache.source(card.logo) : ""
            sourceSize.width: 300
            sourceSize.height: 300
            fillMode: Image.PreserveAspectCrop
            horizontalAlignment: Image.AlignRight
            asynchronous: true
            opacity: status === Image.Ready ? 0.16 : 0
        }

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: Theme.alpha(Theme.chrome, 0.92) }
                GradientStop { position: 0.55; color: Theme.alpha(Theme.chrome, 0.45) }
                GradientStop { position: 1.0; color: Theme.alpha(Theme.chrome, 0) }
            }
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: card.open()
        }

        Column {
            anchors.left: parent.left
            anchors.leftMargin: 24
            anchors.right: frontLogo.visible ? frontLogo.left : parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Row {
                width: parent.width
                spacing: Theme.spacingSm
                LiveBadge {
                    id: badge
                    anchors.verticalCenter: parent.verticalCenter
                    variant: "now"
                    text: Tr.tr("live.badge")
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - badge.width - parent.spacing
                    text: card.name
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    color: Theme.onChrome
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.Bold
                    font.letterSpacing: 1
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            Text {
                width: parent.width
                text: card.title
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.onChrome
                font.pixelSize: Theme.fontHeading
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                visible: card.description !== ""
                text: card.description
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.grey
                font.pixelSize: Theme.fontSmall
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Row {
                anchors.left: parent.left
                spacing: Theme.spacingMd
                LiveWatchButton {
                    anchors.verticalCenter: parent.verticalCenter
                    compact: true
                    text: Tr.tr("common.watch")
                    onClicked: card.open()
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.span
                    textFormat: Text.PlainText
                    color: Theme.grey
                    font.pixelSize: Theme.fontSmall
                }
            }
            LiveProgress {
                width: Math.min(260, parent.width)
                value: card.progress
            }
        }

        Image {
            id: frontLogo
            anchors.right: parent.right
            anchors.rightMargin: 28
            anchors.verticalCenter: parent.verticalCenter
            width: 120
            height: 120
            visible: card.logo !== "" && status !== Image.Error
            source: card.logo !== "" ? ImageCache.source(card.logo) : ""
            sourceSize.width: 240
            sourceSize.height: 240
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
    }
}
