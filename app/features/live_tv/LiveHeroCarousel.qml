pragma ComponentBehavior: Bound

import QtQuick
import Morvet

// The strip of large cards above the channel grid: one channel on air per
// page, each page 92 % of the width, with the dots below. It turns by
// itself (the model asks for the next page) until the user drags it.
Item {
    id: carousel
    required property LiveHeroModel model

    ListView {
        id: pager
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: dots.top
        anchors.bottomMargin: Theme.spacingSm
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: 0
        preferredHighlightEnd: width * 0.92
        highlightMoveDuration: 520
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: carousel.model
        onCurrentIndexChanged: carousel.model.setCurrentIndex(currentIndex)
        onMovementStarted: carousel.model.userDragged()

        Connections {
            target: carousel.model
            function onTurnRequested(index) {
                pager.currentIndex = index
            }
        }

        delegate: LiveHeroCard {
            width: pager.width * 0.92
            height: pager.height
        }
    }

    Row {
        id: dots
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        height: 4
        Repeater {
            model: carousel.model.count
            delegate: Item {
                id: dot
                required property int index
                width: bar.width + 6
                height: 4
                Rectangle {
                    id: bar
                    x: 3
                    width: dot.index === carousel.model.currentIndex ? 18 : 6
                    height: 4
                    radius: 2
                    color: dot.index === carousel.model.currentIndex ? Theme.accent : Theme.hairline
                    Behavior on width { NumberAnimation { duration: 200 } }
                    Behavior on color { ColorAnimation { duration: 200 } }
                }
            }
        }
    }
}
