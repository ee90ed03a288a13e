import QtQuick
import Morvet

// The title's videos as thumbnail cards; a click plays one in a dialog.
// Takes no space without videos.
Column {
    id: strip
    required property string title
    required property VideoListModel videos

    visible: videos !== null && videos.count > 0
    spacing: 10

    // Plays a video in the trailer dialog.
    function play(key) {
        const dialog = dialogComponent.createObject(strip, { videoKey: key }) as TrailerDialog
        dialog.open()
    }

    Text {
        width: strip.width
        horizontalAlignment: Text.AlignLeft
        text: strip.title
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 18
        font.weight: Font.Bold
    }

    ListView {
        width: strip.width
        height: 180
        orientation: ListView.Horizontal
        spacing: 12
        clip: false
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: strip.videos
        delegate: TrailerCard {
            id: video
            readonly property TrailerStrip owner: ListView.view.parent as TrailerStrip
            onTapped: video.owner.play(video.key)
        }
    }

    Component {
        id: dialogComponent
        TrailerDialog {}
    }
}
