import QtQuick

// A ListView whose header a page whose components are bound to it
// (ComponentBehavior: Bound) hands in as `headerContent`. Qt 6.4 makes no
// bound component as a view's header: the view makes its header in a
// context of its own, the component refuses ("Component is not ready") and
// the header never shows. The header here is declared outside any bound
// page, and its one-item Repeater makes the page's component in the context
// that component was declared in. The content sets its own width.
ListView {
    // The page's view above the rows, or null for none.
    property Component headerContent: null

    header: Column {
        id: top
        readonly property HeaderedListView owner: ListView.view as HeaderedListView
        // The content may come or grow after the first rows: the top stays
        // in view unless the view was scrolled past it.
        onHeightChanged: if (top.owner && !top.owner.moving && top.owner.contentY - top.owner.originY < top.height)
                             top.owner.positionViewAtBeginning()
        Repeater {
            model: top.owner && top.owner.headerContent !== null ? 1 : 0
            delegate: top.owner ? top.owner.headerContent : null
        }
    }
}
