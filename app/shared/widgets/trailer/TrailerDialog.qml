import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Morvet

// Plays one video in a dialog over a dark barrier: the local trailer page
// in a web view, loaded only while the dialog is open (the web engine is
// brought in by TrailerWebView.qml alone). Closing removes the view, which
// stops the video.
Popup {
    id: dialog
    required property string videoKey
    readonly property size box: ViewMetrics.trailerDialog(parent ? parent.width : 0, parent ? parent.height : 0)

    parent: T.Overlay.overlay
    width: box.width
    height: box.height
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Item {}
    T.Overlay.modal: Rectangle { color: Theme.alpha(Theme.video, 0.9) }

    onOpened: {
        if (TrailerServer.running)
            web.setSource("TrailerWebView.qml", { page: TrailerServer.urlFor(dialog.videoKey) })
    }
    onClosed: {
        web.source = ""
        dialog.destroy()
    }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.video
        clip: true

        Loader {
            id: web
            objectName: "trailerWeb"
            anchors.fill: parent
            anchors.margins: 1
        }
        Text {
            objectName: "trailerUnavailable"
            anchors.centerIn: parent
            visible: !TrailerServer.running
            text: Tr.tr("detail.trailerUnavailable")
            textFormat: Text.PlainText
            color: Theme.alpha(Theme.onChrome, 0.7)
            font.pixelSize: 15
        }
    }

    AbstractButton {
        id: close
        anchors.right: parent.right
        anchors.rightMargin: -6
        y: -6
        width: 36
        height: 36
        hoverEnabled: true
        onClicked: dialog.close()
        background: Rectangle {
            radius: 18
            color: close.hovered ? Theme.surfaceHigh : Theme.video
            border.width: 1
            border.color: Theme.alpha(Theme.onChrome, 0.24)
        }
        contentItem: Text {
            text: "\ue5cd"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 20
            color: Theme.onChrome
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
