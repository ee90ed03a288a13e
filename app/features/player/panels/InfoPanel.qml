pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Morvet

// The information panel at the right edge of the player: a frosted column
// over the video with a header and either a live channel's guide (the
// programme on air and the rest of the day) or a movie's or series' details
// with their genre, cast and director chips. InfoPanelModel decides what it
// shows; the screen slides it in and out.
Item {
    id: panel
    required property InfoPanelModel info
    property Item backdrop
    signal closeRequested()

    width: 380

    // Clicks and wheel turns on the panel stay on the panel.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => { wheel.accepted = true }
    }

    FrostedBackdrop {
        anchors.fill: parent
        source: panel.backdrop
        tint: Theme.panelGround
        softness: 40
    }
    Rectangle {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Theme.hairline
    }

    RowLayout {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: Theme.spacingLg + Theme.spacingXs
        anchors.rightMargin: Theme.spacingSm
        height: 60
        spacing: Theme.spacingSm
        Text {
            Layout.fillWidth: true
            text: Tr.tr("player.infoPanelTitle")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.onVideo
            font.pixelSize: Theme.fontSubtitle
            font.weight: Font.Bold
        }
        PlayerIconButton {
            glyph: "\ue5cd"
            glyphSize: 22
            tip: Tr.tr("common.close")
            onClicked: panel.closeRequested()
        }
    }
    Rectangle {
        id: rule
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Theme.hairline
    }

    Item {
        id: body
        anchors.top: rule.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true

        readonly property int margin: Theme.spacingLg + Theme.spacingXs

        // --- a movie, a series or an episode -------------------------------
        Spinner {
            anchors.centerIn: parent
            visible: !panel.info.live && panel.info.state === InfoPanelModel.Loading
            size: 36
        }
        Text {
            anchors.centerIn: parent
            width: parent.width - 2 * body.margin
            visible: !panel.info.live && panel.info.state === InfoPanelModel.Failed
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Tr.tr("common.error") + ": " + panel.info.errorText
            textFormat: Text.PlainText
            color: Theme.onVideoMuted
            font.pixelSize: Theme.fontSmall
        }

        Flickable {
            id: vod
            anchors.fill: parent
            visible: !panel.info.live && panel.info.state >= InfoPanelModel.Basic
            contentWidth: width
            contentHeight: vodColumn.implicitHeight + 2 * body.margin
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: vodColumn
                x: body.margin
                y: body.margin
                width: vod.width - 2 * body.margin
                spacing: Theme.spacingMd

                // The backdrop, 16:9; an empty surface while it loads or
                // when it fails.
                Rectangle {
                    width: parent.width
                    height: Math.round(width * 9 / 16)
                    visible: panel.info.state === InfoPanelModel.Full && panel.info.backdrop !== ""
                    radius: Theme.cardRadius
                    color: Theme.surface
                    clip: true
                    NetImage {
                        anchors.fill: parent
                        address: panel.info.backdrop
                        radius: Theme.cardRadius
                        fadeIn: 200
                    }
                }

                Flow {
                    width: parent.width
                    spacing: Theme.spacingSm
                    Text {
                        width: Math.min(implicitWidth, vodColumn.width)
                        text: panel.info.title
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.onVideo
                        font.pixelSize: 22
                        font.weight: Font.Bold
                    }
                    Text {
                        height: 29
                        visible: panel.info.state === InfoPanelModel.Full && panel.info.yearText !== ""
                        verticalAlignment: Text.AlignBottom
                        bottomPadding: 2
                        text: "(" + panel.info.yearText + ")"
                        textFormat: Text.PlainText
                        color: Theme.onVideoMuted
                        font.pixelSize: Theme.fontBody
                    }
                }

                Text {
                    width: parent.width
                    visible: text !== ""
                    text: panel.info.originalTitle
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.onVideoMuted
                    font.pixelSize: Theme.fontSmall
                    font.italic: true
                }

                // Rating, running time and country, "·" between them.
                Flow {
                    width: parent.width
                    spacing: Theme.spacingSm
                    visible: panel.info.ratingText !== "" || panel.info.runtimeText !== "" || panel.info.country !== ""
                    Row {
                        visible: panel.info.ratingText !== ""
                        spacing: Theme.spacingXs
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "\ue838"
                            textFormat: Text.PlainText
                            font.family: Theme.iconFamily
                            font.pixelSize: 16
                            color: Theme.amber
                        }
                        MetaText {
                            text: panel.info.ratingText
                            bold: true
                        }
                    }
                    MetaText {
                        visible: panel.info.runtimeSeparated
                        text: "·"
                    }
                    MetaText {
                        visible: panel.info.runtimeText !== ""
                        text: panel.info.runtimeText
                    }
                    MetaText {
                        visible: panel.info.countrySeparated
                        text: "·"
                    }
                    MetaText {
                        visible: panel.info.country !== ""
                        width: Math.min(implicitWidth, vodColumn.width)
                        elide: Text.ElideRight
                        text: panel.info.country
                    }
                }

                Text {
                    width: parent.width
                    visible: text !== ""
                    text: panel.info.category
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.onVideoMuted
                    font.pixelSize: Theme.fontCaption
                }

                // The episode playing.
                Rectangle {
                    width: parent.width
                    visible: panel.info.episodeHeading !== ""
                    height: episodeColumn.implicitHeight + 2 * Theme.spacingMd
                    radius: Theme.cardRadius
                    color: Theme.alpha(Theme.chrome, 0.55)
                    border.width: 1
                    border.color: Theme.hairline
                    Column {
                        id: episodeColumn
                        x: Theme.spacingMd
                        y: Theme.spacingMd
                        width: parent.width - 2 * Theme.spacingMd
                        spacing: Theme.spacingXs
                        Text {
                            width: parent.width
                            text: panel.info.episodeHeading
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.onVideo
                            font.pixelSize: Theme.fontSmall
                            font.weight: Font.Bold
                        }
                        Text {
                            width: parent.width
                            visible: text !== ""
                            text: panel.info.episodePlot
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 6
                            elide: Text.ElideRight
                            color: Theme.onVideoMuted
                            font.pixelSize: Theme.fontSmall
                            lineHeight: 1.25
                        }
                    }
                }

                Text {
                    width: parent.width
                    visible: text !== ""
                    text: panel.info.plot
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.onVideo
                    opacity: 0.9
                    font.pixelSize: Theme.fontSmall + 1
                    lineHeight: 1.3
                }

                TagSection {
                    caption: Tr.tr("detail.genres")
                    tags: panel.info.genres
                }
                TagSection {
                    caption: Tr.tr("detail.cast")
                    tags: panel.info.cast
                }
                TagSection {
                    caption: Tr.tr("detail.director")
                    tags: panel.info.directors
                }
            }
        }

        // --- a live channel ------------------------------------------------
        Flickable {
            id: liveView
            anchors.fill: parent
            visible: panel.info.live
            contentWidth: width
            contentHeight: liveColumn.implicitHeight + 2 * body.margin
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: liveColumn
                x: body.margin
                y: body.margin
                width: liveView.width - 2 * body.margin
                spacing: Theme.spacingLg

                RowLayout {
                    width: parent.width
                    spacing: Theme.spacingMd
                    Rectangle {
                        visible: panel.info.channelLogo !== ""
                        Layout.preferredWidth: 56
                        Layout.preferredHeight: 56
                        radius: Theme.buttonRadius
                        color: Theme.frosted
                        Image {
                            anchors.fill: parent
                            anchors.margins: 6
                            source: panel.info.channelLogo !== "" ? ImageCache.source(panel.info.channelLogo) : ""
                            sourceSize.width: 96
                            sourceSize.height: 96
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                            smooth: true
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: panel.info.channelName
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        color: Theme.onVideo
                        font.pixelSize: Theme.fontHeading
                        font.weight: Font.Bold
                    }
                }

                Spinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !panel.info.hasNow && panel.info.guideLoading
                    size: 32
                }

                // No guide data for the channel.
                Rectangle {
                    width: parent.width
                    visible: !panel.info.hasNow && !panel.info.guideLoading
                    height: hint.implicitHeight + 2 * Theme.spacingLg
                    radius: Theme.cardRadius
                    color: Theme.alpha(Theme.chrome, 0.55)
                    border.width: 1
                    border.color: Theme.hairline
                    RowLayout {
                        id: hint
                        x: Theme.spacingLg
                        y: Theme.spacingLg
                        width: parent.width - 2 * Theme.spacingLg
                        spacing: Theme.spacingMd
                        Text {
                            Layout.alignment: Qt.AlignTop
                            text: "\ue88e"
                            textFormat: Text.PlainText
                            font.family: Theme.iconFamily
                            font.pixelSize: 20
                            color: Theme.onVideoMuted
                        }
                        Text {
                            Layout.fillWidth: true
                            text: Tr.tr("player.infoNoGuide")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.onVideoMuted
                            font.pixelSize: Theme.fontSmall
                            lineHeight: 1.25
                        }
                    }
                }

                // The programme on air.
                Rectangle {
                    width: parent.width
                    visible: panel.info.hasNow
                    height: nowColumn.implicitHeight + 2 * Theme.spacingLg
                    radius: Theme.cardRadius
                    color: Theme.alpha(Theme.chrome, 0.55)
                    border.width: 1
                    border.color: Theme.hairline
                    Column {
                        id: nowColumn
                        x: Theme.spacingLg
                        y: Theme.spacingLg
                        width: parent.width - 2 * Theme.spacingLg
                        spacing: Theme.spacingSm
                        RowLayout {
                            width: parent.width
                            Rectangle {
                                Layout.preferredWidth: badge.implicitWidth + 2 * Theme.spacingSm
                                Layout.preferredHeight: 22
                                radius: 4
                                color: Theme.accent
                                Text {
                                    id: badge
                                    anchors.centerIn: parent
                                    text: Tr.tr("player.infoNowBadge")
                                    textFormat: Text.PlainText
                                    color: Theme.onAccent
                                    font.pixelSize: 11
                                    font.weight: Font.Bold
                                    font.letterSpacing: 0.8
                                }
                            }
                            Item { Layout.fillWidth: true }
                            Text {
                                text: panel.info.nowTimes
                                textFormat: Text.PlainText
                                color: Theme.onVideoMuted
                                font.pixelSize: Theme.fontSmall
                            }
                        }
                        Text {
                            width: parent.width
                            text: panel.info.nowTitle
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.onVideo
                            font.pixelSize: Theme.fontSubtitle
                            font.weight: Font.Bold
                        }
                        Rectangle {
                            width: parent.width
                            height: 4
                            radius: 2
                            color: Theme.seekTrack
                            Rectangle {
                                width: parent.width * panel.info.nowProgress
                                height: parent.height
                                radius: 2
                                color: Theme.accent
                            }
                        }
                        Text {
                            width: parent.width
                            text: panel.info.nowLeftKey !== "" ? Tr.tr(panel.info.nowLeftKey, { m: panel.info.nowLeftMinutes }) : ""
                            textFormat: Text.PlainText
                            color: Theme.accent
                            font.pixelSize: Theme.fontCaption
                            font.weight: Font.DemiBold
                        }
                        Text {
                            width: parent.width
                            visible: text !== ""
                            text: panel.info.nowDescription
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 6
                            elide: Text.ElideRight
                            color: Theme.onVideoMuted
                            font.pixelSize: Theme.fontSmall
                            lineHeight: 1.25
                        }
                    }
                }

                // The rest of the day.
                Column {
                    width: parent.width
                    visible: panel.info.showUpcoming
                    spacing: Theme.spacingSm
                    Text {
                        anchors.left: parent.left
                        text: Tr.tr("player.infoUpcoming")
                        textFormat: Text.PlainText
                        color: Theme.onVideoMuted
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.Bold
                        font.letterSpacing: 1.2
                    }
                    Repeater {
                        model: panel.info.upcoming
                        delegate: Item {
                            id: row
                            required property string start
                            required property string title
                            required property string description
                            width: liveColumn.width
                            height: rowColumn.implicitHeight + Theme.spacingSm
                            Text {
                                id: startText
                                width: 52
                                text: row.start
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                                color: Theme.onVideoMuted
                                font.pixelSize: Theme.fontSmall
                                font.weight: Font.DemiBold
                            }
                            Column {
                                id: rowColumn
                                anchors.left: startText.right
                                anchors.right: parent.right
                                spacing: 2
                                Text {
                                    width: parent.width
                                    text: row.title
                                    horizontalAlignment: Text.AlignLeft
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    color: Theme.onVideo
                                    font.pixelSize: Theme.fontSmall
                                }
                                Text {
                                    width: parent.width
                                    visible: row.description !== ""
                                    text: row.description
                                    horizontalAlignment: Text.AlignLeft
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    color: Theme.onVideoMuted
                                    font.pixelSize: Theme.fontCaption
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // One text of the meta row: white and heavier when bold, grey otherwise.
    component MetaText: Text {
        property bool bold: false
        textFormat: Text.PlainText
        color: bold ? Theme.onVideo : Theme.onVideoMuted
        font.pixelSize: Theme.fontSmall + 1
        font.weight: bold ? Font.Bold : Font.Normal
    }

    // A titled group of chips; a chip opens its person or tag page.
    component TagSection: Column {
        id: section
        required property string caption
        required property DetailTagModel tags
        width: parent ? parent.width : 0
        visible: section.tags.count > 0
        spacing: Theme.spacingSm
        topPadding: Theme.spacingXs

        Text {
            width: section.width
            text: section.caption
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.onVideoMuted
            font.pixelSize: 11
            font.weight: Font.Bold
            font.letterSpacing: 1.2
            font.capitalization: Font.AllUppercase
        }
        Flow {
            width: section.width
            spacing: Theme.spacingSm
            Repeater {
                model: section.tags
                delegate: Rectangle {
                    id: chip
                    required property int index
                    required property string shown
                    width: Math.min(label.implicitWidth + 2 * Theme.spacingMd, section.width)
                    height: 30
                    radius: 15
                    color: hover.hovered ? Theme.accent : Theme.alpha(Theme.chrome, 0.55)
                    border.width: hover.hovered ? 0 : 1
                    border.color: Theme.hairline
                    Behavior on color { ColorAnimation { duration: 160 } }
                    Text {
                        id: label
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, chip.width - 2 * Theme.spacingMd)
                        text: chip.shown
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: hover.hovered ? Theme.onAccent : Theme.onVideo
                        font.pixelSize: Theme.fontSmall
                        font.weight: Font.DemiBold
                    }
                    HoverHandler {
                        id: hover
                        cursorShape: Qt.PointingHandCursor
                    }
                    TapHandler {
                        onTapped: section.tags.open(chip.index)
                    }
                }
            }
        }
    }
}
