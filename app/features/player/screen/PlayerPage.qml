import QtQuick
import QtQuick.Window
import Morvet

// The full-window player screen, from bottom to top: the video (scaled by the
// zoom, clipped to the window), the subtitles, the controls, the next-episode
// pill, the information panel, the settings panel, the status layer, the
// up-next overlay, the centred notice, the notices at the top right, while a
// download runs the downloading overlay and, when open, the episode picker.
// PlayerViewModel does the work; this file lays out and animates.
FocusScope {
    id: screen
    required property var args
    property Router router

    readonly property PlayerViewModel vm: model

    focus: true
    Keys.onPressed: (event) => { event.accepted = model.handleKey(event.key, event.modifiers, event.isAutoRepeat) }

    PlayerViewModel {
        id: model
        args: screen.args
        router: screen.router
        window: screen.Window.window
        viewSize: Qt.size(screen.width, screen.height)
        upNextOverlay: true
    }

    Component.onCompleted: {
        model.start()
        screen.forceActiveFocus()
    }

    Connections {
        target: model
        function onFocusRequested() { screen.forceActiveFocus() }
    }
    // Back from a page opened over the player (a chip's person page).
    onVisibleChanged: if (visible) screen.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: Theme.video
    }

    // 1. The video, scaled around its centre by the zoom.
    Item {
        id: videoLayer
        anchors.fill: parent
        clip: true
        MpvVideoItem {
            anchors.fill: parent
            controller: model.videoController
            scale: model.zoomScale
            transformOrigin: Item.Center
        }
    }

    // Clicks and the pointer on the picture (where no control is).
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        cursorShape: model.cursorShown ? Qt.ArrowCursor : Qt.BlankCursor
        onClicked: model.clickPicture()
        onDoubleClicked: model.doubleClickPicture()
    }
    HoverHandler {
        onPointChanged: model.pointerAt(point.position)
    }

    // 2. Subtitles, drawn by the screen in the live style; above the seek
    //    bar and the bottom row while the controls show, so neither covers them.
    SubtitleLayer {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 28 + controls.anchors.leftMargin
        anchors.rightMargin: 28 + controls.anchors.rightMargin
        anchors.bottomMargin: 36 + (controls.shown ? controls.bottomBlockHeight : 0)
        lines: model.subtitleLines
        Behavior on anchors.bottomMargin { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    }

    // 3. The controls.
    // While a side panel is in, the controls take the picture left of it, so
    // the panel covers none of them at any width.
    ControlsOverlay {
        id: controls
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        // The room the side panels take at the right edge. They stand there
        // in either reading direction, and a mirrored window swaps the
        // anchors' margins.
        readonly property real panelRoom: Math.max(infoPanel.width * infoPanel.slide,
                                                   (settingsPanel.width + settingsPanel.edgeGap) * settingsPanel.slide)
        anchors.leftMargin: LayoutMirroring.enabled ? panelRoom : 0
        anchors.rightMargin: LayoutMirroring.enabled ? 0 : panelRoom
        vm: model
        backdrop: videoLayer
    }

    // 4. The next-episode pill in the last seconds of an episode.
    NextEpisodePill {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 28
        anchors.bottomMargin: 130
        upNext: model.upNext
    }

    // 5. The information panel, full height at the right edge; built while
    // out of view, so its data are there when it opens.
    InfoPanel {
        id: infoPanel
        info: model.infoPanel
        backdrop: videoLayer
        height: screen.height
        // How far it is in (0 to 1): the slide is animated, not the place,
        // so a page that gets its size (or a window resized) never sweeps
        // the panel across the picture.
        property real slide: model.infoOpen ? 1 : 0
        x: screen.width - width * slide
        visible: slide > 0
        onCloseRequested: model.toggleInfo()
        Behavior on slide { NumberAnimation { duration: 260; easing.type: Easing.OutCubic } }
    }

    // 6. The settings panel slides in from the right.
    PlayerSettingsPanel {
        id: settingsPanel
        settings: model.settings
        backdrop: videoLayer
        readonly property real edgeGap: 24
        // How far it is in (0 to 1), as the information panel's.
        property real slide: model.settingsOpen ? 1 : 0
        y: screen.height - height - 110
        x: screen.width - (width + edgeGap) * slide + 400 * (1 - slide)
        opacity: slide
        visible: slide > 0
        onCloseRequested: model.toggleSettings()
        Behavior on slide { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
    }

    // 7. Opening, reconnecting, ended, failed.
    PlayerStatusLayer {
        anchors.fill: parent
        vm: model
        backdrop: videoLayer
    }

    // 8. What comes next: the compact card or the full-screen layer.
    UpNextOverlay {
        anchors.fill: parent
        upNext: model.upNext
    }

    // 9. The centred notice (zoom mode, black bars).
    Rectangle {
        anchors.centerIn: parent
        visible: model.hudText !== ""
        width: hudText.implicitWidth + 2 * Theme.spacingXl
        height: hudText.implicitHeight + 2 * Theme.spacingLg
        radius: Theme.cardRadius
        color: Theme.hud
        Text {
            id: hudText
            anchors.centerIn: parent
            text: model.hudText
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: Theme.onVideo
            font.pixelSize: 16
            font.bold: true
        }
    }

    // 10. The notices at the top right: what went wrong, the screenshot,
    //     the download, stacked.
    PlayerNotices {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 64
        anchors.rightMargin: 20
        vm: model
    }

    // 11. While a download runs.
    DownloadingOverlay {
        anchors.fill: parent
        downloads: model.downloads
    }

    // The episode picker, modal over the whole screen.
    EpisodePickerSheet {
        anchors.fill: parent
        picker: model.episodePicker
        backdrop: videoLayer
    }
}
