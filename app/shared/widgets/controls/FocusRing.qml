import QtQuick
import Morvet

// The keyboard's focus mark on a control: a ring in the accent colour just
// outside the control's edge (inside it with a negative gap). `shown` says
// when: the control's activeFocus, or visualFocus for a Qt Quick control,
// which is set only when the keyboard brought the focus.
Rectangle {
    objectName: "focusRing"
    property bool shown: false
    // Distance from the control's edge, outward.
    property real gap: 3
    // The control's own corner radius; the ring follows it.
    property real cornerRadius: 0

    anchors.fill: parent
    anchors.margins: -gap
    radius: cornerRadius > 0 ? cornerRadius + gap : 0
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: shown
}
