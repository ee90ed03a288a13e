import QtQuick
import Morvet

// The grab areas along the edges and corners of a window without the system
// title bar: a press there resizes the window through the window system. The
// chrome is the mask, so only those few pixels take the pointer.
MouseArea {
    id: edges
    // Null while the window has no chrome; the area then takes nothing.
    required property WindowChrome chrome

    enabled: edges.chrome !== null && edges.chrome.resizable
    hoverEnabled: true
    acceptedButtons: Qt.LeftButton
    containmentMask: edges.chrome
    cursorShape: edges.chrome !== null ? edges.chrome.edgeCursor : Qt.ArrowCursor
    onPositionChanged: (mouse) => edges.chrome.hoverEdge(Qt.point(mouse.x, mouse.y))
    onPressed: (mouse) => edges.chrome.pressEdge(Qt.point(mouse.x, mouse.y))
}
