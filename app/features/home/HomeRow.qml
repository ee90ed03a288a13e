import QtQuick
import Morvet

// One row of the home page's stack, drawn by the view its kind names, under
// its top margin. A row whose view shows nothing takes no space.
Item {
    id: homeRow
    objectName: "row:" + rowId
    required property string rowId
    required property string titleKey
    required property string view
    required property int topMargin
    required property HomeItemsModel items
    required property LiveTilesModel liveTiles
    required property NewEpisodesModel episodes
    signal tapped(string rowId, int index)

    readonly property Item shown: view === "backdrop" ? backdrop
                                : view === "live" ? live
                                : view === "newEpisodes" ? newEpisodes
                                : poster
    height: shown.visible && shown.height > 0 ? shown.height + topMargin : 0

    RowCarousel {
        id: poster
        y: homeRow.topMargin
        width: homeRow.width
        inset: Theme.spacingXl // as the other rows
        visible: homeRow.view === "poster" && homeRow.items !== null && homeRow.items.count > 0
        title: Tr.tr(homeRow.titleKey)
        items: homeRow.view === "poster" ? homeRow.items : null
        onTapped: index => homeRow.tapped(homeRow.rowId, index)
    }
    BackdropRow {
        id: backdrop
        y: homeRow.topMargin
        width: homeRow.width
        title: Tr.tr(homeRow.titleKey)
        items: homeRow.view === "backdrop" ? homeRow.items : null
        onTapped: index => homeRow.tapped(homeRow.rowId, index)
    }
    LiveChannelsRow {
        id: live
        y: homeRow.topMargin
        width: homeRow.width
        title: Tr.tr(homeRow.titleKey)
        channels: homeRow.liveTiles
        onTapped: index => homeRow.tapped(homeRow.rowId, index)
    }
    NewEpisodesRow {
        id: newEpisodes
        y: homeRow.topMargin
        width: homeRow.width
        title: Tr.tr(homeRow.titleKey)
        episodes: homeRow.episodes
    }
}
