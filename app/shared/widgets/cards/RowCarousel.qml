import QtQuick
import Morvet

// A titled row of poster cards that scrolls sideways. With no items it
// shows nothing and takes no space.
Column {
    id: row
    required property string title
    required property MediaListModel items
    property real cardWidth: 160
    property real aspectRatio: 2 / 3
    // The room before the title and the first card (and after the last).
    property real inset: 20
    signal tapped(int index)

    visible: items !== null && items.count > 0
    spacing: 0

    Text {
        width: row.width
        leftPadding: row.inset
        rightPadding: row.inset
        horizontalAlignment: Text.AlignLeft
        text: row.title
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 18
        font.weight: Font.Bold
        font.letterSpacing: -0.3
        elide: Text.ElideRight
    }

    ListView {
        width: row.width
        height: 276
        orientation: ListView.Horizontal
        spacing: 12
        leftMargin: row.inset
        rightMargin: row.inset
        topMargin: 12
        bottomMargin: 12
        clip: false
        cacheBuffer: 600
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: row.items
        delegate: PosterCard {
            id: card
            required property int index
            // Null while the row is torn down and its list lets go of the
            // delegates.
            readonly property RowCarousel owner: ListView.view ? ListView.view.parent as RowCarousel : null
            width: owner ? owner.cardWidth : implicitWidth
            height: owner ? owner.cardWidth / owner.aspectRatio : implicitHeight
            aspectRatio: owner ? owner.aspectRatio : 2 / 3
            onTapped: if (owner) owner.tapped(card.index)
        }
    }
}
