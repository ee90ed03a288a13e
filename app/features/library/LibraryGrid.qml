import QtQuick
import QtQuick.Controls.Basic
import Morvet

// The poster grid of the library screens: tiles at most 180 wide (150 in a
// window narrower than 600), 14 apart across and 18 down, each tile
// `ratio` wide to high. A delegate takes `tileWidth` and `tileHeight`.
GridView {
    id: grid
    property real ratio: 0.5
    readonly property real maxExtent: grid.width >= 600 ? 180 : 150
    readonly property int columns: Math.max(1, Math.ceil((grid.width + 14) / (grid.maxExtent + 14)))
    readonly property real tileWidth: Math.max(1, (grid.width + 14) / grid.columns - 14)
    readonly property real tileHeight: grid.tileWidth / grid.ratio

    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    cellWidth: (grid.width + 14) / grid.columns
    cellHeight: grid.tileHeight + 18
    bottomMargin: Theme.spacingXl
    ScrollBar.vertical: ScrollBar {}
}
