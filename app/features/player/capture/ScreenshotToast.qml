import QtQuick
import Morvet

// The screenshot notice: the saved picture's name with a link to its folder,
// or the failure. Its 4-second time is kept by PlayerCaptures.
PlayerToastCard {
    id: toast
    required property PlayerCaptures captures

    shown: toast.captures.shown
    cardKey: toast.captures.fileName
    glyph: toast.captures.isError ? "\ue000" : "\ue412"
    glyphColor: toast.captures.isError ? Theme.danger : Theme.accent
    title: toast.captures.isError ? Tr.tr("player.captureFailed") : Tr.tr("player.captureSaved")
    detail: toast.captures.isError ? "" : toast.captures.fileName
    linkShown: toast.captures.canOpenFolder
    onDismissed: toast.captures.dismiss()
    onLinkActivated: toast.captures.openFolder()
}
