import QtQuick
import QtQuick.Controls.Basic
import Morvet

// One page of the router: picks the view of its route. Pages that are not
// built yet show a placeholder with the route's name and parameters.
Item {
    id: page
    required property var page
    property Router router
    readonly property int pageKey: page.key

    // Route name -> view. Each screen puts its own file here when it lands.
    readonly property var views: ({
        "player": "PlayerRoutePage.qml",
    })

    SafeLoader {
        anchors.fill: parent
        source: {
            if (page.page.error !== "")
                return page.page.found ? "RouteErrorPage.qml" : "NotFoundPage.qml"
            return page.views[page.page.name] || "PlaceholderPage.qml"
        }
        properties: ({ page: page.page, router: page.router })
    }
}
