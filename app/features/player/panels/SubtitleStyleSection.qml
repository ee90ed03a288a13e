pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// The style tab: the live subtitle style with a preview. Nothing here is
// saved; the next item returns to the saved style.
Flickable {
    id: section
    property PlayerSettingsModel settings

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 2 * Theme.spacingLg
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    SubtitleStyleView {
        id: liveStyle
    }

    component Label: Text {
        textFormat: Text.PlainText
        color: Theme.onVideoMuted
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }

    component Swatches: Row {
        id: swatches
        property ChoiceListModel choices
        signal picked(int row)
        spacing: Theme.spacingSm
        Repeater {
            model: swatches.choices
            delegate: Item {
                id: swatch
                required property int index
                required property color swatch
                required property bool transparent
                required property bool selected
                width: 28
                height: 28
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: swatch.swatch
                    border.width: swatch.selected ? 2.5 : 1
                    border.color: swatch.selected ? Theme.accent : Theme.hairline
                }
                Text {
                    anchors.centerIn: parent
                    visible: swatch.transparent
                    text: "\ue5cd"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 14
                    color: Theme.onVideoMuted
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: swatches.picked(swatch.index)
                }
            }
        }
    }

    // Never takes the key focus: the player's keys stay with the screen
    // (a focused slider would take the arrows for itself).
    component StepSlider: Slider {
        id: slider
        focusPolicy: Qt.NoFocus
        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 4
            radius: 2
            color: Theme.seekTrack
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
            width: 14
            height: 14
            radius: 7
            color: Theme.onVideo
        }
    }

    ColumnLayout {
        id: column
        x: Theme.spacingLg
        y: Theme.spacingLg
        width: section.width - 2 * Theme.spacingLg
        spacing: Theme.spacingSm

        // The preview line, in the live style, over a stand-in picture.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(64, preview.implicitHeight - 2 * preview.bleed + 2 * Theme.spacingMd)
            radius: Theme.buttonRadius
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.sceneTop }
                GradientStop { position: 1; color: Theme.sceneBottom }
            }
            clip: true
            SubtitleText {
                id: preview
                objectName: "stylePreview"
                anchors.centerIn: parent
                width: implicitWidth
                height: implicitHeight
                maxWidth: parent.width - 2 * Theme.spacingSm + 2 * preview.bleed
                lines: [Tr.tr("player.exampleSubtitle")]
                textStyle: liveStyle
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacingSm
            Label { text: Tr.tr("player.fontSize") }
            Item { Layout.fillWidth: true }
            Label {
                text: section.settings ? section.settings.fontSizeText : ""
                color: Theme.onVideo
            }
        }
        StepSlider {
            Layout.fillWidth: true
            from: 14
            to: 96
            stepSize: 2
            snapMode: Slider.SnapAlways
            value: section.settings ? section.settings.fontSize : 14
            onMoved: section.settings.setFontSize(value)
        }

        Label { text: Tr.tr("player.color") }
        Swatches {
            choices: section.settings ? section.settings.textColors : null
            onPicked: (row) => section.settings.pickTextColor(row)
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacingSm
            Label { text: Tr.tr("player.outline") }
            Item { Layout.fillWidth: true }
            Label {
                text: section.settings ? section.settings.outlineWidthText : ""
                color: Theme.onVideo
            }
        }
        Swatches {
            choices: section.settings ? section.settings.outlineColors : null
            onPicked: (row) => section.settings.pickOutlineColor(row)
        }
        StepSlider {
            Layout.fillWidth: true
            from: 0
            to: 6
            stepSize: 0.5
            snapMode: Slider.SnapAlways
            value: section.settings ? section.settings.outlineWidth : 0
            onMoved: section.settings.setOutlineWidth(value)
        }

        Label {
            Layout.topMargin: Theme.spacingSm
            text: Tr.tr("player.background")
        }
        Swatches {
            choices: section.settings ? section.settings.backgroundColors : null
            onPicked: (row) => section.settings.pickBackground(row)
        }

        Label {
            Layout.topMargin: Theme.spacingSm
            text: Tr.tr("player.weight")
        }
        Row {
            spacing: Theme.spacingSm
            Repeater {
                model: section.settings ? section.settings.weights : null
                delegate: Rectangle {
                    id: chip
                    required property int index
                    required property string labelKey
                    required property int weight
                    required property bool selected
                    width: chipText.implicitWidth + 2 * Theme.spacingMd
                    height: 30
                    radius: 15
                    color: chip.selected ? Theme.accentFaint : "transparent"
                    border.width: 1
                    border.color: chip.selected ? Theme.accent : Theme.hairline
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: Tr.tr(chip.labelKey)
                        textFormat: Text.PlainText
                        color: chip.selected ? Theme.accent : Theme.onVideo
                        font.pixelSize: 13
                        font.weight: chip.weight
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: section.settings.pickWeight(chip.index)
                    }
                }
            }
        }
    }
}
