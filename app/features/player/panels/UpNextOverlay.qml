pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// What comes next, over the whole window. Compact: a card in the lower
// right offering the next episode while the current one still plays (the
// rest of the screen keeps working). Full screen: after playback ended, the
// next episode with its countdown, or the finished header with replay and
// close, over a blurred backdrop, and the related titles below. UpNextModel
// decides and counts; this file lays out and animates.
Item {
    id: overlay
    required property UpNextModel upNext

    readonly property bool full: overlay.upNext.shown && !overlay.upNext.compact
    readonly property bool compact: overlay.upNext.shown && overlay.upNext.compact

    // --- compact: the next-episode card ---------------------------------------
    Rectangle {
        id: card
        visible: overlay.compact
        width: 380
        height: cardColumn.implicitHeight
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 28
        anchors.bottomMargin: 130 + slide
        radius: Theme.cardRadius
        color: Theme.alpha(Theme.chrome, 0.94)
        border.width: 1
        border.color: Theme.alpha(Theme.onVideo, 0.14)
        clip: false

        property real slide: 0
        onVisibleChanged: if (visible) entrance.restart()
        ParallelAnimation {
            id: entrance
            NumberAnimation { target: card; property: "opacity"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic }
            NumberAnimation { target: card; property: "slide"; from: -card.height / 4; to: 0; duration: 260; easing.type: Easing.OutCubic }
        }

        CardShadow {
            anchors.fill: parent
            z: -1
            blur: 28
            boxRadius: Theme.cardRadius
            offsetY: 10
            opacity: 0.55
        }
        // Clicks on the card stay on the card.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
        }

        Column {
            id: cardColumn
            width: parent.width
            spacing: 0

            Item {
                width: parent.width
                height: 180
                Rectangle {
                    anchors.fill: parent
                    radius: Theme.cardRadius
                    color: Theme.surface
                }
                NetImage {
                    anchors.fill: parent
                    address: overlay.upNext.nextImage
                    radius: Theme.cardRadius
                    fadeIn: 200
                }
                // Darker toward the bottom edge, where it meets the card's
                // ground (square there: the card goes on below).
                Rectangle {
                    anchors.fill: parent
                    radius: Theme.cardRadius
                    gradient: Gradient {
                        GradientStop { position: 0.4; color: "transparent" }
                        GradientStop { position: 1.0 - Theme.cardRadius / 180; color: Theme.alpha(Theme.chrome, 0.94) }
                    }
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: Theme.cardRadius
                    color: Theme.alpha(Theme.chrome, 0.94)
                }
                CloseDot {
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: Theme.spacingSm
                    onClicked: overlay.upNext.close()
                }
            }
            Column {
                x: Theme.spacingLg
                width: parent.width - 2 * Theme.spacingLg
                topPadding: Theme.spacingSm
                bottomPadding: Theme.spacingLg
                spacing: Theme.spacingXs
                Text {
                    anchors.left: parent.left
                    text: Tr.tr("player.upNextLabel")
                    textFormat: Text.PlainText
                    color: Theme.accent
                    font.pixelSize: Theme.fontCaption
                    font.weight: Font.Bold
                    font.letterSpacing: 1
                    font.capitalization: Font.AllUppercase
                }
                Text {
                    width: parent.width
                    text: overlay.upNext.seriesName
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.onVideoMuted
                    font.pixelSize: Theme.fontSmall
                }
                Text {
                    width: parent.width
                    text: overlay.upNext.nextHeading
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: Theme.onVideo
                    font.pixelSize: Theme.fontBody + 1
                    font.weight: Font.Bold
                }
                Item { width: 1; height: Theme.spacingSm }
                ActionButton {
                    width: parent.width
                    glyph: "\ue037"
                    text: Tr.tr("player.playNextEpisode")
                    onClicked: overlay.upNext.playNow()
                }
            }
        }
    }

    // --- full screen ----------------------------------------------------------------
    Item {
        id: layer
        anchors.fill: parent
        visible: overlay.full
        opacity: overlay.full ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 240; easing.type: Easing.OutCubic } }

        Rectangle {
            anchors.fill: parent
            color: Theme.video
        }
        NetImage {
            anchors.fill: parent
            visible: overlay.upNext.background !== ""
            address: overlay.upNext.background
            decodeWidth: 640
            blur: 40
            fadeIn: 300
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: Theme.alpha(Theme.video, 0.55) }
                GradientStop { position: 0.5; color: Theme.alpha(Theme.video, 0.72) }
                GradientStop { position: 1.0; color: Theme.alpha(Theme.video, 0.88) }
            }
        }
        // The layer takes the pointer: nothing below it reacts.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
        }

        Flickable {
            id: scroller
            anchors.fill: parent
            contentWidth: width
            contentHeight: Math.max(height, content.implicitHeight + 2 * Theme.pageMargin)
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: content
                width: Math.min(1380, scroller.width - 2 * Theme.pageMargin)
                x: (scroller.width - width) / 2
                y: Math.max(Theme.pageMargin, (scroller.contentHeight - implicitHeight) / 2)
                spacing: Theme.pageMargin

                // The next episode and its countdown.
                RowLayout {
                    visible: overlay.upNext.hasNextEpisode
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(760, content.width)
                    spacing: Theme.spacingXl
                    Item {
                        Layout.preferredWidth: 320
                        Layout.preferredHeight: 180
                        Layout.alignment: Qt.AlignTop
                        CardShadow {
                            anchors.fill: parent
                            blur: 28
                            boxRadius: Theme.cardRadius
                            offsetY: 10
                            opacity: 0.5
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: Theme.cardRadius
                            color: Theme.surface
                        }
                        NetImage {
                            anchors.fill: parent
                            address: overlay.upNext.nextImage
                            radius: Theme.cardRadius
                            fadeIn: 200
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: Theme.spacingSm
                        Text {
                            text: Tr.tr("player.upNextLabel")
                            textFormat: Text.PlainText
                            color: Theme.accent
                            font.pixelSize: Theme.fontSmall
                            font.weight: Font.Bold
                            font.letterSpacing: 1
                            font.capitalization: Font.AllUppercase
                        }
                        Text {
                            Layout.fillWidth: true
                            text: overlay.upNext.seriesName
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.onVideoMuted
                            font.pixelSize: Theme.fontBody
                        }
                        Text {
                            Layout.fillWidth: true
                            text: overlay.upNext.nextHeading
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: Theme.onVideo
                            font.pixelSize: 26
                            font.weight: Font.Bold
                        }
                        Text {
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: overlay.upNext.nextPlot
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            color: Theme.onVideoMuted
                            font.pixelSize: Theme.fontSmall + 1
                            lineHeight: 1.25
                        }
                        ActionButton {
                            Layout.topMargin: Theme.spacingSm
                            glyph: "\ue037"
                            text: Tr.tr("player.playNowCountdown", { seconds: overlay.upNext.secondsLeft })
                            onClicked: overlay.upNext.playNow()
                        }
                    }
                }

                // Nothing follows: replay or close.
                Column {
                    visible: !overlay.upNext.hasNextEpisode
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(760, content.width)
                    spacing: Theme.spacingMd
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 72
                        height: 72
                        radius: 36
                        color: Theme.alpha(Theme.accent, 0.18)
                        border.width: 2
                        border.color: Theme.accent
                        Text {
                            anchors.centerIn: parent
                            text: "\ue876"
                            textFormat: Text.PlainText
                            font.family: Theme.iconFamily
                            font.pixelSize: 40
                            color: Theme.accent
                        }
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: Tr.tr("player.upNextTitle")
                        textFormat: Text.PlainText
                        color: Theme.onVideo
                        font.pixelSize: 28
                        font.weight: Font.Bold
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: Tr.tr("player.upNextMsg")
                        textFormat: Text.PlainText
                        color: Theme.onVideoMuted
                        font.pixelSize: Theme.fontBody
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: Theme.spacingMd
                        topPadding: Theme.spacingSm
                        ActionButton {
                            glyph: "\ue042"
                            text: Tr.tr("player.replay")
                            onClicked: overlay.upNext.replay()
                        }
                        ActionButton {
                            glyph: "\ue5cd"
                            text: Tr.tr("common.close")
                            quiet: true
                            onClicked: overlay.upNext.close()
                        }
                    }
                }

                // Related titles: at most eight cards.
                Column {
                    visible: overlay.upNext.related.count > 0
                    width: parent.width
                    spacing: Theme.spacingLg
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: Tr.tr("player.upNextHeading")
                        textFormat: Text.PlainText
                        color: Theme.onVideo
                        font.pixelSize: Theme.fontHeading
                        font.weight: Font.Bold
                    }
                    Flow {
                        id: grid
                        readonly property int cardWidth: 320
                        readonly property int perLine: Math.max(1, Math.floor((content.width + spacing) / (cardWidth + spacing)))
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: perLine * cardWidth + (perLine - 1) * spacing
                        spacing: Theme.spacingLg
                        Repeater {
                            model: overlay.upNext.related
                            delegate: RelatedCard {
                                onTapped: (row) => overlay.upNext.openRelated(row)
                            }
                        }
                    }
                }
            }
        }

        PlayerIconButton {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: Theme.spacingXl
            glyph: "\ue5cd"
            glyphSize: 28
            tip: Tr.tr("common.close")
            onClicked: overlay.upNext.close()
        }
    }

    // A related title: its picture, title and text; grows a little under the
    // pointer and shows a play veil.
    component RelatedCard: Item {
        id: related
        required property int index
        required property string image
        required property string title
        required property string text
        signal tapped(int row)

        width: 320
        height: relatedColumn.implicitHeight
        scale: relatedHover.hovered ? 1.04 : 1
        z: relatedHover.hovered ? 1 : 0
        Behavior on scale { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

        Column {
            id: relatedColumn
            width: parent.width
            spacing: Theme.spacingSm
            Item {
                width: parent.width
                height: 180
                CardShadow {
                    anchors.fill: parent
                    blur: 24
                    boxRadius: Theme.cardRadius
                    offsetY: relatedHover.hovered ? 14 : 6
                    opacity: relatedHover.hovered ? 0.7 : 0.35
                    Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
                    Behavior on offsetY { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: Theme.cardRadius
                    color: Theme.surface
                }
                NetImage {
                    anchors.fill: parent
                    address: related.image
                    radius: Theme.cardRadius
                    fadeIn: 200
                }
                Rectangle {
                    anchors.fill: parent
                    radius: Theme.cardRadius
                    color: Theme.alpha(Theme.video, 0.45)
                    opacity: relatedHover.hovered ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
                    Text {
                        anchors.centerIn: parent
                        text: "\ue1c4"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 56
                        color: Theme.onVideo
                    }
                }
            }
            Text {
                width: parent.width
                text: related.title
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.onVideo
                font.pixelSize: Theme.fontBody
                font.weight: Font.Bold
            }
            Text {
                width: parent.width
                visible: related.text !== ""
                text: related.text
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                color: Theme.onVideoMuted
                font.pixelSize: Theme.fontSmall
                lineHeight: 1.2
            }
        }
        HoverHandler {
            id: relatedHover
            cursorShape: Qt.PointingHandCursor
        }
        TapHandler {
            onTapped: related.tapped(related.index)
        }
    }

    // A button with a symbol: the accent (raised), or quiet (text only).
    component ActionButton: Rectangle {
        id: action
        property string glyph
        property string text
        property bool quiet: false
        signal clicked()

        implicitWidth: actionRow.implicitWidth + 2 * Theme.spacingLg + Theme.spacingXs
        implicitHeight: 44
        width: implicitWidth
        height: implicitHeight
        radius: Theme.buttonRadius
        color: action.quiet ? (actionArea.containsMouse ? Theme.frosted : "transparent")
                            : (actionArea.pressed ? Qt.darker(Theme.accent, 1.15)
                                                  : actionArea.containsMouse ? Qt.lighter(Theme.accent, 1.08) : Theme.accent)
        Row {
            id: actionRow
            anchors.centerIn: parent
            spacing: Theme.spacingSm
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: action.glyph
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: action.quiet ? Theme.onVideo : Theme.onAccent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: action.text
                textFormat: Text.PlainText
                color: action.quiet ? Theme.onVideo : Theme.onAccent
                font.pixelSize: Theme.fontBody
                font.weight: Font.DemiBold
            }
        }
        MouseArea {
            id: actionArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: action.clicked()
        }
    }

    // The small round close button on the card's picture.
    component CloseDot: Rectangle {
        id: dot
        signal clicked()
        width: 30
        height: 30
        radius: 15
        color: dotArea.containsMouse ? Theme.alpha(Theme.video, 0.8) : Theme.alpha(Theme.video, 0.55)
        Text {
            anchors.centerIn: parent
            text: "\ue5cd"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 18
            color: Theme.onVideo
        }
        MouseArea {
            id: dotArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: dot.clicked()
        }
        ToolTip.visible: dotArea.containsMouse
        ToolTip.delay: 600
        ToolTip.text: Tr.tr("common.close")
    }
}
