import QtQuick
import Morvet

// "/library": the favourite channels, movies and series.
LibrarySelectPage {
    id: screen
    required property var page

    vm: LibraryViewModel { router: screen.router }
    title: Tr.tr("library.title")
    removeLabel: Tr.tr("common.remove")
    confirmAllText: Tr.tr("library.confirmAll")
    confirmSelectedText: Tr.plural("library.confirmSelected", screen.vm.selectedCount, { n: screen.vm.selectedCount })
    emptyIcon: "\ue87d"
    emptyTitle: Tr.tr("library.empty")
    emptyMessage: Tr.tr("library.emptyMsg")
    ratio: 20 / 33
    showProgress: false
}
