import QtQuick
import Morvet

// The controls' download button. While a download runs it shows a stop mark
// inside a ring filled to the download's fraction (turning without end while
// the size is unknown), and a click cancels.
Item {
    id: button
    required property PlayerDownloads downloads

    readonly property bool running: button.downloads.downloading

    implicitWidth: icon.implicitWidth
    implicitHeight: icon.implicitHeight

    PlayerIconButton {
        id: icon
        anchors.fill: parent
        glyph: button.running ? "\ue047" : "\ue2c4"
        glyphSize: button.running ? 16 : 26
        tip: button.running ? Tr.tr("player.cancelDownload") : Tr.tr("player.download")
        onClicked: button.downloads.toggle()
    }

    Canvas {
        id: ring
        anchors.centerIn: parent
        width: 30
        height: 30
        visible: button.running
        readonly property real sweep: button.downloads.hasFraction ? button.downloads.fraction : 0.25
        onSweepChanged: requestPaint()
        onVisibleChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = 2.5
            ctx.strokeStyle = Theme.alpha(Theme.onVideo, 0.25)
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2 - 2, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.strokeStyle = Theme.accent
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, width / 2 - 2, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * ring.sweep)
            ctx.stroke()
        }
        RotationAnimation on rotation {
            running: ring.visible && !button.downloads.hasFraction
            from: 0
            to: 360
            duration: 1200
            loops: Animation.Infinite
        }
    }
}
