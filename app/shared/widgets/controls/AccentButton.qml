import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// The primary button: accent ground, label on the accent, an optional icon
// before the label, and a spinner in the label's place while busy. Every
// state's colours come from the theme, so a disabled button looks disabled
// wherever it stands.
Button {
    id: button
    property string glyph: ""
    property bool busy: false

    leftPadding: button.glyph === "" ? 22 : 20
    rightPadding: 22
    topPadding: 14
    bottomPadding: 14
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    font.pixelSize: Theme.fontBody
    font.weight: Font.DemiBold

    // While busy the label keeps its room but is not drawn, so the button
    // keeps its size, and the spinner stands in the middle.
    contentItem: RowLayout {
        spacing: Theme.spacingSm
        opacity: button.busy ? 0 : 1
        Item { Layout.fillWidth: true }
        Text {
            visible: button.glyph !== ""
            text: button.glyph
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 20
            color: Theme.onAccentButton(button.enabled)
        }
        Text {
            Layout.fillWidth: false
            text: button.text
            textFormat: Text.PlainText
            font: button.font
            color: Theme.onAccentButton(button.enabled)
            elide: Text.ElideRight
        }
        Item { Layout.fillWidth: true }
    }
    background: Rectangle {
        implicitHeight: 22 + button.topPadding + button.bottomPadding
        radius: Theme.buttonRadius
        color: Theme.accentButton(button.enabled, button.down, button.hovered)
        FocusRing {
            shown: button.visualFocus
            cornerRadius: Theme.buttonRadius
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: button.busy
            running: button.busy
            implicitWidth: 22
            implicitHeight: 22
            padding: 0
            palette.dark: Theme.onAccentButton(button.enabled)
        }
    }
}
