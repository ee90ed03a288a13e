import QtQuick
import QtQuick.Layouts
import Morvet

// The open header of a movie or series page: the picture under a dark
// gradient, the title with its year, the original title, the facts and the
// play, start-over and favourite buttons.
Item {
    id: hero
    required property string picture
    required property string title
    required property string yearText
    required property string originalTitle
    required property string ratingText
    required property string userRatingText
    required property string runtimeText
    required property string country
    required property string certification
    required property string playLabel
    required property bool canPlay
    required property bool canStartOver
    required property bool favourite
    signal play()
    signal startOver()
    signal toggleFavourite()
    signal rate()
    signal addToList()

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }
    NetImage {
        anchors.fill: parent
        address: hero.picture
        visible: hero.picture !== ""
        fadeIn: 220
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.background }
            GradientStop { position: 0.5; color: Theme.alpha(Theme.background, 0) }
            GradientStop { position: 1.0; color: Theme.background }
        }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 32
        anchors.rightMargin: 32
        anchors.bottomMargin: 28
        spacing: 0

        // The year follows the title's last line, or goes under it when that
        // line leaves no room.
        Item {
            id: titleBlock
            readonly property real maxWidth: Math.max(0, Math.min(760, hero.width - 64))
            readonly property real gap: 12
            readonly property bool yearBeside: heroTitle.lastLineWidth + gap + yearText.implicitWidth <= maxWidth
            Layout.fillWidth: true
            implicitHeight: heroTitle.height + (yearText.visible && !yearBeside ? yearText.height : 0)
            Text {
                id: heroTitle
                objectName: "heroTitle"
                property real lastLineRight: 0
                property real lastLineWidth: 0
                property real lastLineBottom: 0
                anchors.left: parent.left
                width: Math.min(implicitWidth, titleBlock.maxWidth)
                text: hero.title
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 50
                font.weight: Font.Black
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                lineHeight: 1.05
                onLineLaidOut: (line) => {
                    if (line.isLast) {
                        lastLineWidth = Math.min(line.implicitWidth, width)
                        lastLineRight = line.x + lastLineWidth
                        lastLineBottom = line.y + line.height
                    }
                }
            }
            Text {
                id: yearText
                objectName: "heroYear"
                visible: hero.yearText !== ""
                // After the last line in the reading: at its left when the
                // title is read from the right.
                x: Tr.rightToLeft ? titleBlock.width - width - (titleBlock.yearBeside ? heroTitle.lastLineWidth + titleBlock.gap : 0)
                                  : titleBlock.yearBeside ? heroTitle.lastLineRight + titleBlock.gap : 0
                y: titleBlock.yearBeside ? heroTitle.lastLineBottom - height - 8 : heroTitle.height
                text: "(" + hero.yearText + ")"
                textFormat: Text.PlainText
                color: Theme.alpha(Theme.text, 0.45)
                font.pixelSize: 26
            }
        }
        Text {
            visible: hero.originalTitle !== ""
            Layout.topMargin: 6
            Layout.maximumWidth: 760
            Layout.fillWidth: true
            text: hero.originalTitle
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.grey
            font.pixelSize: 16
            font.italic: true
            elide: Text.ElideRight
        }

        Flow {
            Layout.topMargin: 12
            Layout.fillWidth: true
            spacing: 16

            Row {
                visible: hero.ratingText !== ""
                spacing: 4
                Text {
                    text: "\ue838"
                    font.family: Theme.iconFamily
                    font.pixelSize: 18
                    color: Theme.amber
                }
                Text {
                    text: hero.ratingText
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
            }
            Rectangle {
                visible: hero.userRatingText !== ""
                width: userRating.implicitWidth + 16
                height: 24
                radius: 8
                color: Theme.alpha(Theme.accent, 0.18)
                border.color: Theme.alpha(Theme.accent, 0.5)
                Row {
                    id: userRating
                    anchors.centerIn: parent
                    spacing: 4
                    Text {
                        text: "\ue838"
                        font.family: Theme.iconFamily
                        font.pixelSize: 14
                        color: Theme.accent
                    }
                    Text {
                        text: hero.userRatingText
                        textFormat: Text.PlainText
                        color: Theme.accent
                        font.pixelSize: 13
                        font.weight: Font.Bold
                    }
                }
            }
            Text {
                visible: hero.runtimeText !== ""
                text: hero.runtimeText
                textFormat: Text.PlainText
                color: Theme.grey
                font.pixelSize: 15
            }
            Text {
                visible: hero.country !== ""
                text: hero.country
                textFormat: Text.PlainText
                color: Theme.grey
                font.pixelSize: 15
            }
            CertificationBadge {
                visible: hero.certification !== ""
                text: hero.certification
            }
        }

        Flow {
            Layout.topMargin: 18
            Layout.fillWidth: true
            spacing: 12

            DetailHeroButton {
                objectName: "playButton"
                glyph: "\ue037"
                label: hero.playLabel
                primary: true
                enabled: hero.canPlay
                onClicked: hero.play()
            }
            DetailHeroButton {
                objectName: "startOverButton"
                visible: hero.canStartOver
                glyph: "\ue042"
                label: Tr.tr("common.startOver")
                onClicked: hero.startOver()
            }
            DetailHeroButton {
                objectName: "favouriteButton"
                glyph: hero.favourite ? "\ue87d" : "\ue87e"
                label: ""
                round: true
                fill: hero.favourite ? Theme.danger : Theme.surfaceHigh
                tip: hero.favourite ? Tr.tr("common.inFav") : Tr.tr("common.addToFav")
                onClicked: hero.toggleFavourite()
            }
            DetailHeroButton {
                objectName: "rateButton"
                glyph: hero.userRatingText !== "" ? "\ue560" : "\ue83a"
                label: hero.userRatingText !== "" ? Tr.tr("detail.yourRating") + ": " + hero.userRatingText
                                                  : Tr.tr("detail.rate")
                fill: hero.userRatingText !== "" ? Theme.alpha(Theme.accent, 0.45) : Theme.surfaceHigh
                onClicked: hero.rate()
            }
            DetailHeroButton {
                objectName: "addToListButton"
                glyph: "\ue03b"
                label: Tr.tr("detail.addToList")
                onClicked: hero.addToList()
            }
        }
    }
}
