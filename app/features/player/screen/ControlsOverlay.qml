import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// The controls over the video: shading, the title row with back and the
// favourite heart (and a live channel's programme line), the transport
// buttons in the middle (a spinner while buffering), the seek bar and the
// bottom row. A control that is drawn takes its click, also while the
// controls fade out (a click on the gear then opens the settings, it does not
// reach the picture and pause); faded out, the overlay is gone from the scene.
Item {
    id: overlay
    required property PlayerViewModel vm
    property Item backdrop

    readonly property bool shown: overlay.vm.controlsShown
    // How much of the bottom the seek bar and the bottom row take.
    readonly property real bottomBlockHeight: bottomBlock.height + bottomBlock.anchors.bottomMargin

    opacity: shown ? 1 : 0
    // Faded out, it leaves the scene: what changes in it while hidden (the
    // buffering spinner of a seek) then costs the window no new frame.
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

    // 1. Shading: dark at the top, clear in the upper middle, darker at the
    // bottom; over the whole picture, also right of the controls when they
    // keep clear of a side panel.
    Rectangle {
        // Placed, not anchored: it reaches the right edge in either reading
        // direction.
        x: 0
        height: parent.height
        width: overlay.parent ? overlay.parent.width - overlay.x : overlay.width
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.videoShadeTop }
            GradientStop { position: 0.45; color: "transparent" }
            GradientStop { position: 1.0; color: Theme.videoShadeBottom }
        }
    }

    // 2. Title row.
    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Theme.spacingXl
        spacing: Theme.spacingMd

        PlayerIconButton {
            glyph: Tr.arrow("\ue5c4")
            glyphSize: 28
            onClicked: overlay.vm.back()
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "playerTitle"
                Layout.fillWidth: true
                text: overlay.vm.title
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.onVideo
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            Text {
                Layout.fillWidth: true
                visible: overlay.vm.isLive && text !== ""
                text: overlay.vm.programme ? overlay.vm.programme.text : ""
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.onVideoMuted
                font.pixelSize: 13
            }
        }
        PlayerIconButton {
            glyph: overlay.vm.isFavourite ? "\ue87d" : "\ue87e"
            tint: overlay.vm.isFavourite ? Theme.favourite : Theme.onVideo
            tip: overlay.vm.isFavourite ? Tr.tr("common.inFav") : Tr.tr("common.addToFav")
            onClicked: overlay.vm.toggleFavourite()
        }
    }

    // 3. Middle: the transport buttons, or a spinner while buffering.
    BusyIndicator {
        anchors.centerIn: parent
        visible: overlay.vm.buffering
        running: visible
        palette.dark: Theme.accent
        width: 64
        height: 64
    }
    // The transport keeps the direction of time in every language: back at
    // the left, forward at the right, as on the seek bar.
    Row {
        anchors.centerIn: parent
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        visible: !overlay.vm.buffering
        spacing: 40
        FrostedCircleButton {
            anchors.verticalCenter: parent.verticalCenter
            glyph: "\ue059"
            tip: Tr.tr("player.back10Tip")
            diameter: 60
            onClicked: overlay.vm.seekBack10()
        }
        FrostedCircleButton {
            anchors.verticalCenter: parent.verticalCenter
            glyph: overlay.vm.playing ? "\ue034" : "\ue037"
            diameter: 84
            onClicked: overlay.vm.togglePlayPause()
        }
        FrostedCircleButton {
            anchors.verticalCenter: parent.verticalCenter
            glyph: "\ue056"
            tip: Tr.tr("player.forward10Tip")
            diameter: 60
            onClicked: overlay.vm.seekForward10()
        }
    }

    // 4. Bottom block: the seek bar and the bottom row, laid out from the
    // left in every language as the seek bar's time runs.
    ColumnLayout {
        id: bottomBlock
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: Theme.spacingXl
        anchors.rightMargin: Theme.spacingXl
        anchors.bottomMargin: Theme.spacingLg
        spacing: Theme.spacingXs

        ProgressBarWithPreview {
            Layout.fillWidth: true
            model: overlay.vm.seekBar
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingXs

            PlayerIconButton {
                glyph: overlay.vm.playing ? "\ue034" : "\ue037"
                tip: overlay.vm.playing ? Tr.tr("player.pause") : Tr.tr("player.play")
                onClicked: overlay.vm.togglePlayPause()
            }
            PlayerIconButton {
                visible: overlay.vm.hasQueue
                enabled: overlay.vm.hasPreviousEpisode
                glyph: "\ue045"
                tip: Tr.tr("player.prevEp")
                onClicked: overlay.vm.playPreviousEpisode()
            }
            PlayerIconButton {
                glyph: "\ue059"
                tip: Tr.tr("player.back10")
                onClicked: overlay.vm.seekBack10()
            }
            PlayerIconButton {
                glyph: "\ue056"
                tip: Tr.tr("player.forward10")
                onClicked: overlay.vm.seekForward10()
            }
            PlayerIconButton {
                visible: overlay.vm.hasQueue
                enabled: overlay.vm.hasNextEpisode
                glyph: "\ue044"
                tip: Tr.tr("player.nextEp")
                onClicked: overlay.vm.playNextEpisode()
            }
            PlayerIconButton {
                visible: overlay.vm.hasQueue
                glyph: "\ue05f"
                tip: Tr.tr("player.episodes")
                onClicked: overlay.vm.showEpisodePicker()
            }

            // The volume: a mute button and a slider.
            PlayerIconButton {
                glyph: overlay.vm.volume === 0 ? "\ue04f" : "\ue050"
                tip: overlay.vm.volume === 0 ? Tr.tr("player.unmute") : Tr.tr("player.mute")
                onClicked: overlay.vm.toggleMute()
            }
            Slider {
                id: volume
                // The arrows stay the screen's seek keys: the slider never
                // takes the key focus.
                focusPolicy: Qt.NoFocus
                Layout.preferredWidth: 110
                from: 0
                to: 100
                value: overlay.vm.volume
                onMoved: overlay.vm.setVolume(volume.value)
                background: Rectangle {
                    x: volume.leftPadding
                    y: volume.topPadding + volume.availableHeight / 2 - height / 2
                    width: volume.availableWidth
                    height: 4
                    radius: 2
                    color: Theme.seekTrack
                    // The filled part starts where the slider starts: at
                    // the right when the window is mirrored.
                    Rectangle {
                        x: volume.mirrored ? parent.width - width : 0
                        width: volume.position * parent.width
                        height: parent.height
                        radius: 2
                        color: Theme.accent
                    }
                }
                handle: Rectangle {
                    x: volume.leftPadding + volume.visualPosition * (volume.availableWidth - width)
                    y: volume.topPadding + volume.availableHeight / 2 - height / 2
                    width: 12
                    height: 12
                    radius: 6
                    color: Theme.onVideo
                }
            }

            Item { Layout.fillWidth: true }

            // Movies and episodes only: download (a ring while it runs) and screenshot.
            DownloadButton {
                visible: !overlay.vm.isLive
                downloads: overlay.vm.downloads
            }
            PlayerIconButton {
                visible: !overlay.vm.isLive
                glyph: "\ue412"
                tip: Tr.tr("player.screenshot")
                onClicked: overlay.vm.captures.capture()
            }

            PlayerIconButton {
                glyph: overlay.vm.infoOpen ? "\ue88e" : "\ue88f"
                tint: overlay.vm.infoOpen ? Theme.accent : Theme.onVideo
                tip: Tr.tr("player.info")
                onClicked: overlay.vm.toggleInfo()
            }
            PlayerIconButton {
                glyph: "\ue8b8"
                tint: overlay.vm.settingsOpen ? Theme.accent : Theme.onVideo
                tip: Tr.tr("player.settings")
                onClicked: overlay.vm.toggleSettings()
            }
            PlayerIconButton {
                glyph: overlay.vm.fullscreen ? "\ue5d1" : "\ue5d0"
                tip: overlay.vm.fullscreen ? Tr.tr("player.exitFullscreen") : Tr.tr("player.fullscreen")
                onClicked: overlay.vm.toggleFullscreen()
            }
        }
    }
}
