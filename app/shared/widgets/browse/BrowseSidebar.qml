import QtQuick
import QtQuick.Controls.Basic
import Morvet

// The browse layout's sidebar: collections, "all" and every category, each
// bucket of a prefix under a header that stays at the top while its
// entries scroll under it.
ListView {
    id: list
    required property CategoryBrowseModel browse

    model: browse ? browse.sidebar : null
    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    topMargin: 8
    ScrollBar.vertical: ScrollBar {}
    // The bucket's header pinned at the top.
    readonly property real keyboardTopInset: 40

    section.property: "section"
    section.criteria: ViewSection.FullString
    section.labelPositioning: ViewSection.InlineLabels | ViewSection.CurrentLabelAtStart
    // The section comes as the context property, not as a required one:
    // Qt 6.4 hands a section item it takes again for another section its
    // new section only through the context property when the list is the
    // root of its file (the look-up finds the list's own `section` group),
    // so a required one would keep the old section and a heading would stand
    // over another bucket's categories.
    section.delegate: Rectangle {
        id: header
        readonly property string sectionName: section // qmllint disable unqualified
        readonly property BrowseSidebar owner: ListView.view as BrowseSidebar
        readonly property var info: owner.browse ? owner.browse.bucketHeader(sectionName, owner.browse.sidebar.revision) : ({ visible: false })
        readonly property bool hovered: headerMouse.containsMouse
        // Enter and Space (KeyboardNavigation).
        function activate() { header.owner.browse.pickBucket(header.sectionName) }

        activeFocusOnTab: info.visible
        width: owner.width
        height: info.visible ? 40 : 0
        visible: info.visible
        color: Theme.background

        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            radius: 8
            color: header.info.selected ? Theme.alpha(Theme.accent, 0.10)
                                        : header.hovered ? Theme.alpha(Theme.onChrome, 0.04) : "transparent"
            Behavior on color { ColorAnimation { duration: 140 } }
        }
        Text {
            anchors.left: parent.left
            anchors.right: count.left
            anchors.leftMargin: 18
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: header.info.label ?? ""
            // Right-to-left names keep to the left edge like the others.
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: header.info.selected ? Theme.accent : Theme.text
            font.pixelSize: 13
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        Text {
            id: count
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            text: header.info.count ?? ""
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: 11
        }
        FocusRing {
            shown: header.activeFocus
            gap: -8
            cornerRadius: 16
        }
        MouseArea {
            id: headerMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: header.owner.browse.pickBucket(header.sectionName)
        }
    }

    delegate: Item {
        id: row
        required property int index
        required property string kind
        required property string label
        required property string icon
        required property int count
        required property bool selected
        required property bool indented
        readonly property bool entry: kind === "smart" || kind === "all" || kind === "category"
        readonly property bool hovered: rowMouse.containsMouse
        readonly property BrowseSidebar owner: ListView.view as BrowseSidebar
        // Enter and Space (KeyboardNavigation).
        function activate() { row.owner.browse.pickSidebar(row.index) }

        activeFocusOnTab: entry
        width: owner.width
        height: kind === "heading" ? 34 : kind === "divider" ? 17 : kind === "spacer" ? 16 : 36

        Text {
            visible: row.kind === "heading"
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            text: Tr.upper(row.label)
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: 11
            font.weight: Font.Bold
            font.letterSpacing: 1
        }

        Rectangle {
            visible: row.kind === "divider"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            height: 1
            color: Theme.divider
        }

        Rectangle {
            visible: row.entry
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            anchors.topMargin: 1
            anchors.bottomMargin: 1
            radius: 8
            color: row.selected ? Theme.alpha(Theme.accent, 0.10)
                                : row.hovered ? Theme.alpha(Theme.onChrome, 0.04) : "transparent"
            Behavior on color { ColorAnimation { duration: 140 } }

            Text {
                id: glyph
                visible: row.kind === "smart"
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: visible ? 16 : 0
                text: row.icon
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 16
                color: row.selected ? Theme.accent : Theme.label
            }
            Text {
                anchors.left: glyph.right
                anchors.leftMargin: row.kind === "smart" ? 10 : row.indented ? 20 : 10
                anchors.right: countText.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: row.label
                // Right-to-left names keep to the left edge like the others.
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: row.selected ? Theme.accent : Theme.text
                font.pixelSize: 13
                font.weight: row.selected ? Font.Bold : Font.Normal
                elide: Text.ElideRight
            }
            Text {
                id: countText
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: row.count
                textFormat: Text.PlainText
                color: Theme.muted
                font.pixelSize: 11
            }
            FocusRing {
                shown: row.activeFocus
                gap: 0
                cornerRadius: 8
            }
            MouseArea {
                id: rowMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: row.owner.browse.pickSidebar(row.index)
            }
        }
    }
}
