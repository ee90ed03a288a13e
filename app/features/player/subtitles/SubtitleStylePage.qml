pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// "/sources/subtitle-style": the saved subtitle style with a live preview.
Rectangle {
    id: root
    required property var page
    required property Router router

    color: Theme.background
    palette.toolTipBase: Theme.surfaceHigh
    palette.toolTipText: Theme.text

    SubtitleStyleViewModel { id: vm }
    SubtitleStyleView { id: liveStyle }

    component Header: RowLayout {
        id: headerRow
        property string title: ""
        property string value: ""
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacingMd
        Text {
            Layout.fillWidth: true
            text: headerRow.title
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: Theme.fontCaption
            font.weight: Font.ExtraBold
            font.letterSpacing: 1.4
        }
        Text {
            visible: headerRow.value !== ""
            text: headerRow.value
            textFormat: Text.PlainText
            color: Theme.label
            font.pixelSize: Theme.fontSmall
            font.weight: Font.DemiBold
        }
    }

    component Swatches: Flow {
        id: swatches
        property ChoiceListModel choices
        signal picked(int row)
        Layout.fillWidth: true
        spacing: Theme.spacingMd
        Repeater {
            model: swatches.choices
            delegate: Item {
                id: swatch
                required property int index
                required property color swatch
                required property bool transparent
                required property bool selected
                // Enter and Space (KeyboardNavigation).
                function activate() { swatches.picked(swatch.index) }
                activeFocusOnTab: true
                width: 32
                height: 32
                // A light ground under the colour, so that shades of a
                // translucent colour tell apart on the dark page.
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    visible: !swatch.transparent
                    color: Theme.label
                }
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: swatch.swatch
                    border.width: 1
                    border.color: Theme.hairline
                }
                // The choice is ringed outside the swatch, which keeps its
                // own colour.
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -4
                    radius: width / 2
                    visible: swatch.selected
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.accent
                }
                Text {
                    anchors.centerIn: parent
                    visible: swatch.transparent
                    text: "\ue5cd"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 16
                    color: Theme.label
                }
                FocusRing {
                    shown: swatch.activeFocus
                    gap: 7
                    cornerRadius: 16
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: swatches.picked(swatch.index)
                }
            }
        }
    }

    component StepSlider: Slider {
        id: slider
        property string valueText: ""
        Layout.fillWidth: true
        snapMode: Slider.SnapAlways
        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 4
            radius: 2
            color: Theme.fill
            // The filled part starts where the slider starts: at the right
            // when the window is mirrored.
            Rectangle {
                x: slider.mirrored ? parent.width - width : 0
                width: slider.position * parent.width
                height: parent.height
                radius: 2
                color: Theme.accent
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: 18
            height: 18
            radius: 9
            color: Theme.accent
            // The value while dragged.
            Text {
                visible: slider.pressed
                anchors.bottom: parent.top
                anchors.bottomMargin: 6
                anchors.horizontalCenter: parent.horizontalCenter
                leftPadding: 8
                rightPadding: 8
                topPadding: 4
                bottomPadding: 4
                text: slider.valueText
                textFormat: Text.PlainText
                color: Theme.onAccent
                font.pixelSize: Theme.fontCaption
                font.weight: Font.Bold
                Rectangle {
                    anchors.fill: parent
                    z: -1
                    radius: height / 2
                    color: Theme.accent
                }
            }
        }
    }

    RowLayout {
        id: topBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.topMargin: 56
        anchors.leftMargin: Theme.pageMargin - Theme.spacingSm
        width: Math.min(root.width - 2 * Theme.pageMargin, 880)
        spacing: Theme.spacingSm
        IconButton {
            glyph: Tr.arrow("\ue5c4")
            tip: Tr.tr("common.back")
            onClicked: root.router.pop()
        }
        Text {
            Layout.fillWidth: true
            text: Tr.tr("player.subtitleStyleSection")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.fontTitle
            font.weight: Font.Bold
            font.letterSpacing: -0.2
            elide: Text.ElideRight
        }
    }

    Spinner {
        anchors.centerIn: parent
        visible: vm.loading
        size: 36
    }
    Text {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.pageMargin, 560)
        visible: vm.error !== ""
        text: vm.error
        textFormat: Text.PlainText
        color: Theme.label
        font.pixelSize: Theme.fontBody
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    Flickable {
        id: scroller
        visible: !vm.loading && vm.error === ""
        anchors.top: topBar.bottom
        anchors.topMargin: Theme.spacingLg
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.implicitHeight + 96
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.leftMargin: Theme.pageMargin
            width: Math.min(root.width - 2 * Theme.pageMargin, 880)
            spacing: Theme.spacingSm

            Text {
                Layout.fillWidth: true
                text: Tr.tr("player.subtitleStyleDesc")
                textFormat: Text.PlainText
                color: Theme.label
                font.pixelSize: Theme.fontBody
                wrapMode: Text.Wrap
            }

            // The preview, drawn in the live style over a stand-in picture;
            // it grows with the text, and the controls move down.
            Rectangle {
                objectName: "preview"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingMd
                Layout.preferredHeight: Math.max(140, preview.implicitHeight - 2 * preview.bleed + 2 * Theme.spacingXl)
                radius: Theme.cardRadius
                gradient: Gradient {
                    GradientStop { position: 0; color: Theme.sceneTop }
                    GradientStop { position: 1; color: Theme.sceneBottom }
                }
                border.width: 1
                border.color: Theme.hairline
                clip: true
                SubtitleText {
                    id: preview
                    objectName: "previewText"
                    anchors.centerIn: parent
                    width: implicitWidth
                    height: implicitHeight
                    maxWidth: parent.width - 2 * Theme.spacingLg + 2 * preview.bleed
                    lines: [Tr.tr("player.exampleSubtitle")]
                    textStyle: liveStyle
                }
            }

            Header {
                title: Tr.tr("player.fontSize")
                value: vm.fontSizeText
            }
            StepSlider {
                objectName: "sizeSlider"
                from: 14
                to: 96
                stepSize: 2
                value: vm.fontSize
                valueText: vm.fontSizeText
                onMoved: vm.setFontSize(value)
                onPressedChanged: if (!pressed) vm.settle()
            }

            Header { title: Tr.tr("player.color") }
            Swatches {
                choices: vm.textColors
                onPicked: (row) => vm.pickTextColor(row)
            }

            Header {
                title: Tr.tr("player.outline")
                value: vm.outlineWidthText
            }
            Swatches {
                choices: vm.outlineColors
                onPicked: (row) => vm.pickOutlineColor(row)
            }
            StepSlider {
                objectName: "outlineSlider"
                from: 0
                to: 6
                stepSize: 0.5
                value: vm.outlineWidth
                valueText: vm.outlineWidthText
                onMoved: vm.setOutlineWidth(value)
                onPressedChanged: if (!pressed) vm.settle()
            }

            Header { title: Tr.tr("player.background") }
            Swatches {
                choices: vm.backgroundColors
                onPicked: (row) => vm.pickBackground(row)
            }

            Header { title: Tr.tr("player.weight") }
            Row {
                spacing: Theme.spacingSm
                Repeater {
                    model: vm.weights
                    delegate: Rectangle {
                        id: chip
                        required property int index
                        required property string labelKey
                        required property int weight
                        required property bool selected
                        // Enter and Space (KeyboardNavigation).
                        function activate() { vm.pickWeight(chip.index) }
                        activeFocusOnTab: true
                        width: chipText.implicitWidth + 2 * Theme.spacingLg
                        height: 36
                        radius: 18
                        color: chip.selected ? Theme.accent : Theme.surfaceHigh
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            text: Tr.tr(chip.labelKey)
                            textFormat: Text.PlainText
                            color: chip.selected ? Theme.onAccent : Theme.label
                            font.pixelSize: Theme.fontSmall
                            font.weight: chip.weight
                        }
                        FocusRing {
                            shown: chip.activeFocus
                            cornerRadius: 18
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: vm.pickWeight(chip.index)
                        }
                    }
                }
            }
        }
    }
}
