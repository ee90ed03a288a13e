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
            objectName: "addFirstSource"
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
                delegate: HomeRow {
                    width: column.width
                    onTapped: (rowId, index) => vm.openRowItem(rowId, index)
                }
            }

            Item { width: 1; height: 30 }
        }
    }
}
