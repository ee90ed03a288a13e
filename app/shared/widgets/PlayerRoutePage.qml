import QtQuick
import Morvet

// The full-screen player route. Without a PlayerArgs it says so.
Rectangle {
    id: player
    property var page: ({})
    property Router router

    color: Theme.video
    focus: true
    Keys.onEscapePressed: player.router.pop()

    Text {
        anchors.centerIn: parent
        text: player.page.hasExtra ? (player.page.playerTitle || "") : "No stream provided"
        textFormat: Text.PlainText
        color: Theme.onChrome
        font.pixelSize: 16
    }
}
