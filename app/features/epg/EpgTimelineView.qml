pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Morvet

// The guide timeline: the now button and the time ruler on top, the channel
// column at the left, and the grid of programme tiles, which scrolls both
// ways while the ruler and the column follow it. A red line marks the
// current minute; the banner at the bottom right tells about the programme
// under the pointer. Rows and tiles are made only for what is in view.
Item {
    id: view
    required property MediaListModel channels
    required property Router router

    // Time runs from left to right in every language, as on the seek bar:
    // the timeline keeps its channel column at the left.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    EpgTimelineViewModel {
        id: vm
        channels: view.channels
        router: view.router
    }

    // The grid opens at the current time, and comes back there after every
    // move of the window: once the grid is laid out, after the frame.
    readonly property bool gridShown: vm.ready && !vm.empty && grid.width > 0
    function jumpToNowWhenDue() {
        if (view.gridShown && vm.jumpToNowDue)
            afterFrame.restart()
    }
    function jumpToNow() {
        if (!view.gridShown || !vm.jumpToNowDue)
            return
        scroller.stop()
        grid.contentX = vm.scrollToNowX(grid.contentWidth - grid.width)
        vm.markScrolledToNow()
    }
    function scrollToNow() {
        scroller.stop()
        scroller.to = vm.scrollToNowX(grid.contentWidth - grid.width)
        scroller.start()
    }
    onGridShownChanged: view.jumpToNowWhenDue()
    Connections {
        target: vm
        function onJumpToNowDueChanged() { view.jumpToNowWhenDue() }
    }

    Timer {
        id: afterFrame
        interval: 0
        onTriggered: view.jumpToNow()
    }

    NumberAnimation {
        id: scroller
        target: grid
        property: "contentX"
        duration: 320
        easing.type: Easing.OutCubic
    }

    EpgEmptyState {
        anchors.fill: parent
        visible: vm.empty
        messageKey: vm.emptyMessageKey
    }

    Item {
        id: area
        objectName: "timelineArea"
        anchors.fill: parent
        visible: vm.ready && !vm.empty

        // Leaving the header, the column and the grid clears the banner a
        // moment later; moving between tiles and empty grid space does not.
        HoverHandler {
            onHoveredChanged: {
                if (!hovered)
                    vm.leaveGrid()
            }
        }

        Item {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: vm.headerHeight

            EpgNowButton {
                objectName: "nowButton"
                width: vm.channelColumnWidth
                height: parent.height
                onClicked: view.scrollToNow()
            }

            Item {
                x: vm.channelColumnWidth + 1
                width: parent.width - x
                height: parent.height
                clip: true

                Row {
                    x: -grid.contentX
                    Repeater {
                        model: vm.rulerSegmentCount
                        delegate: EpgTimeRuler {
                            required property int index
                            width: vm.rulerSegmentWidth
                            height: vm.headerHeight
                            segmentX: index * vm.rulerSegmentWidth
                            windowStartMs: vm.windowStartMs
                            labelColor: Theme.muted
                            datedColor: Theme.text
                            tickColor: Theme.hairline
                            fontFamily: Theme.fontFamily
                        }
                    }
                }
            }
        }

        Rectangle {
            id: headerLine
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: 1
            color: Theme.hairline
        }

        ListView {
            id: column
            objectName: "channelColumn"
            anchors.top: headerLine.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            width: vm.channelColumnWidth
            interactive: false
            clip: true
            reuseItems: true
            model: vm.rows
            contentY: Math.max(0, Math.min(grid.contentY, column.contentHeight - column.height))
            delegate: EpgChannelLabel {
                width: column.width
                height: vm.rowHeight
            }
        }

        Rectangle {
            anchors.top: headerLine.bottom
            anchors.bottom: parent.bottom
            x: vm.channelColumnWidth
            width: 1
            color: Theme.hairline
        }

        ListView {
            id: grid
            objectName: "grid"
            anchors.top: headerLine.bottom
            anchors.bottom: parent.bottom
            anchors.left: column.right
            anchors.leftMargin: 1
            anchors.right: parent.right
            clip: true
            reuseItems: true
            model: vm.rows
            contentWidth: vm.gridWidth
            flickableDirection: Flickable.HorizontalAndVerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            onContentXChanged: vm.setViewport(grid.contentX, grid.width)
            onWidthChanged: vm.setViewport(grid.contentX, grid.width)
            delegate: EpgTimelineRow {
                timeline: vm
                viewX: grid.contentX
            }

            ScrollBar.horizontal: ScrollBar {
                policy: ScrollBar.AsNeeded
            }

            // The current minute, across every row; it takes no pointer. It
            // lies on the grid's content, so it scrolls with the programmes.
            Rectangle {
                objectName: "nowLine"
                parent: grid.contentItem
                visible: vm.nowLineShown
                x: vm.nowLineX
                y: 0
                z: 2
                width: 2
                height: Math.max(grid.contentHeight, grid.height)
                color: Theme.nowLine
            }
        }
    }

    EpgHoverBanner {
        objectName: "hoverBanner"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 24
        anchors.bottomMargin: 24
        timeline: vm
        enabled: area.visible
    }
}
