import QtQuick
import QtQuick.Controls.Basic
import Morvet

// One page of the router: picks the view of its route. Pages that are not
// built yet show a placeholder with the route's name and parameters.
Item {
    id: routePage
    required property var page
    property Router router
    readonly property int pageKey: routePage.page.key

    // Route name -> view. Each screen puts its own file here when it lands.
    readonly property var views: ({
        "player": "PlayerRoutePage.qml",
    })

    SafeLoader {
        anchors.fill: parent
        source: {
            if (routePage.page.error !== "")
                return routePage.page.found ? "RouteErrorPage.qml" : "NotFoundPage.qml"
            return routePage.views[routePage.page.name] || "PlaceholderPage.qml"
        }
        properties: ({ page: routePage.page, router: routePage.router })
    }
}
