import QtQuick
import Morvet

// Over the whole screen while a download runs: the item's backdrop, blurred
// and darkened, and in the middle the poster beside the title, the wait
// message, the progress bar, the byte count, the speed and the time left,
// and the button that cancels. Takes the pointer, so nothing below reacts.
Item {
    id: overlay
    required property PlayerDownloads downloads

    visible: overlay.downloads.downloading

    Rectangle {
        anchors.fill: parent
        color: Theme.video
    }
    NetImage {
        anchors.fill: parent
        address: overlay.downloads.backdropUrl
        decodeWidth: 640
        blur: 28
        fadeIn: 300
    }
    Rectangle {
        anchors.fill: parent
        color: Theme.alpha(Theme.video, 0.45)
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        cursorShape: Qt.ArrowCursor
    }

    Row {
        id: content
        anchors.centerIn: parent
        width: Math.min(760, overlay.width - 2 * Theme.pageMargin)
        spacing: Theme.spacingXl + Theme.spacingSm

        // The poster, 2:3; a neutral box while it loads, with a film symbol
        // when it fails.
        Rectangle {
            id: poster
            visible: overlay.downloads.posterUrl !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 200
            height: 300
            radius: Theme.cardRadius
            color: Theme.surfaceHigh
            border.width: 1
            border.color: Theme.hairline
            Text {
                anchors.centerIn: parent
                visible: posterImage.status === Image.Error
                text: "\ue02c"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 48
                color: Theme.onVideoMuted
            }
            NetImage {
                id: posterImage
                anchors.fill: parent
                address: overlay.downloads.posterUrl
                radius: Theme.cardRadius
                fadeIn: 200
            }
        }

        // The texts, the bar and the button.
        Column {
            id: infoColumn
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - (poster.visible ? poster.width + content.spacing : 0)
            spacing: Theme.spacingMd

            Text {
                width: parent.width
                text: overlay.downloads.title
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.onVideoMuted
                font.pixelSize: Theme.fontSubtitle
                font.weight: Font.DemiBold
            }
            Text {
                width: parent.width
                text: Tr.tr("player.downloadWaitMessage")
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                color: Theme.onVideo
                font.pixelSize: 28
                font.weight: Font.Bold
            }

            // The bar: filled to the fraction, or a moving piece while the
            // size is unknown.
            Rectangle {
                id: track
                width: parent.width
                height: 6
                radius: 3
                color: Theme.seekTrack
                clip: true
                Rectangle {
                    visible: overlay.downloads.hasFraction
                    width: track.width * overlay.downloads.fraction
                    height: track.height
                    radius: track.radius
                    color: Theme.accent
                    Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
                }
                Rectangle {
                    id: runner
                    visible: !overlay.downloads.hasFraction
                    width: track.width * 0.3
                    height: track.height
                    radius: track.radius
                    color: Theme.accent
                    NumberAnimation on x {
                        running: overlay.downloads.downloading && !overlay.downloads.hasFraction
                        from: -runner.width
                        to: track.width
                        duration: 1400
                        loops: Animation.Infinite
                        easing.type: Easing.InOutQuad
                    }
                }
            }

            Text {
                width: parent.width
                text: overlay.downloads.bytesText
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.onVideo
                font.pixelSize: Theme.fontBody
            }

            Row {
                anchors.left: parent.left
                visible: overlay.downloads.speedText !== "" || overlay.downloads.timeLeftText !== ""
                spacing: Theme.spacingSm
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: overlay.downloads.speedText !== ""
                    text: "\ue3e7"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 18
                    color: Theme.accent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: overlay.downloads.speedText !== ""
                    text: overlay.downloads.speedText
                    textFormat: Text.PlainText
                    color: Theme.onVideoMuted
                    font.pixelSize: Theme.fontSmall
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: overlay.downloads.speedText !== "" && overlay.downloads.timeLeftText !== ""
                    width: 1
                    height: 14
                    color: Theme.alpha(Theme.onVideo, 0.3)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: overlay.downloads.timeLeftText !== ""
                    text: "\ue8b5"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 18
                    color: Theme.accent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: overlay.downloads.timeLeftText !== ""
                    text: Tr.tr("common.timeLeft", { value: overlay.downloads.timeLeftText })
                    textFormat: Text.PlainText
                    color: Theme.onVideoMuted
                    font.pixelSize: Theme.fontSmall
                }
            }

            Item { width: 1; height: Theme.spacingXs }

            // The outlined stop button.
            Rectangle {
                width: cancelRow.implicitWidth + 2 * Theme.spacingLg
                height: 44
                radius: Theme.buttonRadius
                color: cancelArea.pressed ? Theme.alpha(Theme.onVideo, 0.16)
                     : cancelArea.containsMouse ? Theme.alpha(Theme.onVideo, 0.08) : "transparent"
                border.width: 1
                border.color: Theme.alpha(Theme.onVideo, cancelArea.containsMouse ? 0.7 : 0.45)
                Row {
                    id: cancelRow
                    anchors.centerIn: parent
                    spacing: Theme.spacingSm
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\ue047"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 20
                        color: Theme.onVideo
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tr.tr("player.cancelDownload")
                        textFormat: Text.PlainText
                        color: Theme.onVideo
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.DemiBold
                    }
                }
                MouseArea {
                    id: cancelArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: overlay.downloads.toggle()
                }
            }
        }
    }
}
