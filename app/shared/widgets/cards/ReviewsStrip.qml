import QtQuick
import Morvet

// TMDB user reviews as a row of cards; a click opens the whole review in a
// sheet. Takes no space without reviews.
Column {
    id: strip
    required property ReviewListModel reviews
    // The room before the heading and the first card (and after the last).
    property real inset: 0

    visible: reviews !== null && reviews.count > 0
    spacing: 12

    // The whole review of a card, in a sheet over the window.
    function showReview(card) {
        const sheet = sheetComponent.createObject(strip, {
            author: card.author, content: card.content, rating: card.rating, hasRating: card.hasRating,
            date: card.date, avatar: card.avatar, letter: card.letter
        })
        sheet.open()
    }

    Text {
        width: strip.width
        leftPadding: strip.inset
        rightPadding: strip.inset
        horizontalAlignment: Text.AlignLeft
        text: Tr.tr("detail.reviews")
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 18
        font.weight: Font.Bold
    }

    ListView {
        width: strip.width
        height: 200
        orientation: ListView.Horizontal
        spacing: 12
        leftMargin: strip.inset
        rightMargin: strip.inset
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        model: strip.reviews
        delegate: ReviewCard {
            id: review
            readonly property ReviewsStrip owner: ListView.view.parent as ReviewsStrip
            onTapped: review.owner.showReview(review)
        }
    }

    Component {
        id: sheetComponent
        ReviewSheet {}
    }
}
