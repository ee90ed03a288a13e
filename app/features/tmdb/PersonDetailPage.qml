pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// "/person/:name": an actor or director as TMDB knows them: photo and
// personal facts beside (from 900 px on) or above the name, the biography,
// the titles of the library they played in, the best-known titles and the
// whole acting career.
Rectangle {
    id: root
    required property var page
    required property Router router

    color: Theme.background

    PersonViewModel {
        id: personVm
        name: root.page.params.name
        router: root.router
        width: root.width
    }

    RowLayout {
        id: bar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: 56
        anchors.leftMargin: Theme.pageMargin - Theme.spacingSm
        anchors.rightMargin: Theme.pageMargin
        spacing: Theme.spacingSm
        IconButton {
            glyph: Tr.arrow("\ue5c4")
            tip: Tr.tr("common.back")
            onClicked: root.router.pop()
        }
        Text {
            text: personVm.name
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.fontSubtitle
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }

    Item {
        id: body
        anchors.top: bar.bottom
        anchors.topMargin: Theme.spacingLg
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Spinner {
            anchors.centerIn: parent
            visible: personVm.loading
            size: 36
        }
        Text {
            anchors.centerIn: parent
            width: Math.min(parent.width - 2 * Theme.pageMargin, 560)
            visible: !personVm.loading && !personVm.found
            text: personVm.error !== "" ? personVm.error : Tr.tr("person.notFound")
            textFormat: Text.PlainText
            color: personVm.error !== "" ? Theme.danger : Theme.label
            font.pixelSize: Theme.fontBody
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        Flickable {
            id: scroller
            anchors.fill: parent
            visible: personVm.found
            contentWidth: width
            contentHeight: layout.implicitHeight + Theme.spacingXl * 2
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            GridLayout {
                id: layout
                x: Theme.pageMargin
                width: scroller.width - 2 * Theme.pageMargin
                columns: personVm.wide ? 2 : 1
                columnSpacing: 36
                rowSpacing: 18

                Sidebar {
                    vm: personVm
                    Layout.preferredWidth: 260
                    Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                }
                MainColumn {
                    vm: personVm
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                }
            }
        }
    }

    component Heading: Text {
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: Theme.fontSubtitle
        font.weight: Font.Bold
    }

    component Sidebar: Column {
        id: side
        required property PersonViewModel vm
        spacing: Theme.spacingLg

        Rectangle {
            width: parent.width
            height: width * 3 / 2
            radius: 12
            color: Theme.fill
            Text {
                anchors.centerIn: parent
                visible: photo.status !== Image.Ready
                text: "\ue7fd"
                font.family: Theme.iconFamily
                font.pixelSize: 96
                color: Theme.muted
            }
            NetImage {
                id: photo
                anchors.fill: parent
                address: side.vm.photo
                radius: 12
                fadeIn: 220
            }
        }

        Heading {
            visible: side.vm.facts.count > 0
            text: Tr.tr("person.personalInfo")
        }

        Column {
            width: parent.width
            spacing: Theme.spacingMd
            Repeater {
                model: side.vm.facts
                delegate: Column {
                    id: fact
                    required property string title
                    required property var lines
                    width: parent.width
                    spacing: 2
                    Text {
                        width: parent.width
                        text: fact.title
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: Theme.fontSmall
                        font.weight: Font.Bold
                        wrapMode: Text.Wrap
                    }
                    // One line each, so every name aligns by its own
                    // script.
                    Repeater {
                        model: fact.lines
                        delegate: Text {
                            id: name
                            required property string modelData
                            width: fact.width
                            text: name.modelData
                            textFormat: Text.PlainText
                            color: Theme.label
                            font.pixelSize: Theme.fontSmall
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }

    component MainColumn: Column {
        id: column
        required property PersonViewModel vm
        spacing: 0

        Text {
            width: parent.width
            text: column.vm.personName
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.fontTitle + 6
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: Theme.spacingLg }
        Heading { text: Tr.tr("person.biography") }
        Item { width: 1; height: Theme.spacingSm }
        BioBlock {
            vm: column.vm
            width: parent.width
        }

        Item { width: 1; height: 28; visible: column.vm.library.count > 0 }
        Heading { visible: column.vm.library.count > 0; text: Tr.tr("person.inYourLibrary") }
        Item { width: 1; height: Theme.spacingMd; visible: column.vm.library.count > 0 }
        ListView {
            id: libraryRow
            objectName: "libraryRow"
            visible: column.vm.library.count > 0
            width: parent.width
            height: 230
            orientation: ListView.Horizontal
            spacing: 12
            clip: true
            model: column.vm.library
            delegate: LibraryCard {
                id: libraryCard
                onTapped: column.vm.openLibraryItem(libraryCard.index)
            }
        }

        Item { width: 1; height: 28; visible: column.vm.knownFor.count > 0 }
        Heading { visible: column.vm.knownFor.count > 0; text: Tr.tr("person.knownFor") }
        Item { width: 1; height: Theme.spacingMd; visible: column.vm.knownFor.count > 0 }
        ListView {
            visible: column.vm.knownFor.count > 0
            width: parent.width
            height: 260
            orientation: ListView.Horizontal
            spacing: 12
            clip: true
            model: column.vm.knownFor
            delegate: KnownForCard {}
        }

        Item { width: 1; height: 28; visible: column.vm.timeline.count > 0 }
        Heading { visible: column.vm.timeline.count > 0; text: Tr.tr("person.acting") }
        Item { width: 1; height: Theme.spacingMd; visible: column.vm.timeline.count > 0 }
        Rectangle {
            visible: column.vm.timeline.count > 0
            width: parent.width
            height: timeline.implicitHeight
            radius: Theme.cardRadius
            color: Theme.card
            Column {
                id: timeline
                width: parent.width
                Repeater {
                    model: column.vm.timeline
                    delegate: ActingRow {}
                }
            }
        }
        Item { width: 1; height: Theme.spacingXl }
    }

    component BioBlock: Column {
        id: bio
        required property PersonViewModel vm
        spacing: Theme.spacingSm
        readonly property bool blank: bio.vm.biography === ""

        Text {
            width: parent.width
            visible: bio.blank
            text: Tr.tr("person.noBio")
            textFormat: Text.PlainText
            color: Theme.grey
            font.pixelSize: Theme.fontBody
            font.italic: true
        }
        Item {
            visible: !bio.blank
            width: parent.width
            height: bioText.height
            clip: true
            Behavior on height { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
            Text {
                id: bioText
                width: parent.width
                text: bio.vm.biography
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.label
                font.pixelSize: Theme.fontBody
                lineHeight: 1.25
                wrapMode: Text.Wrap
                maximumLineCount: bio.vm.bioExpanded ? 100000 : 6
                elide: Text.ElideRight
            }
        }
        Text {
            objectName: "readMore"
            visible: !bio.blank
            text: (bio.vm.bioExpanded ? Tr.tr("person.readLess") : Tr.tr("person.readMore")) + "  "
            textFormat: Text.PlainText
            color: Theme.accent
            font.pixelSize: Theme.fontSmall
            font.weight: Font.DemiBold
            Text {
                anchors.left: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: bio.vm.bioExpanded ? "\ue5d8" : "\ue5c8"
                font.family: Theme.iconFamily
                font.pixelSize: 16
                color: Theme.accent
            }
            MouseArea {
                anchors.fill: parent
                anchors.rightMargin: -18
                cursorShape: Qt.PointingHandCursor
                onClicked: bio.vm.bioExpanded = !bio.vm.bioExpanded
            }
        }
    }

    component LibraryCard: Item {
        id: card
        required property int index
        required property string name
        required property string poster
        required property string kind
        signal tapped()
        // Enter and Space (KeyboardNavigation).
        function activate() { card.tapped() }
        activeFocusOnTab: true
        width: 130
        height: 230
        scale: pointer.containsMouse || activeFocus ? 1.04 : 1
        Behavior on scale { NumberAnimation { duration: 160 } }

        // The poster fills what the two lines of the name leave of the row.
        Rectangle {
            id: frame
            width: parent.width
            height: parent.height - 48
            radius: 8
            color: Theme.fill
            Text {
                anchors.centerIn: parent
                visible: art.status !== Image.Ready
                text: card.kind === "series" ? "\ue333" : "\ue02c"
                font.family: Theme.iconFamily
                font.pixelSize: 40
                color: Theme.muted
            }
            NetImage {
                id: art
                anchors.fill: parent
                address: card.poster
                radius: 8
                fadeIn: 220
            }
        }
        Text {
            anchors.top: frame.bottom
            anchors.topMargin: Theme.spacingSm
            width: parent.width
            text: card.name
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.fontSmall
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        FocusRing {
            shown: card.activeFocus
            cornerRadius: 8
        }
        MouseArea {
            id: pointer
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: card.tapped()
        }
    }

    component KnownForCard: Item {
        id: known
        required property string title
        required property string poster
        width: 140
        height: 260

        Rectangle {
            id: knownFrame
            width: parent.width
            height: parent.height - 48
            radius: 8
            color: Theme.fill
            Text {
                anchors.centerIn: parent
                visible: knownArt.status !== Image.Ready
                text: "\ue02c"
                font.family: Theme.iconFamily
                font.pixelSize: 40
                color: Theme.muted
            }
            NetImage {
                id: knownArt
                anchors.fill: parent
                address: known.poster
                radius: 8
                fadeIn: 220
            }
        }
        Text {
            anchors.top: knownFrame.bottom
            anchors.topMargin: Theme.spacingSm
            width: parent.width
            text: known.title
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.fontSmall
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }

    component ActingRow: Item {
        id: acting
        required property int index
        required property string year
        required property string title
        required property string detail
        width: parent ? parent.width : 0
        height: Math.max(48, lines.implicitHeight + 2 * Theme.spacingMd)

        Rectangle {
            visible: acting.index > 0
            width: parent.width
            height: 1
            color: Theme.divider
        }
        Text {
            id: yearText
            x: Theme.spacingLg
            width: 56
            anchors.verticalCenter: parent.verticalCenter
            text: acting.year
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.label
            font.pixelSize: Theme.fontSmall
            font.weight: Font.DemiBold
        }
        Rectangle {
            id: dot
            anchors.left: yearText.right
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: Theme.accent
        }
        Column {
            id: lines
            anchors.left: dot.right
            anchors.leftMargin: Theme.spacingMd
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingLg
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: acting.title
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.fontBody
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            Text {
                width: parent.width
                visible: acting.detail !== ""
                text: acting.detail
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.label
                font.pixelSize: Theme.fontSmall
                wrapMode: Text.Wrap
            }
        }
    }
}
