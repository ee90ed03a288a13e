import QtQuick
import Morvet

// One programme card of a discover row: the channel's tint and logo behind
// the badge, the channel, the programme, its times and (on air) its
// progress. Grows a little and casts a shadow under the pointer.
Item {
    id: card
    required property int index
    required property string name
    required property string logo
    required property string title
    required property string span
    required property real progress
    required property bool showProgress
    required property color tint
    required property string badge
    required property string variant
    readonly property bool raised: mouse.containsMouse || activeFocus
    // Enter and Space (KeyboardNavigation).
    function activate() { card.ListView.view.model.open(card.index) }

    activeFocusOnTab: true
    z: raised ? 1 : 0
    scale: raised ? 1.03 : 1
    Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }

    CardShadow {
        anchors.fill: parent
        blur: 18
        boxRadius: 10
        offsetY: 6
        opacity: card.raised ? 0.40 : 0
        Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: 10
        color: card.tint
        clip: true

        Image {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width * 0.7
            height: parent.height
            visible: card.logo !== ""
            source: card.logo !== "" ? ImageCache.source(card.logo) : ""
            sourceSize.width: 240
            sourceSize.height: 240
            fillMode: Image.PreserveAspectCrop
            horizontalAlignment: Image.AlignRight
            asynchronous: true
            opacity: status === Image.Ready ? 0.16 : 0
        }

        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            gradient: Gradient {
                GradientStop { position: 0.0; color: Theme.alpha(Theme.chrome, 0) }
                GradientStop { position: 0.55; color: Theme.alpha(Theme.chrome, 0.55) }
                GradientStop { position: 1.0; color: Theme.alpha(Theme.chrome, 0.88) }
            }
        }

        Rectangle {
            id: logoBox
            x: 12
            y: 12
            width: 32
            height: 32
            radius: 6
            color: Theme.alpha(Theme.video, 0.55)
            Image {
                id: smallLogo
                anchors.fill: parent
                anchors.margins: 3
                visible: card.logo !== ""
                source: card.logo !== "" ? ImageCache.source(card.logo) : ""
                sourceSize.width: 64
                sourceSize.height: 64
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            Text {
                anchors.centerIn: parent
                visible: card.logo === "" || smallLogo.status === Image.Error
                text: "\ue333"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 18
                color: Theme.grey
            }
        }

        LiveBadge {
            anchors.top: parent.top
            anchors.topMargin: 14
            anchors.right: parent.right
            anchors.rightMargin: 12
            variant: card.variant
            text: card.badge
        }

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            spacing: 3

            Text {
                width: parent.width
                text: card.name
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.grey
                font.pixelSize: Theme.fontCaption
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                width: parent.width
                text: card.title
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.onChrome
                font.pixelSize: Theme.fontBody
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                text: card.span
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.grey
                font.pixelSize: Theme.fontCaption
            }
            Item { width: 1; height: 3; visible: card.showProgress }
            LiveProgress {
                width: parent.width
                visible: card.showProgress
                value: card.progress
            }
        }
    }

    FocusRing {
        shown: card.activeFocus
        cornerRadius: 10
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.ListView.view.model.open(card.index)
    }
}
