import QtQuick
import QtQuick.Controls.Basic
import Morvet

// The busy indicator in the accent colour.
BusyIndicator {
    id: spinner
    property int size: 24
    implicitWidth: spinner.size
    implicitHeight: spinner.size
    padding: 0
    palette.dark: Theme.accent
    running: spinner.visible
}
