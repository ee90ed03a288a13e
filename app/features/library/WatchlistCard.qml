import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// One watchlist on the watchlists page: its icon, name, description and
// item count, and a menu to edit or delete it.
Rectangle {
    id: card
    required property string name
    required property string description
    required property int itemCount
    signal opened()
    signal editRequested()
    signal deleteRequested()
    // Enter and Space (KeyboardNavigation).
    function activate() { card.opened() }

    activeFocusOnTab: true
    implicitHeight: row.implicitHeight + 2 * Theme.spacingLg
    radius: Theme.cardRadius
    color: mouse.containsMouse ? Theme.surfaceHigh : Theme.surface
    border.width: 1
    border.color: Theme.hairline

    FocusRing {
        shown: card.activeFocus
        cornerRadius: Theme.cardRadius
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.opened()
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: Theme.spacingLg
        spacing: Theme.spacingLg

        Rectangle {
            implicitWidth: 56
            implicitHeight: 56
            radius: 12
            color: Theme.alpha(Theme.accent, 0.14)
            Text {
                anchors.centerIn: parent
                text: "\ue05f"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 28
                color: Theme.accent
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                Layout.fillWidth: true
                text: card.name
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.fontSubtitle
                font.weight: Font.Bold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                Layout.fillWidth: true
                visible: card.description !== ""
                text: card.description
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.grey
                font.pixelSize: Theme.fontSmall
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                Layout.fillWidth: true
                text: Tr.plural("watchlists.itemCount", card.itemCount, { n: card.itemCount })
                textFormat: Text.PlainText
                color: Theme.muted
                font.pixelSize: Theme.fontSmall
            }
        }
        IconButton {
            objectName: "menu"
            glyph: "\ue5d4"
            tip: Tr.tr("watchlists.menu")
            onClicked: menu.open()

            Menu {
                id: menu
                y: parent.height
                background: Rectangle {
                    implicitWidth: 220
                    radius: Theme.cardRadius
                    color: Theme.surfaceHigh
                    border.width: 1
                    border.color: Theme.hairline
                }
                WatchlistMenuEntry {
                    glyph: "\ue3c9"
                    label: Tr.tr("watchlists.edit")
                    tint: Theme.text
                    onTriggered: card.editRequested()
                }
                WatchlistMenuEntry {
                    glyph: "\ue872"
                    label: Tr.tr("watchlists.delete")
                    tint: Theme.danger
                    onTriggered: card.deleteRequested()
                }
            }
        }
    }
}
