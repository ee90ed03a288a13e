import QtQuick
import Morvet

// The card of the player's notices at the top right: a symbol, a title, an
// optional detail line, an optional "open folder" link and a close button,
// 320 pixels wide on a dark translucent ground. A new card (another
// cardKey) fades in and slides in from the right by a fifth of its width.
Item {
    id: card
    property bool shown: false
    property string cardKey
    property string glyph
    property color glyphColor: Theme.accent
    property string title
    property string detail
    property int detailLines: 1
    property bool linkShown: false
    signal dismissed()
    signal linkActivated()

    width: 320
    height: body.implicitHeight + 2 * Theme.spacingMd
    visible: shown || entry.running

    onCardKeyChanged: {
        if (card.shown && card.cardKey !== "")
            entry.restart()
    }
    onShownChanged: {
        if (card.shown)
            entry.restart()
    }

    ParallelAnimation {
        id: entry
        NumberAnimation { target: frame; property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.OutCubic }
        NumberAnimation { target: slide; property: "x"; from: card.width / 5; to: 0; duration: 180; easing.type: Easing.OutCubic }
    }

    Rectangle {
        id: frame
        width: card.width
        height: card.height
        radius: Theme.cardRadius
        color: Theme.alpha(Theme.surfaceHigh, 0.94)
        border.width: 1
        border.color: Theme.hairline
        transform: Translate { id: slide }

        // Takes the pointer, so a click on the card does not reach the picture.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.ArrowCursor
        }

        Row {
            id: body
            x: Theme.spacingMd
            y: Theme.spacingMd
            width: card.width - 2 * Theme.spacingMd
            spacing: Theme.spacingSm

            Text {
                id: symbol
                text: card.glyph
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: card.glyphColor
            }

            Column {
                width: body.width - symbol.width - close.width - 2 * body.spacing
                spacing: Theme.spacingXs
                Text {
                    width: parent.width
                    text: card.title
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Theme.onVideo
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                }
                Text {
                    width: parent.width
                    visible: card.detail !== ""
                    text: card.detail
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    wrapMode: card.detailLines > 1 ? Text.Wrap : Text.NoWrap
                    maximumLineCount: card.detailLines
                    // One line keeps both ends of a file name, its extension too.
                    elide: card.detailLines > 1 ? Text.ElideRight : Text.ElideMiddle
                    color: Theme.onVideoMuted
                    font.pixelSize: Theme.fontSmall
                }
                Row {
                    anchors.left: parent.left
                    visible: card.linkShown
                    spacing: Theme.spacingXs
                    topPadding: 2
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\ue2c8"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 16
                        color: Theme.accent
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tr.tr("player.openFolder")
                        textFormat: Text.PlainText
                        color: Theme.accent
                        font.pixelSize: Theme.fontSmall
                        font.weight: Font.DemiBold
                        font.underline: link.containsMouse
                        MouseArea {
                            id: link
                            anchors.fill: parent
                            anchors.margins: -4
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: card.linkActivated()
                        }
                    }
                }
            }

            PlayerIconButton {
                id: close
                glyph: "\ue5cd"
                glyphSize: 16
                tip: Tr.tr("player.dismiss")
                onClicked: card.dismissed()
            }
        }
    }
}
