import QtQuick
import Morvet

// The two-pane browser around a catalogue list: the ways to narrow it (a
// sidebar from 980 wide, a bar of chips below) and a grid of the chosen
// items with a heading, a count and a search field. With nothing chosen the
// grid is split into pinned sections, one per category prefix.
//
//     CategoryBrowseLayout {
//         model: page.browse             // a CategoryBrowseModel
//         delegate: Component { PosterCard { required property int row; onTapped: page.browse.activate(row) } }
//         header: Component { MyHero {} } // optional, above the heading
//     }
Item {
    id: layout
    required property CategoryBrowseModel model
    // The tile of one item; it gets the roles of MediaListModel and "row".
    required property Component delegate
    property Component header: null
    property real maxCrossAxisExtent: 180
    property real childAspectRatio: 2 / 3
    // A caller's binding of the model may come after the bindings here.
    readonly property bool wide: model !== null && model.wide

    Binding { target: layout.model; property: "windowWidth"; value: layout.Window.width }
    Binding { target: layout.model; property: "maxCrossAxisExtent"; value: layout.maxCrossAxisExtent }
    Binding { target: layout.model; property: "childAspectRatio"; value: layout.childAspectRatio }

    BrowseSidebar {
        id: sidebar
        objectName: "browseSidebar"
        visible: layout.wide
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: layout.wide ? 260 : 0
        browse: layout.model
    }

    Rectangle {
        id: divider
        visible: layout.wide
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: sidebar.right
        width: layout.wide ? 1 : 0
        color: Theme.divider
    }

    BrowseChipBar {
        id: chips
        objectName: "browseChips"
        visible: !layout.wide
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: layout.wide ? 0 : 52
        browse: layout.model
    }

    BrowsePanel {
        anchors.top: chips.bottom
        anchors.bottom: parent.bottom
        anchors.left: divider.right
        anchors.right: parent.right
        browse: layout.model
        tile: layout.delegate
        topView: layout.header
    }
}
