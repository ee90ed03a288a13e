import QtQuick
import Morvet

// "/continue": the movies and series begun and not finished.
LibrarySelectPage {
    id: screen
    required property var page

    vm: ContinueWatchingViewModel { router: screen.router }
    title: Tr.tr("continueWatching.title")
    removeLabel: Tr.tr("common.delete")
    confirmAllText: Tr.tr("continueWatching.confirmAll")
    confirmSelectedText: Tr.plural("continueWatching.confirmSelected", screen.vm.selectedCount, { n: screen.vm.selectedCount })
    emptyIcon: "\ue889"
    emptyTitle: Tr.tr("continueWatching.empty")
    emptyMessage: Tr.tr("continueWatching.emptyMsg")
    ratio: 20 / 37
    showProgress: true
}
