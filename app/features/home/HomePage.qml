pragma ComponentBehavior: Bound
import QtQuick
import Morvet

// The page of "/home": while the sources load, a spinner; without a source,
// the welcome; otherwise the hero carousel over the stack of rows, or, when
// the sources have nothing that home shows, a note that leads to them.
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
            objectName: "addFirstSource"
            text: "\u002b  " + Tr.tr("home.addFirstSource")
            onClicked: vm.addSource()
        }
    }

    // The rows are made as they come into view (and a little before), so
    // the page loads the artwork of what is on the screen, not of the whole
    // stack.
    HeaderedListView {
        id: stack
        objectName: "homeRows"
        anchors.fill: parent
        visible: vm.state === "rows"
        cacheBuffer: 400
        boundsBehavior: Flickable.DragOverBounds
        bottomMargin: 30
        model: vm.rows

        headerContent: Component {
            HeroCarousel {
                width: stack.width
                items: vm.hero
                onPlay: index => vm.playHero(index)
                onDetails: index => vm.openHeroDetails(index)
            }
        }

        delegate: HomeRow {
            width: stack.width
            onTapped: (rowId, index) => vm.openRowItem(rowId, index)
        }
    }

    EmptyStateView {
        objectName: "homeNothingToShow"
        anchors.fill: parent
        visible: vm.state === "rows" && vm.nothingToShow
        icon: "\ue04a"
        title: Tr.tr("home.nothingToShow")
        message: Tr.tr("home.nothingToShowMsg")
        AccentButton {
            text: Tr.tr("home.openSources")
            onClicked: vm.openSources()
        }
    }
}
