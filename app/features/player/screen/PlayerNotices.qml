import QtQuick
import Morvet

// The player's notices at the top right, one under the other: what went
// wrong, then the screenshot, then the download. A notice that is not shown
// takes no room, and the ones under it move up.
Column {
    id: notices
    required property PlayerViewModel vm

    spacing: Theme.spacingSm

    move: Transition {
        NumberAnimation { properties: "y"; duration: 180; easing.type: Easing.OutCubic }
    }

    PlayerNotice {
        objectName: "errorNotice"
        anchors.right: parent.right
        textKey: notices.vm.noticeKey
        onDismissed: notices.vm.dismissNotice()
    }
    ScreenshotToast {
        objectName: "screenshotToast"
        anchors.right: parent.right
        captures: notices.vm.captures
    }
    DownloadToast {
        objectName: "downloadToast"
        anchors.right: parent.right
        downloads: notices.vm.downloads
    }
}
