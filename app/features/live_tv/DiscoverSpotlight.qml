import QtQuick
import Morvet

// The discover tab's spotlight: one programme on air, large, over the tint
// of its channel's category and its logo; only the watch button opens it.
Rectangle {
    id: spot
    required property string channel
    required property string title
    required property string description
    required property string span
    required property string remaining
    required property real progress
    required property string logo
    required property color tint
    // The long label of the watch button (a window wider than 900).
    required property bool wideLabel
    signal watch()

    height: 320
    radius: 16
    color: tint
    clip: true

    Image {
        id: backLogo
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height
        width: parent.width * 0.6
        visible: spot.logo !== ""
        source: spot.logo !== "" ? ImageCache.source(spot.logo) : ""
        sourceSize.width: 400
        sourceSize.height: 400
        fillMode: Image.PreserveAspectCrop
        horizontalAlignment: Image.AlignRight
        asynchronous: true
        opacity: status === Image.Ready ? 0.18 : 0
    }

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Theme.alpha(Theme.chrome, 0.92) }
            GradientStop { position: 0.55; color: Theme.alpha(Theme.chrome, 0.40) }
            GradientStop { position: 1.0; color: Theme.alpha(Theme.chrome, 0) }
        }
    }

    Column {
        anchors.left: parent.left
        anchors.leftMargin: 32
        anchors.right: frontLogo.visible ? frontLogo.left : parent.right
        anchors.rightMargin: 32
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacingMd

        Row {
            width: parent.width
            spacing: Theme.spacingSm
            LiveBadge {
                id: badge
                anchors.verticalCenter: parent.verticalCenter
                variant: "now"
                text: Tr.tr("live.badge")
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - badge.width - parent.spacing
                text: spot.channel
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.onChrome
                font.pixelSize: Theme.fontSmall
                font.weight: Font.Bold
                font.letterSpacing: 1
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Text {
            width: parent.width
            text: spot.title
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.onChrome
            font.pixelSize: 34
            font.weight: Font.Bold
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            visible: spot.description !== ""
            text: spot.description
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.grey
            font.pixelSize: Theme.fontBody
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            lineHeight: 1.15
        }
        Row {
            anchors.left: parent.left
            spacing: Theme.spacingMd
            LiveWatchButton {
                anchors.verticalCenter: parent.verticalCenter
                text: spot.wideLabel ? Tr.tr("live.watchNow") : Tr.tr("live.watchShort")
                onClicked: spot.watch()
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "\ue8b5"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 18
                color: Theme.grey
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: spot.span
                textFormat: Text.PlainText
                color: Theme.grey
                font.pixelSize: Theme.fontSmall
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: spot.remaining !== ""
                text: spot.remaining
                textFormat: Text.PlainText
                color: Theme.accent
                font.pixelSize: Theme.fontSmall
                font.weight: Font.DemiBold
            }
        }
        LiveProgress {
            width: 320
            height: 3
            value: spot.progress
        }
    }

    Image {
        id: frontLogo
        anchors.right: parent.right
        anchors.rightMargin: 40
        anchors.verticalCenter: parent.verticalCenter
        width: 200
        height: 200
        visible: spot.logo !== "" && status !== Image.Error
        source: spot.logo !== "" ? ImageCache.source(spot.logo) : ""
        sourceSize.width: 400
        sourceSize.height: 400
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }
}
