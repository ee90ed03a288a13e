import QtQuick
import QtQuick.Controls.Basic
import Morvet

// One page of the router: loads the view its route names in the route table
// (page.view). A focus scope, so the field a page focuses
// keeps the focus when the stack makes the page current, and a page shown
// again (Back) has the focus where it was when the page was left: on the
// card that was opened.
FocusScope {
    id: routePage
    objectName: "route:" + (routePage.page.name || "")
    required property var page
    property Router router
    readonly property int pageKey: routePage.page.key

    StackView.onActivated: routePage.forceActiveFocus(Qt.TabFocusReason)

    SafeLoader {
        anchors.fill: parent
        focus: true
        source: {
            if (routePage.page.error !== "")
                // Resolved here: SafeLoader, in a folder of its own, loads it.
                return Qt.resolvedUrl(routePage.page.found ? "RouteErrorPage.qml" : "NotFoundPage.qml")
            return routePage.page.view
        }
        properties: ({ page: routePage.page, router: routePage.router })
    }
}
