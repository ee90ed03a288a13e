pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Morvet

// The floating settings panel: six tabs (audio, subtitle, quality, zoom,
// style, speed) over a frosted ground. PlayerSettingsModel holds the lists
// and runs the choices; the panel stays in the tree while the screen is open
// and keeps its tab.
Item {
    id: panel
    property PlayerSettingsModel settings
    property Item backdrop
    signal closeRequested()

    // As wide as the tabs need to show every title whole, at least 360.
    width: Math.max(360, header.implicitWidth + Theme.spacingXs)
    height: 460

    readonly property var tabTitles: [Tr.tr("player.audio"), Tr.tr("player.subtitle"), Tr.tr("player.quality"),
                                      Tr.tr("player.zoom"), Tr.tr("player.style"), Tr.tr("player.speed")]

    // Clicks on the panel stay on the panel.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
    }

    FrostedBackdrop {
        anchors.fill: parent
        source: panel.backdrop
        radius: Theme.cardRadius
        tint: Theme.panelGround
    }
    Rectangle {
        anchors.fill: parent
        radius: Theme.cardRadius
        color: "transparent"
        border.width: 1
        border.color: Theme.hairline
    }

    Item {
        anchors.fill: parent

        // Header: the tabs and the close button.
        RowLayout {
            id: header
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: Theme.spacingXs
            height: 44
            spacing: 2
            Repeater {
                model: panel.tabTitles
                delegate: Item {
                    id: tab
                    required property int index
                    required property string modelData
                    readonly property bool selected: panel.settings && panel.settings.section === tab.index
                    // Measured in bold, so a tab keeps its width when it is chosen.
                    implicitWidth: boldTitle.advanceWidth + 2 * Theme.spacingMd
                    Layout.fillWidth: true
                    Layout.preferredWidth: implicitWidth
                    Layout.minimumWidth: implicitWidth
                    Layout.fillHeight: true
                    TextMetrics {
                        id: boldTitle
                        font.pixelSize: 12
                        font.weight: Font.Bold
                        text: tab.modelData
                    }
                    Text {
                        anchors.centerIn: parent
                        text: tab.modelData
                        textFormat: Text.PlainText
                        color: tab.selected ? Theme.onVideo : Theme.onVideoMuted
                        font.pixelSize: 12
                        font.weight: tab.selected ? Font.Bold : Font.Normal
                    }
                    Rectangle {
                        visible: tab.selected
                        anchors.bottom: parent.bottom
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: parent.width - Theme.spacingSm
                        height: 2
                        radius: 1
                        color: Theme.accent
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: panel.settings.section = tab.index
                    }
                }
            }
            PlayerIconButton {
                Layout.alignment: Qt.AlignVCenter
                glyph: "\ue5cd"
                glyphSize: 18
                onClicked: panel.closeRequested()
            }
        }
        Rectangle {
            id: rule
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: 1
            color: Theme.hairline
        }

        StackLayout {
            anchors.top: rule.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            currentIndex: panel.settings ? panel.settings.section : 0

            TrackList {
                model: panel.settings ? panel.settings.audioTracks : null
                note: panel.settings && !panel.settings.hasAudio ? Tr.tr("player.noAudio") : ""
                onPicked: (row) => panel.settings.selectAudio(row)
            }
            TrackList {
                model: panel.settings ? panel.settings.subtitleTracks : null
                note: panel.settings && !panel.settings.hasSubtitles ? Tr.tr("player.noSubtitle") : ""
                onPicked: (row) => panel.settings.selectSubtitle(row)
            }
            TrackList {
                model: panel.settings ? panel.settings.qualities : null
                note: panel.settings ? panel.settings.qualityNote : ""
                onPicked: (row) => panel.settings.selectQuality(row)
            }
            TrackList {
                model: panel.settings ? panel.settings.zoomModes : null
                note: panel.settings ? panel.settings.zoomNote : ""
                onPicked: (row) => panel.settings.selectZoom(row)
            }
            SubtitleStyleSection {
                settings: panel.settings
            }
            TrackList {
                model: panel.settings ? panel.settings.speeds : null
                onPicked: (row) => panel.settings.selectSpeed(row)
            }
        }
    }
}
