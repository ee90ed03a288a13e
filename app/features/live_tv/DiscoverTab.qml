pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Morvet

// The discover tab: the spotlight of one programme on air, then the rows of
// programme cards (on now, starting soon, favourites, ...). Without a guide
// it says so; with nothing on air or starting within the hour as well.
Item {
    id: tab
    required property MediaListModel channels
    required property Router router

    DiscoverViewModel {
        id: vm
        channels: tab.channels
        router: tab.router
    }

    HeaderedListView {
        id: list
        anchors.fill: parent
        visible: vm.state === "rows"
        clip: true
        reuseItems: true
        cacheBuffer: 600
        boundsBehavior: Flickable.StopAtBounds
        topMargin: Theme.spacingXl
        bottomMargin: Theme.spacingXl
        spacing: Theme.spacingXl
        ScrollBar.vertical: ScrollBar {}
        model: vm.rows

        // The spotlight above the rows.
        headerContent: Component {
            Item {
                width: list.width
                height: vm.hasSpotlight ? spotlight.height + Theme.spacingXl : 0
                visible: vm.hasSpotlight
                DiscoverSpotlight {
                    id: spotlight
                    objectName: "discoverSpotlight"
                    x: Theme.spacingXl
                    width: parent.width - 2 * Theme.spacingXl
                    channel: vm.spotlightChannel
                    title: vm.spotlightTitle
                    description: vm.spotlightDescription
                    span: vm.spotlightSpan
                    remaining: vm.spotlightRemaining
                    progress: vm.spotlightProgress
                    logo: vm.spotlightLogo
                    tint: vm.spotlightTint
                    wideLabel: tab.Window.width > 900
                    onWatch: vm.watchSpotlight()
                }
            }
        }

        delegate: Column {
            id: row
            required property string title
            required property LiveCardsModel cards
            width: ListView.view.width
            spacing: Theme.spacingMd

            Text {
                x: Theme.spacingXl
                width: row.width - 2 * Theme.spacingXl
                text: row.title
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.fontHeading
                font.weight: Font.Bold
                elide: Text.ElideRight
            }

            ListView {
                width: row.width
                height: 174
                orientation: ListView.Horizontal
                spacing: Theme.spacingMd
                leftMargin: Theme.spacingXl
                rightMargin: Theme.spacingXl
                clip: true
                reuseItems: true
                boundsBehavior: Flickable.StopAtBounds
                model: row.cards
                delegate: LiveProgramCard {
                    width: 280
                    height: 174
                }
            }
        }
    }

    Spinner {
        anchors.centerIn: parent
        visible: vm.state === ""
        size: 32
    }

    EmptyStateView {
        anchors.fill: parent
        visible: vm.state === "noEpg"
        icon: "\ue1d9"
        title: Tr.tr("live.discoverNoEpgTitle")
        message: Tr.tr("live.discoverNoEpgMsg")
    }

    EmptyStateView {
        anchors.fill: parent
        visible: vm.state === "empty"
        icon: "\uef44"
        title: Tr.tr("live.discoverNoLiveTitle")
        message: Tr.tr("live.discoverNoLiveMsg")
    }
}
