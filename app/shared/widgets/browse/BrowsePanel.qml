import QtQuick
import QtQuick.Controls.Basic
import Morvet

// The browse layout's panel: the caller's header, the heading with the count
// and the search field, then the grid (lines of tiles), split into pinned
// sections while nothing is chosen.
ListView {
    id: panel
    required property CategoryBrowseModel browse
    required property Component tile
    // The caller's view above the heading, or null.
    required property Component topView

    model: browse ? browse.lines : null
    // No current line: a list view gives its current item the focus each
    // time its model resets, which would take it from the search field in
    // the header after every letter typed.
    currentIndex: -1
    clip: true
    reuseItems: true
    cacheBuffer: 800
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
    // A group's heading pinned at the top.
    readonly property real keyboardTopInset: 44

    Binding { target: panel.browse; property: "gridWidth"; value: panel.width }

    header: Column {
        id: top
        readonly property BrowsePanel owner: ListView.view as BrowsePanel
        width: owner.width
        // The caller's view may come or go after the first lines: the top
        // stays in view unless the grid was scrolled past it. (A page that
        // opens with its lines first stands just under the top, not past it.)
        onHeightChanged: if (owner.contentY - owner.originY <= height) owner.positionViewAtBeginning()

        // A Repeater, not a Loader: it makes the view in the context the
        // caller's component was declared in, so a page whose components are
        // bound to it (ComponentBehavior: Bound) can hand one in.
        Repeater {
            model: top.owner.topView !== null ? 1 : 0
            delegate: top.owner.topView
            onItemAdded: (index, item) => item.width = Qt.binding(() => top.width)
        }

        Item {
            width: parent.width
            height: 76

            // The heading and its count: the heading alone is cut where
            // room is short, the count always shows whole.
            Row {
                id: headingRow
                anchors.left: parent.left
                anchors.right: search.left
                anchors.leftMargin: 24
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10

                Text {
                    id: headingText
                    objectName: "browseHeading"
                    width: Math.min(implicitWidth, headingRow.width - headingRow.spacing - headingCount.implicitWidth)
                    text: top.owner.browse ? top.owner.browse.heading : ""
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 22
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    id: headingCount
                    objectName: "browseHeadingCount"
                    text: top.owner.browse ? top.owner.browse.countLine : ""
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 22
                    font.weight: Font.Bold
                }
            }

            AppTextField {
                id: search
                objectName: "browseSearch"
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                // Narrower, down to 200, where the heading needs the room.
                width: Math.max(200, Math.min(280, parent.width - 24 - 16 - 24 - headingRow.spacing
                                                   - headingText.implicitWidth - headingCount.implicitWidth))
                topPadding: 10
                bottomPadding: 10
                // The magnifier at the start, the clear mark at the end; a
                // text field's paddings do not follow the mirroring by themselves.
                readonly property real endRoom: top.owner.browse && top.owner.browse.hasSearch ? 40 : 16
                leftPadding: Tr.rightToLeft ? search.endRoom : 40
                rightPadding: Tr.rightToLeft ? 40 : search.endRoom
                font.pixelSize: 14
                placeholderText: Tr.tr("common.searchInList")
                Component.onCompleted: text = top.owner.browse ? top.owner.browse.searchText : ""
                onTextEdited: top.owner.browse.searchText = text

                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\ue8b6"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 20
                    color: Theme.muted
                }
                Text {
                    visible: top.owner.browse !== null && top.owner.browse.hasSearch
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\ue14c"
                    textFormat: Text.PlainText
                    font.family: Theme.iconFamily
                    font.pixelSize: 18
                    color: Theme.label
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -8
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            search.text = ""
                            top.owner.browse.searchText = ""
                        }
                    }
                }
            }
        }
    }

    // While nothing is found: the message in the height that is left.
    footer: Item {
        id: bottom
        readonly property BrowsePanel owner: ListView.view as BrowsePanel
        width: owner.width
        height: owner.browse && owner.browse.noResults ? Math.max(120, owner.height - (owner.headerItem ? owner.headerItem.height : 0)) : 0
        visible: owner.browse !== null && owner.browse.noResults
        Text {
            anchors.centerIn: parent
            text: Tr.tr("common.noResults")
            textFormat: Text.PlainText
            color: Theme.label
            font.pixelSize: 15
        }
    }

    section.property: "section"
    section.criteria: ViewSection.FullString
    section.labelPositioning: ViewSection.InlineLabels | ViewSection.CurrentLabelAtStart
    // The section as the context property (see BrowseSidebar: Qt 6.4 keeps
    // a required one at its old section when it takes the item again).
    section.delegate: Rectangle {
        id: group
        readonly property string sectionName: section // qmllint disable unqualified
        readonly property BrowsePanel owner: ListView.view as BrowsePanel
        // The implicit width, which the item takes as its width: Qt 6.4 never
        // frees the binding of a section item's own width here once the item
        // goes (the leak checker shows it), nor the engine's pages it holds.
        implicitWidth: owner.width
        height: sectionName.length > 0 ? 44 : 0
        visible: sectionName.length > 0
        color: Theme.background

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 3
                height: 16
                radius: 2
                color: Theme.accent
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: group.owner.browse ? group.owner.browse.lines.groupTitle(group.sectionName) : ""
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 15
                font.weight: Font.Bold
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: group.owner.browse ? group.owner.browse.lines.groupCount(group.sectionName) : ""
                textFormat: Text.PlainText
                color: Theme.muted
                font.pixelSize: 13
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: 1
            color: Theme.divider
            opacity: 0.6
        }
    }

    delegate: Item {
        id: line
        required property int first
        required property int count
        required property real topPadding
        required property real bottomPadding
        readonly property BrowsePanel owner: ListView.view as BrowsePanel

        width: owner.width
        height: owner.browse.cellHeight + topPadding + bottomPadding
        z: hover.hovered ? 1 : 0

        HoverHandler { id: hover }

        // A line starts where the reading starts, also a last one that is
        // not full.
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 24
            y: line.topPadding
            spacing: 14
            Repeater {
                model: MediaListSlice {
                    source: line.owner.browse.shown
                    first: line.first
                    count: line.count
                }
                delegate: line.owner.tile
                onItemAdded: (index, item) => {
                    item.width = Qt.binding(() => line.owner.browse.cellWidth)
                    item.height = Qt.binding(() => line.owner.browse.cellHeight)
                }
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: panel.browse !== null && panel.browse.loading
        visible: running
    }
}
