import QtQuick
import QtQuick.Controls.Basic
import Morvet

// The details of the programme under the pointer: channel, on-air badge,
// title, start and stop, and the description, which scrolls when it is
// long. It fades and slides in for each new programme and out when the
// pointer has left; the pointer on the banner keeps it.
Rectangle {
    id: banner
    required property EpgTimelineViewModel timeline
    readonly property bool shown: banner.timeline.hasHovered && banner.enabled
    property real slide: 0

    width: 360
    height: Math.min(220, body.implicitHeight + 28)
    radius: 12
    color: Theme.surface
    border.width: 1
    border.color: Theme.hairline
    clip: true
    visible: opacity > 0
    opacity: 0
    transform: Translate { y: banner.slide * banner.height }

    states: State {
        name: "shown"
        when: banner.shown
        PropertyChanges { target: banner; opacity: 1; slide: 0 }
    }
    transitions: [
        Transition {
            to: "shown"
            NumberAnimation { properties: "opacity,slide"; duration: 180; easing.type: Easing.OutCubic }
        },
        Transition {
            from: "shown"
            NumberAnimation { properties: "opacity,slide"; duration: 180; easing.type: Easing.InCubic }
        }
    ]
    onShownChanged: {
        if (!banner.shown)
            banner.slide = 0.08
    }
    Component.onCompleted: banner.slide = 0.08

    // Another programme while shown: it comes in afresh.
    property string lastKey: ""
    Connections {
        target: banner.timeline
        function onHoveredChanged() {
            const key = banner.timeline.hoveredKey
            if (banner.shown && banner.lastKey !== "" && key !== banner.lastKey && banner.opacity > 0)
                enter.restart()
            banner.lastKey = key
        }
    }
    ParallelAnimation {
        id: enter
        NumberAnimation { target: banner; property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.OutCubic }
        NumberAnimation { target: banner; property: "slide"; from: 0.08; to: 0; duration: 180; easing.type: Easing.OutCubic }
    }

    HoverHandler {
        onHoveredChanged: {
            if (hovered)
                banner.timeline.enterBanner()
            else
                banner.timeline.leaveBanner()
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 4
        color: banner.timeline.hoveredLive ? Theme.accent : Theme.muted
    }

    Column {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 18
        anchors.rightMargin: 14
        anchors.topMargin: 14
        spacing: 6

        Item {
            width: parent.width
            height: Math.max(channelName.implicitHeight, badge.height)
            Text {
                id: channelName
                anchors.left: parent.left
                anchors.right: badge.visible ? badge.left : parent.right
                anchors.rightMargin: badge.visible ? 8 : 0
                anchors.verticalCenter: parent.verticalCenter
                text: banner.timeline.hoveredChannel
                textFormat: Text.PlainText
                color: Theme.label
                font.pixelSize: 12
                font.weight: Font.DemiBold
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            Rectangle {
                id: badge
                visible: banner.timeline.hoveredLive
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: badgeText.implicitWidth + 12
                height: 18
                radius: 4
                color: Theme.accent
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: Tr.tr("live.badge")
                    textFormat: Text.PlainText
                    color: Theme.onAccent
                    font.pixelSize: 10
                    font.weight: Font.Bold
                    font.letterSpacing: 0.6
                }
            }
        }

        Text {
            width: parent.width
            text: banner.timeline.hoveredTitle
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 16
            font.weight: Font.Bold
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }

        Row {
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "\ue8b5"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 14
                color: Theme.muted
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: banner.timeline.hoveredTimes
                textFormat: Text.PlainText
                color: Theme.label
                font.pixelSize: 12
            }
        }

        Flickable {
            id: description
            visible: banner.timeline.hoveredDescription !== ""
            width: parent.width
            height: visible ? Math.min(descriptionText.implicitHeight, 220 - 28 - y) : 0
            contentWidth: width
            contentHeight: descriptionText.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Text {
                id: descriptionText
                width: description.width - 8
                text: banner.timeline.hoveredDescription
                textFormat: Text.PlainText
                color: Theme.label
                font.pixelSize: 13
                lineHeight: 1.2
                wrapMode: Text.Wrap
            }
        }
    }
}
