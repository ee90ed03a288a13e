import QtQuick
import Morvet

// The channels tab: the live hero carousel (only when it has cards), then
// the category browser of channel tiles with the collections "favs" and
// "recent".
Item {
    id: tab
    required property MediaListModel channels
    required property Router router

    LiveChannelsViewModel {
        id: vm
        channels: tab.channels
        router: tab.router
    }

    LiveHeroCarousel {
        id: hero
        anchors.top: parent.top
        anchors.topMargin: vm.hero.count > 0 ? Theme.spacingMd : 0
        anchors.left: parent.left
        anchors.right: parent.right
        model: vm.hero
        visible: vm.hero.count > 0
        height: vm.hero.count > 0 ? 200 : 0
    }

    CategoryBrowseLayout {
        anchors.top: hero.bottom
        anchors.topMargin: Theme.spacingSm
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        model: vm.browse
        maxCrossAxisExtent: 220
        childAspectRatio: 16 / 11
        // The grid makes its tiles in a context of its own, so the tile
        // reaches this tab's view model through the document's context.
        delegate: Component {
            ChannelTile {
                id: channelTile
                nowPlaying: vm.nowPlaying(channelTile.row, vm.revision) // qmllint disable unqualified
                onOpened: row => vm.open(row) // qmllint disable unqualified
                onStarred: row => vm.toggleFavourite(row) // qmllint disable unqualified
            }
        }
    }
}
