import QtQuick
import QtQuick.Layouts
import Morvet

// The seek bar: the played and buffered part of the item (or of a live
// channel's seekable window), the times under it and a bubble with the time
// under the pointer. SeekBarModel holds the figures and decides the seeks.
Item {
    id: bar
    required property SeekBarModel model

    readonly property bool liveBadgeOnly: bar.model.live && !bar.model.hasBar
    implicitHeight: bar.model.hasBar ? 40 : (liveBadgeOnly ? 24 : 36)

    Binding {
        target: bar.model
        property: "barWidth"
        value: bar.width
    }

    // A live channel without a seekable window: only the badge.
    Row {
        visible: bar.liveBadgeOnly
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingSm
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: Theme.accent
        }
        Text {
            text: Tr.tr("player.live")
            textFormat: Text.PlainText
            color: Theme.onVideo
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }

    Item {
        id: strip
        visible: bar.model.hasBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 24

        Rectangle {
            id: track
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 4
            radius: 2
            color: Theme.seekTrack
            Rectangle {
                width: parent.width * bar.model.bufferedFraction
                height: parent.height
                radius: 2
                color: Theme.seekBuffered
            }
            Rectangle {
                width: parent.width * bar.model.playedFraction
                height: parent.height
                radius: 2
                color: Theme.accent
            }
        }
        // The hover mark.
        Rectangle {
            visible: bar.model.hovering
            x: bar.model.hoverFraction * strip.width - 1
            anchors.verticalCenter: parent.verticalCenter
            width: 2
            height: 18
            color: Theme.onVideo
            opacity: 0.6
        }
        // The knob, with a dark shadow.
        Rectangle {
            x: bar.model.playedFraction * strip.width - width / 2 + 1
            y: (strip.height - height) / 2 + 1
            width: 14
            height: 14
            radius: 7
            color: Theme.videoScrim
        }
        Rectangle {
            x: bar.model.playedFraction * strip.width - width / 2
            y: (strip.height - height) / 2
            width: 14
            height: 14
            radius: 7
            color: Theme.accent
        }

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            preventStealing: true
            property real pressX: 0
            function fraction(x) { return strip.width > 0 ? x / strip.width : 0 }
            onPressed: (mouse) => {
                pressX = mouse.x
                bar.model.press(fraction(mouse.x))
            }
            onPositionChanged: (mouse) => {
                if (pressed && !bar.model.dragging && Math.abs(mouse.x - pressX) > 4)
                    bar.model.startDrag()
                if (bar.model.dragging)
                    bar.model.moveDrag(fraction(mouse.x))
                else
                    bar.model.hover(fraction(mouse.x))
            }
            // A pointer that comes to rest on the bar shows the bubble at
            // once: entering is no movement within the bar.
            onEntered: if (!bar.model.dragging) bar.model.hover(fraction(mouseX))
            onReleased: bar.model.endDrag()
            onCanceled: bar.model.endDrag()
            onExited: bar.model.leave()
        }
    }

    // The times under the line: time runs from left to right in every
    // language, the start at the left.
    RowLayout {
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        visible: bar.model.hasBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 16
        spacing: Theme.spacingSm
        Text {
            objectName: "seekStartText"
            text: bar.model.startText
            textFormat: Text.PlainText
            color: bar.model.live ? Theme.onVideoMuted : Theme.onVideo
            font.pixelSize: 12
        }
        Item { Layout.fillWidth: true }
        Text {
            visible: bar.model.live
            text: bar.model.middleText
            textFormat: Text.PlainText
            color: Theme.onVideo
            font.pixelSize: 12
            font.bold: true
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "seekEndText"
            text: bar.model.endText
            textFormat: Text.PlainText
            color: Theme.onVideoMuted
            font.pixelSize: 12
        }
        // The live pill: at the edge a plain badge, behind it a way back.
        Rectangle {
            visible: bar.model.live
            implicitWidth: pill.implicitWidth + 2 * Theme.spacingSm
            implicitHeight: 18
            radius: 9
            color: bar.model.atLiveEdge ? "transparent" : Theme.accentFaint
            border.width: bar.model.atLiveEdge ? 1 : 0
            border.color: Theme.accent
            Row {
                id: pill
                anchors.centerIn: parent
                spacing: Theme.spacingXs
                Rectangle {
                    visible: bar.model.atLiveEdge
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: Theme.accent
                }
                Text {
                    text: bar.model.atLiveEdge ? Tr.tr("player.live") : Tr.tr("player.goLive")
                    textFormat: Text.PlainText
                    color: bar.model.atLiveEdge ? Theme.onVideo : Theme.accent
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
            }
            MouseArea {
                anchors.fill: parent
                enabled: !bar.model.atLiveEdge
                cursorShape: Qt.PointingHandCursor
                onClicked: bar.model.goLive()
            }
        }
    }

    // The time bubble over the pointer.
    Rectangle {
        visible: bar.model.hovering && bar.model.hasBar
        x: bar.model.bubbleCenter - width / 2
        y: bar.height - 38 - height
        width: bubbleText.implicitWidth + 2 * Theme.spacingSm
        height: bubbleText.implicitHeight + Theme.spacingXs * 2
        radius: 6
        color: Theme.bubble
        Text {
            id: bubbleText
            anchors.centerIn: parent
            text: bar.model.bubbleText
            textFormat: Text.PlainText
            color: Theme.onVideo
            font.pixelSize: 12
        }
    }
}
