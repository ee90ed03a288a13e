import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// One titled card of the settings page: the title in small spaced capitals,
// an optional action at the right, the block below.
Rectangle {
    id: section
    property string title: ""
    property string actionText: ""
    property string actionGlyph: ""
    default property alias content: body.data
    signal actionClicked()

    implicitHeight: column.implicitHeight + 2 * Theme.spacingLg
    radius: Theme.cardRadius
    color: Theme.surface
    border.width: 1
    border.color: Theme.hairline

    ColumnLayout {
        id: column
        x: Theme.spacingLg
        y: Theme.spacingLg
        width: section.width - 2 * Theme.spacingLg
        spacing: Theme.spacingMd

        RowLayout {
            Layout.fillWidth: true
            Layout.minimumHeight: 32
            Text {
                Layout.fillWidth: true
                text: Tr.upper(section.title)
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.muted
                font.pixelSize: Theme.fontCaption
                font.weight: Font.ExtraBold
                font.letterSpacing: 1.4
                elide: Text.ElideRight
            }
            Button {
                id: action
                visible: section.actionText !== ""
                flat: true
                leftPadding: Theme.spacingSm
                rightPadding: Theme.spacingSm
                onClicked: section.actionClicked()
                contentItem: Row {
                    spacing: Theme.spacingXs
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: section.actionGlyph
                        textFormat: Text.PlainText
                        font.family: Theme.iconFamily
                        font.pixelSize: 18
                        color: Theme.accent
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: section.actionText
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.fontSmall
                        font.weight: Font.DemiBold
                        color: Theme.accent
                    }
                }
                background: Rectangle {
                    radius: Theme.buttonRadius
                    color: action.hovered ? Theme.accentFaint : "transparent"
                    FocusRing {
                        shown: action.visualFocus
                        cornerRadius: Theme.buttonRadius
                    }
                }
            }
        }

        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: Theme.spacingMd
        }
    }
}
