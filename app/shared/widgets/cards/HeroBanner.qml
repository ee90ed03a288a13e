import QtQuick
import QtQuick.Controls.Basic
import Morvet

// A full-width banner for one movie or series: its artwork blurred behind
// dark gradients, the category, the title, rating and year, a few lines of
// plot, play and details, and in wider windows a tilted poster. It looks up
// the item's TMDB detail itself and shows the catalogue data until then.
Item {
    id: banner
    required property var item
    signal play()
    signal details()

    implicitHeight: hero.height
    height: hero.height
    clip: true

    HeroBannerModel {
        id: hero
        item: banner.item
        windowWidth: banner.Window.width
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    NetImage {
        anchors.fill: parent
        visible: hero.background === "backdrop"
        address: visible ? hero.backdrop : ""
        decodeWidth: 640
        blur: 6
        fadeIn: 200
    }

    NetImage {
        anchors.fill: parent
        visible: hero.background === "poster"
        address: visible ? hero.poster : ""
        decodeWidth: 480
        blur: 24
        scale: 1.1
        fadeIn: 200
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Theme.alpha(Theme.video, 0.95) }
            GradientStop { position: 0.5; color: Theme.alpha(Theme.video, 0.70) }
            GradientStop { position: 1.0; color: Theme.alpha(Theme.video, 0.30) }
        }
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.65; color: "transparent" }
            GradientStop { position: 1.0; color: Theme.chrome }
        }
    }

    Column {
        id: content
        anchors.left: parent.left
        anchors.right: poster.visible ? poster.left : parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: hero.inset
        anchors.rightMargin: poster.visible ? 28 : hero.inset
        anchors.bottomMargin: 24
        spacing: 0

        // Each line starts where the reading starts (anchors mirror, a
        // column's own placing does not).
        Rectangle {
            anchors.left: parent.left
            visible: hero.category.length > 0
            width: Math.min(tag.implicitWidth + 16, content.width)
            height: tag.implicitHeight + 6
            radius: 4
            color: Theme.alpha(Theme.accent, 0.16)
            border.width: 1
            border.color: Theme.accent
            Text {
                id: tag
                anchors.centerIn: parent
                width: Math.min(implicitWidth, content.width - 16)
                text: hero.category
                textFormat: Text.PlainText
                color: Theme.accent
                font.pixelSize: 11
                font.weight: Font.Bold
                font.letterSpacing: 0.8
                elide: Text.ElideRight
            }
        }
        Item { width: 1; height: hero.category.length > 0 ? 12 : 0 }

        Text {
            objectName: "heroTitle"
            anchors.left: parent.left
            width: Math.min(content.width, 720)
            horizontalAlignment: Text.AlignLeft
            text: hero.title
            textFormat: Text.PlainText
            color: Theme.onChrome
            font.pixelSize: hero.titleSize
            font.weight: Font.Black
            font.letterSpacing: -0.5
            lineHeight: 1.05
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Item { width: 1; height: hero.meta.length > 0 ? 8 : 0 }
        Text {
            anchors.left: parent.left
            visible: hero.meta.length > 0
            text: hero.meta
            textFormat: Text.PlainText
            color: Theme.grey
            font.pixelSize: 14
            font.weight: Font.Bold
        }

        Item { width: 1; height: hero.plot.length > 0 ? 12 : 0 }
        Text {
            anchors.left: parent.left
            visible: hero.plot.length > 0
            width: Math.min(content.width, 580)
            horizontalAlignment: Text.AlignLeft
            text: hero.plot
            textFormat: Text.PlainText
            color: Theme.grey
            font.pixelSize: 14
            lineHeight: 1.35
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }

        Item { width: 1; height: 16 }
        Row {
            anchors.left: parent.left
            spacing: 12
            Button {
                id: playButton
                objectName: "heroPlay"
                leftPadding: 18
                rightPadding: 22
                topPadding: 12
                bottomPadding: 12
                focusPolicy: Qt.TabFocus
                onClicked: banner.play()
                contentItem: Row {
                    spacing: 6
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\ue037"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 22
                        color: Theme.video
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tr.tr("common.play")
                        textFormat: Text.PlainText
                        color: Theme.video
                        font.pixelSize: 15
                        font.weight: Font.Bold
                    }
                }
                background: Rectangle {
                    radius: 8
                    color: Theme.accentButton(playButton.enabled, playButton.down, playButton.hovered)
                    FocusRing { shown: playButton.visualFocus; cornerRadius: 8 }
                }
            }
            Button {
                id: detailsButton
                objectName: "heroDetails"
                leftPadding: 18
                rightPadding: 22
                topPadding: 12
                bottomPadding: 12
                focusPolicy: Qt.TabFocus
                onClicked: banner.details()
                contentItem: Row {
                    spacing: 6
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\ue88f"
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 20
                        color: Theme.onChrome
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tr.tr("common.details")
                        textFormat: Text.PlainText
                        color: Theme.onChrome
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                }
                background: Rectangle {
                    radius: 8
                    color: detailsButton.hovered ? Theme.alpha(Theme.onChrome, 0.10) : "transparent"
                    border.width: 1.2
                    border.color: Theme.alpha(Theme.onChrome, 0.85)
                    FocusRing { shown: detailsButton.visualFocus; cornerRadius: 8 }
                }
            }
        }
    }

    HeroPoster {
        id: poster
        visible: hero.showPoster
        anchors.right: parent.right
        anchors.rightMargin: hero.inset
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 6
        width: hero.posterWidth
        height: hero.posterHeight
        address: visible ? hero.posterImage : ""
        tilt: hero.posterTransform
    }
}
