import QtQuick
import Morvet

// The full-screen player route: the player screen with the route's
// location; without one it says so.
Rectangle {
    id: route
    property var page: ({})
    property Router router

    color: Theme.video
    focus: true
    Keys.onEscapePressed: route.router.pop()

    Loader {
        id: player
        anchors.fill: parent
        focus: true
    }
    Component.onCompleted: {
        if (route.page.hasExtra === true)
            player.setSource("qrc:/qt/qml/Morvet/features/player/screen/PlayerPage.qml",
                             { args: route.page.extra, router: route.router })
    }

    Text {
        anchors.centerIn: parent
        visible: route.page.hasExtra !== true
        text: Tr.tr("player.noStream")
        textFormat: Text.PlainText
        color: Theme.onVideo
        font.pixelSize: 16
    }
}
