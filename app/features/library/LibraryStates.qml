import QtQuick
import Morvet

// What a library screen shows instead of its grid: a spinner while it
// loads, the error when it failed, the empty state with a way to find
// something to watch.
Item {
    id: states
    required property bool loading
    required property string error
    required property bool empty
    required property string icon
    required property string title
    required property string message
    property bool showDiscover: true
    signal discover()

    Spinner {
        anchors.centerIn: parent
        visible: states.loading
        size: 36
    }

    Text {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.pageMargin, 560)
        visible: !states.loading && states.error !== ""
        text: Tr.tr("common.error") + ": " + states.error
        textFormat: Text.PlainText
        color: Theme.danger
        font.pixelSize: Theme.fontBody
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    EmptyStateView {
        objectName: "emptyState"
        anchors.fill: parent
        anchors.bottomMargin: 96
        visible: !states.loading && states.error === "" && states.empty
        icon: states.icon
        title: states.title
        message: states.message

        AccentButton {
            visible: states.showDiscover
            text: Tr.tr("library.discover")
            onClicked: states.discover()
        }
    }
}
