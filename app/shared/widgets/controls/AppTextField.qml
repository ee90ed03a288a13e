import QtQuick
import QtQuick.Controls.Basic
import Morvet

// The text field of the theme: filled, rounded 10, an accent line when
// focused, the hint in the muted colour.
TextField {
    id: field
    leftPadding: 16
    rightPadding: 16
    topPadding: 14
    bottomPadding: 14
    color: Theme.text
    placeholderTextColor: Theme.muted
    selectionColor: Theme.accent
    selectedTextColor: Theme.onAccent
    font.pixelSize: 15

    background: Rectangle {
        radius: 10
        color: Theme.fill
        border.width: field.activeFocus ? 1.5 : 0
        border.color: Theme.accent
    }
}
