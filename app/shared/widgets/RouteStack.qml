import QtQuick
import QtQuick.Controls.Basic
import Morvet

// A StackView that mirrors a list of router pages: pages that stay keep
// their views (and state); the rest are popped, pushed or replaced.
StackView {
    id: view
    property Router router
    property var pages: []
    // Full-screen routes ("/player") animate a little slower and scale up.
    property bool fullScreen: false

    readonly property int forwardMs: fullScreen ? 320 : 240
    readonly property int reverseMs: fullScreen ? 220 : 180
    readonly property real startScale: fullScreen ? 0.97 : 1.02

    onPagesChanged: sync()
    Component.onCompleted: sync()

    function keyAt(i) {
        const item = view.get(i, StackView.DontLoad)
        return item ? item.pageKey : -1
    }

    function sync() {
        let same = 0
        while (same < view.depth && same < pages.length && keyAt(same) === pages[same].key)
            ++same
        if (same === view.depth && same === pages.length)
            return
        if (same === 0 && view.depth > 0 && pages.length > 0) {
            view.replace(null, pageComponent, { page: pages[0], router: view.router })
            same = 1
        } else if (same < view.depth) {
            if (same === 0)
                view.clear(StackView.PopTransition)
            else
                view.pop(view.get(same - 1, StackView.DontLoad))
        }
        for (let i = same; i < pages.length; ++i)
            view.push(pageComponent, { page: pages[i], router: view.router })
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
    popEnter: Transition {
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
