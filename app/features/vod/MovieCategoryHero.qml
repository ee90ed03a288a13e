pragma ComponentBehavior: Bound
import QtQuick
import Morvet

// The banner above the movie and series grid: up to five featured titles of
// the choice, one at a time over its blurred artwork, in the colours of the
// category's theme. Arrows beside the dots (and a swipe) move between them.
Item {
    id: root
    required property CategoryHeroModel hero

    implicitHeight: hero.shown ? hero.height + 18 : 0
    height: implicitHeight
    visible: hero.shown

    component ArrowButton: Rectangle {
        id: arrow
        required property string glyph
        signal tapped()
        // Enter and Space (KeyboardNavigation).
        function activate() { arrow.tapped() }
        activeFocusOnTab: true
        width: 30
        height: 30
        radius: 15
        color: Theme.alpha(Theme.onVideo, arrowMouse.containsMouse ? 0.20 : 0.10)
        Text {
            anchors.centerIn: parent
            text: arrow.glyph
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 18
            color: Theme.onVideo
        }
        FocusRing {
            shown: arrow.activeFocus
            cornerRadius: 15
        }
        MouseArea {
            id: arrowMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: arrow.tapped()
        }
    }

    Binding { target: root.hero; property: "windowWidth"; value: root.Window.width }

    Rectangle {
        id: box
        x: 24
        y: 18
        width: root.width - 48
        height: root.hero.height
        radius: 18
        clip: true
        color: root.hero.background
        Behavior on color { ColorAnimation { duration: 360; easing.type: Easing.OutCubic } }

        // The theme's icon as a watermark in the corner.
        Text {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: -16
            anchors.rightMargin: -24
            text: root.hero.icon
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 280
            color: Theme.onVideo
            opacity: 0.07
            rotation: -0.18 * 180 / Math.PI
        }

        ListView {
            id: pages
            objectName: "heroPages"
            anchors.fill: parent
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            highlightMoveDuration: 360
            highlightMoveVelocity: -1
            boundsBehavior: Flickable.StopAtBounds
            interactive: root.hero.count > 1
            model: root.hero.pages
            onCurrentIndexChanged: root.hero.currentIndex = currentIndex
            Connections {
                target: root.hero
                function onPicksChanged() { pages.positionViewAtIndex(0, ListView.Beginning); pages.currentIndex = 0 }
            }
            delegate: Item {
                id: page
                required property string background
                required property string image
                width: pages.width
                height: pages.height
                clip: true
                NetImage {
                    anchors.fill: parent
                    visible: page.background !== "none"
                    address: visible ? page.image : ""
                    decodeWidth: page.background === "backdrop" ? 640 : 480
                    radius: 18
                    blur: page.background === "backdrop" ? 6 : 18
                    scale: page.background === "poster" ? 1.06 : 1
                    fadeIn: 200
                }
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: 18
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: Theme.alpha(Theme.video, 0.933) }
                GradientStop { position: 0.55; color: Theme.alpha(Theme.video, 0.70) }
                GradientStop { position: 1.0; color: Theme.alpha(Theme.video, 0.30) }
            }
        }

        Item {
            id: content
            anchors.fill: parent
            anchors.leftMargin: root.hero.inset
            anchors.rightMargin: root.hero.inset
            anchors.topMargin: 20
            anchors.bottomMargin: root.hero.count > 1 ? 42 : 20

            Column {
                id: text
                anchors.left: parent.left
                anchors.right: poster.visible ? poster.left : parent.right
                anchors.rightMargin: poster.visible ? 24 : 0
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12

                Rectangle {
                    width: chip.implicitWidth + 16
                    height: chip.implicitHeight + 8
                    radius: 4
                    color: Theme.alpha(root.hero.accent, 0.22)
                    border.width: 1
                    border.color: Theme.alpha(root.hero.accent, 0.45)
                    Row {
                        id: chip
                        anchors.centerIn: parent
                        spacing: 6
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.hero.icon
                            textFormat: Text.PlainText
                            font.family: Theme.iconFamily
                            font.pixelSize: 12
                            color: root.hero.accent
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.hero.label
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            font.weight: Font.Black
                            font.letterSpacing: 1
                            color: root.hero.accent
                            elide: Text.ElideRight
                            width: Math.min(implicitWidth, text.width - 40)
                        }
                    }
                }

                Text {
                    objectName: "heroTitle"
                    width: parent.width
                    text: root.hero.title
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    color: Theme.onVideo
                    font.pixelSize: root.hero.titleSize
                    font.weight: Font.Bold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }

                Text {
                    anchors.left: parent.left
                    visible: root.hero.facts.length > 0
                    text: root.hero.facts
                    textFormat: Text.PlainText
                    color: Theme.grey
                    font.pixelSize: 14
                }

                Text {
                    width: parent.width
                    text: root.hero.plot.length > 0 ? root.hero.plot : Tr.tr("vod.noPlotFallback")
                    textFormat: Text.PlainText
                    color: root.hero.plot.length > 0 ? Theme.onVideo : Theme.muted
                    font.italic: root.hero.plot.length === 0
                    font.pixelSize: 14
                    lineHeight: 1.2
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }

                Row {
                    anchors.left: parent.left
                    spacing: 12
                    topPadding: 4
                    Rectangle {
                        id: playButton
                        objectName: "heroPlay"
                        // Enter and Space (KeyboardNavigation).
                        function activate() { root.hero.play() }
                        activeFocusOnTab: true
                        width: playRow.implicitWidth + 32
                        height: 40
                        radius: Theme.buttonRadius
                        color: Theme.accentButton(true, playMouse.pressed, playMouse.containsMouse)
                        Row {
                            id: playRow
                            anchors.centerIn: parent
                            spacing: 8
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "\ue037"
                                textFormat: Text.PlainText
                                font.family: Theme.iconFamily
                                font.pixelSize: 20
                                color: Theme.video
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.hero.series ? Tr.tr("common.watch") : Tr.tr("common.play")
                                textFormat: Text.PlainText
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: Theme.video
                            }
                        }
                        FocusRing {
                            shown: playButton.activeFocus
                            cornerRadius: Theme.buttonRadius
                        }
                        MouseArea {
                            id: playMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.hero.play()
                        }
                    }
                    Rectangle {
                        id: detailsButton
                        objectName: "heroDetails"
                        // Enter and Space (KeyboardNavigation).
                        function activate() { root.hero.details() }
                        activeFocusOnTab: true
                        width: detailRow.implicitWidth + 32
                        height: 40
                        radius: Theme.buttonRadius
                        color: detailMouse.containsMouse ? Theme.alpha(Theme.onVideo, 0.08) : "transparent"
                        border.width: 1
                        border.color: root.hero.accent
                        Row {
                            id: detailRow
                            anchors.centerIn: parent
                            spacing: 8
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "\ue88e"
                                textFormat: Text.PlainText
                                font.family: Theme.iconFamily
                                font.pixelSize: 18
                                color: Theme.onVideo
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: Tr.tr("vod.heroDetails")
                                textFormat: Text.PlainText
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                color: Theme.onVideo
                            }
                        }
                        FocusRing {
                            shown: detailsButton.activeFocus
                            cornerRadius: Theme.buttonRadius
                        }
                        MouseArea {
                            id: detailMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.hero.details()
                        }
                    }
                }
            }

            // The tilted poster of the shown title, on wide windows.
            Item {
                id: poster
                visible: root.hero.showPoster
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: root.hero.posterWidth
                height: root.hero.posterHeight
                transform: Matrix4x4 { matrix: root.hero.posterTransform }

                CardShadow {
                    anchors.fill: parent
                    blur: 28
                    boxRadius: 10
                    offsetX: -8
                    offsetY: 12
                    opacity: 0.55
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: root.hero.background2
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    visible: root.hero.posterImage.length === 0 || art.status === Image.Error
                    gradient: Gradient {
                        orientation: Gradient.Vertical
                        GradientStop { position: 0.0; color: root.hero.background }
                        GradientStop { position: 1.0; color: root.hero.background2 }
                    }
                    Text {
                        anchors.centerIn: parent
                        text: root.hero.letter
                        textFormat: Text.PlainText
                        color: Theme.onVideo
                        font.pixelSize: 88
                        font.weight: Font.Black
                    }
                }
                NetImage {
                    id: art
                    anchors.fill: parent
                    address: root.hero.posterImage
                    radius: 10
                    decodeWidth: 360
                    fadeIn: 200
                }
            }
        }

        // The dots between the arrows, with more than one title.
        Row {
            visible: root.hero.count > 1
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.leftMargin: root.hero.inset
            anchors.bottomMargin: 16
            spacing: 10

            ArrowButton {
                objectName: "heroPrevious"
                glyph: Tr.arrow("\ue5cb")
                onTapped: { const to = root.hero.shiftTarget(-1); if (to >= 0) pages.currentIndex = to }
            }
            Row {
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: root.hero.count
                    delegate: Item {
                        id: dot
                        required property int index
                        width: bar.width + 6
                        height: 4
                        Rectangle {
                            id: bar
                            x: 3
                            width: dot.index === root.hero.currentIndex ? 22 : 7
                            height: 4
                            radius: 2
                            color: dot.index === root.hero.currentIndex ? root.hero.accent : Theme.alpha(Theme.onVideo, 0.30)
                            Behavior on width { NumberAnimation { duration: 200 } }
                            Behavior on color { ColorAnimation { duration: 200 } }
                        }
                    }
                }
            }
            ArrowButton {
                objectName: "heroNext"
                glyph: Tr.arrow("\ue5cc")
                onTapped: { const to = root.hero.shiftTarget(1); if (to >= 0) pages.currentIndex = to }
            }
        }
    }
}
