import QtQuick
import QtQuick.Controls.Basic
import Morvet

// One page of the router: loads the view its route names in the route table
// (page.view). Pages that are not built yet show a placeholder with the
// route's title and parameters.
Item {
    id: routePage
    required property var page
    property Router router
    readonly property int pageKey: routePage.page.key

    SafeLoader {
        anchors.fill: parent
        source: {
            if (routePage.page.error !== "")
                return routePage.page.found ? "RouteErrorPage.qml" : "NotFoundPage.qml"
            return routePage.page.view || "PlaceholderPage.qml"
        }
        properties: ({ page: routePage.page, router: routePage.router })
    }
}
