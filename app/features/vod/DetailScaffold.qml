import QtQuick
import Morvet

// The frame of a detail page: a spinner while it loads, the centred error or
// missing text, else the body scrolling under a pinned header that closes
// from 520 to 56 pixels, the hero fading out as it closes and the title
// showing in the closed bar.
Rectangle {
    id: scaffold
    // "loading", "error", "missing" or "ready"
    required property string status
    required property string errorText
    required property string title
    required property Component hero
    default property alias body: column.data
    readonly property real expandedHeight: 520
    readonly property real collapsedHeight: 56
    signal back()
    signal wrongMatch()

    color: Theme.background

    Spinner {
        anchors.centerIn: parent
        visible: scaffold.status === "loading"
        size: 36
    }
    Text {
        objectName: "statusText"
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 640)
        visible: scaffold.status === "error" || scaffold.status === "missing"
        text: scaffold.errorText
        textFormat: Text.PlainText
        color: Theme.grey
        font.pixelSize: Theme.fontSubtitle
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    // In the order Tab takes them: the back arrow, the hero's controls, the
    // wrong-match button, then the body; drawn body first, header over it.
    IconButton {
        objectName: "backButton"
        z: 2
        anchors.left: parent.left
        anchors.leftMargin: 12
        y: 8
        width: 40
        height: 40
        glyph: Tr.arrow("\ue5c4")
        tip: Tr.tr("common.back")
        onClicked: scaffold.back()
    }
    // The hero's controls: when the keyboard reaches one, the header opens
    // whole.
    FocusScope {
        id: headerScope
        z: 1
        visible: flick.visible
        width: parent.width
        height: header.height
        onActiveFocusChanged: if (activeFocus) flick.contentY = 0

        Rectangle {
            id: header
            objectName: "detailHeader"
            width: parent.width
            height: Math.max(scaffold.collapsedHeight, scaffold.expandedHeight - flick.contentY)
            color: Theme.background
            clip: true

            FadingFlexibleSpace {
                anchors.fill: parent
                expandedHeight: scaffold.expandedHeight
                collapsedHeight: scaffold.collapsedHeight
                // A Repeater, not a Loader: it makes the hero in the context the
                // page declared it in, which a page's bound component needs.
                Repeater {
                    model: 1
                    delegate: scaffold.hero
                    onItemAdded: (index, item) => {
                        item.width = Qt.binding(() => header.width)
                        item.height = Qt.binding(() => header.height)
                    }
                }
            }
            Text {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: 72
                anchors.rightMargin: 32
                height: scaffold.collapsedHeight
                verticalAlignment: Text.AlignVCenter
                opacity: 1 - ViewMetrics.fadingOpacity(header.height, scaffold.expandedHeight, scaffold.collapsedHeight)
                visible: opacity > 0
                text: scaffold.title
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.fontSubtitle
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
        }
    }

    IconButton {
        objectName: "wrongMatchButton"
        z: 2
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 8
        width: 40
        height: 40
        glyph: "\ue881"
        tip: Tr.tr("tmdbPicker.wrongMatch")
        onClicked: scaffold.wrongMatch()
    }

    Flickable {
        id: flick
        z: 0
        objectName: "detailScroll"
        anchors.fill: parent
        visible: scaffold.status === "ready"
        contentWidth: width
        contentHeight: Math.max(column.height, height + 1)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // The closed header stands over the top of the body.
        readonly property real keyboardTopInset: scaffold.collapsedHeight

        Column {
            id: column
            width: flick.width
            topPadding: scaffold.expandedHeight
            bottomPadding: 36
        }
    }
}
