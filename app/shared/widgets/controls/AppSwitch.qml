import QtQuick
import QtQuick.Controls.Basic
import Morvet

// The switch of the theme: accent thumb on an accent track at 50 % when on.
Switch {
    id: control

    indicator: Rectangle {
        implicitWidth: 44
        implicitHeight: 24
        // At the start of the reading, the thumb moving towards its end.
        x: control.mirrored ? control.width - width - control.rightPadding : control.leftPadding
        y: parent.height / 2 - height / 2
        radius: 12
        color: control.checked ? Theme.alpha(Theme.accent, 0.5) : Theme.fill
        border.width: control.checked ? 0 : 1
        border.color: Theme.divider

        FocusRing {
            shown: control.visualFocus
            cornerRadius: 12
        }
        Rectangle {
            x: control.checked !== control.mirrored ? parent.width - width - 3 : 3
            y: 3
            width: 18
            height: 18
            radius: 9
            color: control.checked ? Theme.accent : Theme.label
            Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        }
    }
    contentItem: Text {
        textFormat: Text.PlainText
        text: control.text
        font: control.font
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        leftPadding: control.mirrored ? 0 : control.indicator.width + control.spacing
        rightPadding: control.mirrored ? control.indicator.width + control.spacing : 0
    }
}
