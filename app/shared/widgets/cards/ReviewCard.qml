import QtQuick
import Morvet

// One review: avatar, author, rating, and the first lines of the text.
Rectangle {
    id: card
    required property string author
    required property string content
    required property string rating
    required property bool hasRating
    required property string date
    required property string avatar
    required property string letter
    signal tapped()
    // Enter and Space (KeyboardNavigation).
    function activate() { card.tapped() }

    activeFocusOnTab: true
    width: 320
    height: 200
    radius: 12
    color: Theme.surface
    border.width: mouse.containsMouse ? 1 : 0
    border.color: Theme.hairline

    Column {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        Row {
            width: parent.width
            spacing: 10
            ReviewAvatar {
                id: face
                address: card.avatar
                letter: card.letter
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - face.width - (badge.visible ? badge.width + 10 : 0) - 10
                text: card.author
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.onChrome
                font.pixelSize: 14
                font.weight: Font.Bold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            RatingBadge {
                id: badge
                anchors.verticalCenter: parent.verticalCenter
                visible: card.hasRating
                rating: card.rating
            }
        }
        Text {
            width: parent.width
            text: card.content
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.grey
            font.pixelSize: 13
            lineHeight: 1.45
            wrapMode: Text.Wrap
            maximumLineCount: 6
            elide: Text.ElideRight
        }
    }

    FocusRing {
        shown: card.activeFocus
        cornerRadius: 12
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.tapped()
    }
}
