pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Morvet

// The page of "/movies" and "/series": the catalogue of one kind by
// category, with the collections favourites, top rated, newest and recently
// added, the category hero above the grid and a tile per title.
Rectangle {
    id: browsePage
    required property var page
    required property Router router

    color: Theme.background

    VodBrowseViewModel {
        id: vm
        kind: browsePage.page.name === "series" ? "series" : "movie"
        router: browsePage.router
    }

    Component {
        id: tileComponent
        Item {
            id: tile
            required property int row
            required property string name
            required property string poster

            PosterCard {
                id: card
                width: tile.width
                height: tile.width * 1.5
                name: tile.name
                poster: tile.poster
                onTapped: vm.browse.activate(tile.row)
            }
            Text {
                anchors.top: card.bottom
                anchors.topMargin: 6
                anchors.left: parent.left
                anchors.right: parent.right
                text: tile.name
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.label
                font.pixelSize: 12
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }

    Component {
        id: heroComponent
        MovieCategoryHero {
            hero: vm.hero
        }
    }

    CategoryBrowseLayout {
        anchors.fill: parent
        visible: !vm.loading && !vm.empty && vm.error === ""
        model: vm.browse
        delegate: tileComponent
        header: heroComponent
        maxCrossAxisExtent: 180
        childAspectRatio: 10 / 17
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: vm.loading
        visible: running
    }

    Text {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 560)
        visible: vm.error !== ""
        horizontalAlignment: Text.AlignHCenter
        text: Tr.tr("common.error") + ": " + vm.error
        textFormat: Text.PlainText
        color: Theme.label
        font.pixelSize: 15
        wrapMode: Text.Wrap
    }

    EmptyStateView {
        anchors.fill: parent
        visible: vm.empty
        icon: vm.kind === "series" ? "\ue333" : "\ue02c"
        title: Tr.tr(vm.emptyTitleKey)
        message: Tr.tr("movies.noContentMsg")
        AccentButton {
            text: Tr.tr("sources.add")
            onClicked: vm.addSource()
        }
    }
}
