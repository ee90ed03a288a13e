pragma ComponentBehavior: Bound
import QtQuick
import Morvet

// The paged banner at the top of the home page: one HeroBanner per item and,
// with two or more, a row of arrows and dots under the pages. Nothing turns
// the pages by itself.
Column {
    id: carousel
    required property HomeItemsModel items
    signal play(int index)
    signal details(int index)

    readonly property int count: items ? items.count : 0

    spacing: 10

    HeroCarouselModel {
        id: geometry
        windowWidth: carousel.Window.width
    }

    // Without items: an empty area as high as the pager.
    Item {
        width: carousel.width
        height: geometry.pagerHeight
        visible: carousel.count === 0
    }

    ListView {
        id: pager
        objectName: "heroPager"
        width: carousel.width
        height: geometry.pagerHeight
        visible: carousel.count > 0
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 360
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: carousel.items
        // A pager made before its items has no current page yet.
        onCountChanged: if (currentIndex < 0 && count > 0) currentIndex = 0
        delegate: HeroBanner {
            required property int index
            width: pager.width
            onPlay: carousel.play(index)
            onDetails: carousel.details(index)
        }

        function shift(delta) {
            const target = geometry.shiftTarget(pager.currentIndex, delta, carousel.count);
            if (target >= 0 && pager.width > 0)
                pager.currentIndex = target;
        }
    }

    Row {
        visible: carousel.count > 1
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingXl
        spacing: 12

        HeroArrowButton {
            anchors.verticalCenter: parent.verticalCenter
            icon: Tr.arrow("\ue5cb")
            onTapped: pager.shift(-1)
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            Repeater {
                model: carousel.count
                delegate: Item {
                    id: dot
                    required property int index
                    readonly property bool current: index === pager.currentIndex
                    width: bar.width + 6
                    height: 5
                    Rectangle {
                        id: bar
                        x: 3
                        width: dot.current ? 26 : 8
                        height: 5
                        radius: 2.5
                        color: dot.current ? Theme.accent : Theme.alpha(Theme.onChrome, 0.35)
                        Behavior on width { NumberAnimation { duration: 200 } }
                        Behavior on color { ColorAnimation { duration: 200 } }
                    }
                }
            }
        }
        HeroArrowButton {
            anchors.verticalCenter: parent.verticalCenter
            icon: Tr.arrow("\ue5cc")
            onTapped: pager.shift(1)
        }
    }
}
