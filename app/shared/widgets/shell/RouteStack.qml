import QtQuick
import QtQuick.Controls.Basic
import Morvet

// A StackView that follows one side of the router's page stack: pages that
// stay keep their views (and state); when the model says which bottom pages
// stayed, the rest are popped, pushed or replaced.
StackView {
    id: view
    property Router router
    property RouteStackModel pages
    // Full-screen routes ("/player") animate a little slower and scale up.
    property bool fullScreen: false

    readonly property int forwardMs: fullScreen ? 320 : 240
    readonly property int reverseMs: fullScreen ? 220 : 180
    readonly property real startScale: fullScreen ? 0.97 : 1.02

    property bool ready: false
    Component.onCompleted: {
        ready = true
        follow(0)
    }
    onPagesChanged: if (ready) follow(0)

    Connections {
        target: view.pages
        function onMoved(kept) { view.follow(kept) }
    }

    function pageAt(i) {
        return { page: view.pages.get(i), router: view.router }
    }

    // The pages from kept on changed: take the views above kept - 1 away and
    // push the new ones (replacing the bottom one when nothing stayed, so
    // that it animates as a new page).
    function follow(kept) {
        if (!view.pages)
            return
        let next = kept
        if (kept === 0 && view.depth > 0 && view.pages.count > 0) {
            view.replace(null, pageComponent, pageAt(0))
            next = 1
        } else if (kept < view.depth) {
            if (kept === 0)
                view.clear(StackView.PopTransition)
            else
                view.pop(view.get(kept - 1, StackView.DontLoad))
        }
        for (let i = next; i < view.pages.count; ++i)
            view.push(pageComponent, pageAt(i))
    }

    Component {
        id: pageComponent
        RoutePage {}
    }

    pushEnter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: view.forwardMs; easing.type: Easing.OutCubic }
            NumberAnimation { property: "scale"; from: view.startScale; to: 1; duration: view.forwardMs; easing.type: Easing.OutCubic }
        }
    }
    pushExit: Transition {
        PauseAnimation { duration: view.forwardMs }
    }
    // The page below shows whole again: its own entrance may have been cut
    // short (a location with a parent pushes two pages at once).
    popEnter: Transition {
        PropertyAction { property: "opacity"; value: 1 }
        PropertyAction { property: "scale"; value: 1 }
        PauseAnimation { duration: view.reverseMs }
    }
    popExit: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: view.reverseMs; easing.type: Easing.OutCubic }
            NumberAnimation { property: "scale"; from: 1; to: view.startScale; duration: view.reverseMs; easing.type: Easing.OutCubic }
        }
    }
    replaceEnter: pushEnter
    replaceExit: pushExit
}
