import QtQuick
import Morvet

// The title's images in a row; a click opens the image viewer at that
// image. Takes no space without images.
Column {
    id: strip
    required property string title
    required property list<string> urls
    // The title the viewer saves images under (the item's name as stored).
    required property string viewerTitle

    visible: urls.length > 0
    spacing: 10

    // Opens the image viewer over the whole window at that image.
    function showViewer(index) {
        const viewer = viewerComponent.createObject(strip, {
            urls: strip.urls, title: strip.viewerTitle, initialIndex: index
        }) as ImageViewer
        viewer.open()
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
        height: 160
        orientation: ListView.Horizontal
        spacing: 10
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: strip.urls
        delegate: Item {
            id: tile
            required property string modelData
            required property int index
            readonly property GalleryStrip owner: ListView.view.parent as GalleryStrip
            // Enter and Space (KeyboardNavigation).
            function activate() { tile.owner.showViewer(tile.index) }

            activeFocusOnTab: true
            width: 270
            height: 160

            Rectangle {
                anchors.fill: parent
                radius: 8
                color: Theme.surface
            }
            NetImage {
                anchors.fill: parent
                address: tile.modelData
                radius: 8
                decodeWidth: 540
                fadeIn: 220
            }
            FocusRing {
                shown: tile.activeFocus
                cornerRadius: 8
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: tile.owner.showViewer(tile.index)
            }
        }
    }

    Component {
        id: viewerComponent
        ImageViewer {}
    }
}
