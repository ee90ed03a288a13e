pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// The episode picker: a frosted sheet that slides up from the bottom of the
// player over a dimmed screen, one season at a time (a season chooser when
// the series has several), the episode playing marked. A tap on the dimmed
// area closes it. EpisodePickerModel holds the seasons and rows and runs the
// choice.
Item {
    id: sheet
    required property EpisodePickerModel picker
    property Item backdrop

    readonly property bool opened: sheet.picker.opened
    // 0 closed .. 1 open.
    property real reveal: opened ? 1 : 0
    Behavior on reveal { NumberAnimation { duration: sheet.opened ? 90 : 80; easing.type: Easing.OutCubic } }

    visible: reveal > 0

    // The dimmed screen behind the sheet.
    Rectangle {
        anchors.fill: parent
        color: Theme.alpha(Theme.video, 0.35 * sheet.reveal)
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onClicked: sheet.picker.close()
            onWheel: (wheel) => { wheel.accepted = true }
        }
    }

    Item {
        id: panel
        width: Math.min(760, sheet.width)
        height: Math.min(sheet.height * 0.7, column.implicitHeight)
        x: (sheet.width - width) / 2
        y: sheet.height - height * sheet.reveal

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
        }

        // Frosted like the information panel, the top corners rounded (the
        // bottom ones lie below the window's edge).
        Item {
            anchors.fill: parent
            anchors.bottomMargin: -16
            // The blur below the rounded top; the tint covers both.
            FrostedBackdrop {
                anchors.fill: parent
                anchors.topMargin: 16
                source: sheet.backdrop
                tint: "transparent"
            }
            Rectangle {
                anchors.fill: parent
                radius: 16
                color: Theme.alpha(Theme.chrome, 0.82)
            }
            Rectangle {
                anchors.fill: parent
                radius: 16
                color: "transparent"
                border.width: 1
                border.color: Theme.hairline
            }
        }

        ColumnLayout {
            id: column
            anchors.fill: parent
            spacing: 0

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: Theme.spacingSm
                Layout.preferredWidth: 40
                Layout.preferredHeight: 4
                radius: 2
                color: Theme.alpha(Theme.onVideo, 0.3)
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingXl
                Layout.rightMargin: Theme.spacingMd
                Layout.topMargin: Theme.spacingSm
                spacing: Theme.spacingMd
                Text {
                    text: Tr.tr("player.episodes")
                    textFormat: Text.PlainText
                    color: Theme.onVideo
                    font.pixelSize: Theme.fontHeading
                    font.weight: Font.Bold
                }
                SeasonDropdown {
                    picker: sheet.picker
                    visible: sheet.picker.seasonMode === 2
                }
                Text {
                    visible: sheet.picker.seasonMode === 1
                    text: Tr.tr("series.season") + " " + sheet.picker.seasonNumber
                    textFormat: Text.PlainText
                    color: Theme.onVideoMuted
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                }
                Item { Layout.fillWidth: true }
                PlayerIconButton {
                    glyph: "\ue5cd"
                    glyphSize: 22
                    tip: Tr.tr("common.close")
                    onClicked: sheet.picker.close()
                }
            }

            Text {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingXl
                Layout.rightMargin: Theme.spacingXl
                Layout.bottomMargin: Theme.spacingMd
                text: sheet.picker.seriesName
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.onVideoMuted
                font.pixelSize: Theme.fontSmall
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Theme.hairline
            }

            ListView {
                id: list
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitHeight: contentHeight + Theme.spacingSm
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: sheet.picker.episodes
                ScrollBar.vertical: ScrollBar {}
                // The episode playing is in view when the sheet opens.
                onCountChanged: if (sheet.picker.currentRow >= 0) positionViewAtIndex(sheet.picker.currentRow, ListView.Contain)

                // One episode: its number, picture with a play symbol, title,
                // meta line and plot; the one playing on an accent ground.
                delegate: Rectangle {
                    id: row
                    required property int index
                    required property int number
                    required property string title
                    required property string meta
                    required property string plot
                    required property string image
                    required property bool current

                    width: ListView.view.width
                    height: rowLayout.implicitHeight + 2 * Theme.spacingMd
                    color: row.current ? Theme.alpha(Theme.accent, 0.18)
                                       : rowHover.hovered ? Theme.alpha(Theme.surfaceHigh, 0.9) : "transparent"
                    Behavior on color { ColorAnimation { duration: 140 } }

                    RowLayout {
                        id: rowLayout
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: Theme.spacingXl
                        anchors.rightMargin: Theme.spacingXl
                        spacing: Theme.spacingLg

                        Text {
                            Layout.preferredWidth: 28
                            horizontalAlignment: Text.AlignHCenter
                            text: row.number
                            textFormat: Text.PlainText
                            color: row.current ? Theme.accent : Theme.onVideoMuted
                            font.pixelSize: Theme.fontSubtitle
                            font.weight: Font.Bold
                        }
                        Item {
                            Layout.preferredWidth: 160
                            Layout.preferredHeight: 90
                            Layout.alignment: Qt.AlignTop
                            Rectangle {
                                anchors.fill: parent
                                radius: Theme.buttonRadius
                                color: Theme.surface
                            }
                            NetImage {
                                anchors.fill: parent
                                address: row.image
                                radius: Theme.buttonRadius
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: Theme.buttonRadius
                                color: Theme.alpha(Theme.video, row.current ? 0.25 : rowHover.hovered ? 0.3 : 0.5)
                                Behavior on color { ColorAnimation { duration: 140 } }
                            }
                            Rectangle {
                                anchors.centerIn: parent
                                width: 36
                                height: 36
                                radius: 18
                                color: row.current ? Theme.accent : "transparent"
                                Text {
                                    anchors.centerIn: parent
                                    text: "\ue037"
                                    textFormat: Text.PlainText
                                    font.family: Theme.iconFamily
                                    font.pixelSize: row.current ? 24 : 32
                                    color: row.current ? Theme.onAccent : Theme.onVideo
                                }
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            spacing: 3
                            Text {
                                Layout.fillWidth: true
                                text: row.title
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: row.current ? Theme.accent : Theme.onVideo
                                font.pixelSize: Theme.fontBody
                                font.weight: Font.Bold
                            }
                            Text {
                                Layout.fillWidth: true
                                text: row.meta
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: Theme.onVideoMuted
                                font.pixelSize: Theme.fontCaption
                            }
                            Text {
                                Layout.fillWidth: true
                                visible: row.plot !== ""
                                text: row.plot
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                color: Theme.onVideoMuted
                                font.pixelSize: Theme.fontSmall
                                lineHeight: 1.2
                            }
                        }
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: Theme.spacingXl
                        anchors.rightMargin: Theme.spacingXl
                        height: 1
                        visible: row.index < row.ListView.view.count - 1
                        color: Theme.hairline
                    }
                    HoverHandler {
                        id: rowHover
                        cursorShape: Qt.PointingHandCursor
                    }
                    TapHandler {
                        onTapped: sheet.picker.pick(row.index)
                    }
                }
            }
        }
    }

    // The season chooser: "Season 1", "Season 2", ... without an underline.
    component SeasonDropdown: ComboBox {
        id: combo
        required property EpisodePickerModel picker
        model: combo.picker.seasons
        textRole: "label"
        currentIndex: combo.picker.seasons.selectedRow
        displayText: Tr.tr("series.season") + " " + combo.picker.seasonNumber
        onActivated: (row) => combo.picker.selectSeason(row)
        implicitHeight: 36
        font.pixelSize: Theme.fontBody
        font.weight: Font.DemiBold

        background: Rectangle {
            implicitWidth: 140
            radius: Theme.buttonRadius
            color: combo.hovered || combo.popup.visible ? Theme.frostedHover : Theme.frosted
        }
        contentItem: Text {
            // The padding at the start of the reading, the arrow at its
            // end: both swap sides when mirrored.
            leftPadding: combo.mirrored ? combo.indicator.width + Theme.spacingSm : Theme.spacingMd
            rightPadding: combo.mirrored ? Theme.spacingMd : combo.indicator.width + Theme.spacingSm
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            text: combo.displayText
            textFormat: Text.PlainText
            font: combo.font
            color: Theme.onVideo
            elide: Text.ElideRight
        }
        indicator: Text {
            x: combo.mirrored ? Theme.spacingSm : combo.width - width - Theme.spacingSm
            y: (combo.height - height) / 2
            text: "\ue5c5"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: Theme.onVideo
        }
        delegate: Component {
            ItemDelegate {
                id: entry
                required property int index
                required property string label
                required property bool selected
                width: combo.width
                highlighted: combo.highlightedIndex === entry.index
                contentItem: Text {
                    text: Tr.tr("series.season") + " " + entry.label
                    textFormat: Text.PlainText
                    color: entry.selected ? Theme.accent : Theme.onVideo
                    font.pixelSize: Theme.fontBody
                    font.weight: entry.selected ? Font.Bold : Font.Normal
                }
                background: Rectangle {
                    color: entry.highlighted ? Theme.surfaceHigh : "transparent"
                }
            }
        }
        // The list keeps the style's own popup, in the sheet's colours.
        palette.window: Theme.surface
        palette.windowText: Theme.onVideo
        palette.text: Theme.onVideo
    }
}
