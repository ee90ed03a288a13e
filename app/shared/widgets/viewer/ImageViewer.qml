import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Window
import Morvet

// The full-window gallery: one page per image, zoom with the wheel or a
// pinch, pan when zoomed, arrows and Escape, and saving the current image
// into the user's photos. Opened by ImageViewer.show through open(); it
// destroys itself when closed.
Popup {
    id: viewer
    required property list<string> urls
    required property string title
    required property int initialIndex

    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose

    T.Overlay.modal: Rectangle { color: Theme.alpha(Theme.video, 0.87) }
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 180 } }
    background: Rectangle { color: Theme.alpha(Theme.video, 0.92) }

    onOpened: pager.forceActiveFocus()
    onClosed: {
        viewerModel.close()
        viewer.destroy()
    }

    ImageViewerModel {
        id: viewerModel
        urls: viewer.urls
        title: viewer.title
        index: pager.currentIndex
    }

    ListView {
        id: pager
        objectName: "viewerPager"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 220
        boundsBehavior: Flickable.StopAtBounds
        model: viewer.urls
        currentIndex: viewer.initialIndex
        cacheBuffer: width
        focus: true
        readonly property ImageViewerPage currentPage: currentItem as ImageViewerPage
        interactive: !(currentPage && currentPage.zoomed)

        Keys.onPressed: (event) => {
            const action = viewerModel.handleKey(event.key, event.isAutoRepeat)
            if (action === ImageViewerModel.PassOn)
                return
            event.accepted = true
            if (action === ImageViewerModel.Close)
                viewer.close()
            else if (action === ImageViewerModel.Previous)
                pager.decrementCurrentIndex()
            else if (action === ImageViewerModel.Next)
                pager.incrementCurrentIndex()
        }

        delegate: ImageViewerPage {
            id: page
            readonly property ListView owner: ListView.view as ListView
            width: page.owner.width
            height: page.owner.height
            decodeWidth: ViewMetrics.decodeWidth(page.owner.width, Screen.devicePixelRatio)
        }

        // A click anywhere on the pages closes the viewer.
        TapHandler {
            onTapped: viewer.close()
        }
    }

    Row {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 16
        anchors.rightMargin: 16
        spacing: 6

        Text {
            objectName: "viewerCounter"
            visible: viewerModel.showCounter
            anchors.verticalCenter: parent.verticalCenter
            rightPadding: 8
            text: viewerModel.counter
            textFormat: Text.PlainText
            color: Theme.alpha(Theme.onChrome, 0.7)
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        ViewerButton {
            objectName: "viewerSave"
            glyph: "\ue2c4"
            tip: viewerModel.saveTooltip
            busy: viewerModel.busy
            onClicked: viewerModel.save()
        }
        ViewerButton {
            objectName: "viewerClose"
            glyph: "\ue5cd"
            tip: viewerModel.closeTooltip
            busy: false
            onClicked: viewer.close()
        }
    }

    Rectangle {
        objectName: "viewerNotice"
        visible: viewerModel.notice.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
        width: notice.implicitWidth + 36
        height: notice.implicitHeight + 22
        radius: 10
        color: Theme.alpha(Theme.video, 0.55)
        border.width: 1
        border.color: Theme.alpha(Theme.onChrome, 0.08)
        Text {
            id: notice
            anchors.centerIn: parent
            text: viewerModel.notice
            textFormat: Text.PlainText
            color: Theme.onChrome
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
}
