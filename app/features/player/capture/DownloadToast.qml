import QtQuick
import Morvet

// The download notice: saved (with the file's name and a link that shows it
// in the file manager), failed (with the reason), cancelled or not possible.
// Its 5-second time is kept by PlayerDownloads.
PlayerToastCard {
    id: toast
    required property PlayerDownloads downloads

    readonly property int outcome: toast.downloads.toastState

    shown: toast.downloads.toastShown
    cardKey: toast.downloads.toastKey
    glyph: toast.outcome === PlayerDownloads.Success ? "\ue86c" : toast.outcome === PlayerDownloads.Cancelled ? "\ue5c9" : "\ue000"
    glyphColor: toast.outcome === PlayerDownloads.Success ? Theme.accent
              : toast.outcome === PlayerDownloads.Cancelled ? Theme.grey : Theme.danger
    title: toast.downloads.toastTitleKey !== "" ? Tr.tr(toast.downloads.toastTitleKey) : ""
    detail: toast.outcome === PlayerDownloads.Error ? toast.downloads.toastMessage : toast.downloads.toastFileName
    detailLines: toast.outcome === PlayerDownloads.Error ? 2 : 1
    linkShown: toast.downloads.toastCanOpenFolder
    onDismissed: toast.downloads.dismiss()
    onLinkActivated: toast.downloads.openFolder()
}
