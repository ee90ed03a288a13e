pragma ComponentBehavior: Bound
import QtQuick
import Morvet

// The page of "/home": while the sources load, a spinner; without a source,
// the welcome; otherwise the hero carousel over the stack of rows.
Rectangle {
    id: homePage
    required property var page
    required property Router router

    color: Theme.background

    HomeViewModel {
        id: vm
        router: homePage.router
    }

    Spinner {
        anchors.centerIn: parent
        visible: vm.state === "loading"
        size: 36
    }

    EmptyStateView {
        anchors.fill: parent
        visible: vm.state === "welcome"
        icon: "\ue333"
        title: Tr.tr("home.welcome", { appName: vm.appName })
        message: Tr.tr("home.welcomeMsg")
        AccentButton {
            text: "\u002b  " + Tr.tr("home.addFirstSource")
            onClicked: vm.addSource()
        }
    }

    Flickable {
        id: stack
        objectName: "homeRows"
        anchors.fill: parent
        visible: vm.state === "rows"
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.DragOverBounds
        flickableDirection: Flickable.VerticalFlick

        Column {
            id: column
            width: stack.width

            HeroCarousel {
                width: column.width
                items: vm.hero
                onPlay: index => vm.playHero(index)
                onDetails: index => vm.openHeroDetails(index)
            }

            Repeater {
                model: vm.rows
                delegate: Item {
                    id: rowItem
                    required property string rowId
                    required property string titleKey
                    required property string view
                    required property int topMargin
                    required property HomeItemsModel items
                    required property LiveTilesModel liveTiles
                    required property NewEpisodesModel episodes

                    width: column.width
                    height: loader.status === Loader.Ready && loader.height > 0 ? loader.height + rowItem.topMargin : 0

                    Loader {
                        id: loader
                        y: rowItem.topMargin
                        width: rowItem.width
                        sourceComponent: rowItem.view === "backdrop" ? backdropRow
                                       : rowItem.view === "live" ? liveRow
                                       : rowItem.view === "newEpisodes" ? episodesRow
                                       : posterRow
                    }

                    Component {
                        id: posterRow
                        RowCarousel {
                            title: Tr.tr(rowItem.titleKey)
                            items: rowItem.items
                            onTapped: index => vm.openRowItem(rowItem.rowId, index)
                        }
                    }
                    Component {
                        id: backdropRow
                        BackdropRow {
                            title: Tr.tr(rowItem.titleKey)
                            items: rowItem.items
                            onTapped: index => vm.openRowItem(rowItem.rowId, index)
                        }
                    }
                    Component {
                        id: liveRow
                        LiveChannelsRow {
                            title: Tr.tr(rowItem.titleKey)
                            channels: rowItem.liveTiles
                            onTapped: index => vm.openRowItem(rowItem.rowId, index)
                        }
                    }
                    Component {
                        id: episodesRow
                        NewEpisodesRow {
                            title: Tr.tr(rowItem.titleKey)
                            episodes: rowItem.episodes
                        }
                    }
                }
            }

            Item { width: 1; height: 30 }
        }
    }
}
