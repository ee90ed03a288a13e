import QtQuick
import Morvet

// One catalogue item as a portrait tile of artwork. Raised (larger, with its
// title, a shadow and the remove button when one is offered) while the
// pointer is over it or it has the keyboard focus. Without a width from its
// parent it takes the grid cell it is given.
Item {
    id: card
    objectName: "posterCard"
    required property string name
    required property string poster
    property bool removable: false
    property real aspectRatio: 2 / 3
    readonly property bool raised: mouse.containsMouse || remove.containsMouse || activeFocus
    signal tapped()
    signal removeRequested()

    implicitWidth: 160
    implicitHeight: width / aspectRatio
    activeFocusOnTab: true
    z: raised ? 1 : 0
    scale: raised ? 1.05 : 1
    Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }

    // Enter and Space (KeyboardNavigation).
    function activate() { card.tapped() }

    CardShadow {
        anchors.fill: parent
        blur: 20
        boxRadius: 10
        spread: -2
        offsetY: 6
        opacity: card.raised ? 0.45 : 0
        Behavior on opacity { NumberAnimation { duration: 160 } }
    }

    // While the artwork loads: a plain surface.
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Theme.surfaceHigh
    }

    NetImage {
        id: art
        anchors.fill: parent
        address: card.poster
        radius: 8
        decodeWidth: 400
    }

    // Without artwork, or when it failed: the title on the surface.
    Text {
        anchors.fill: parent
        anchors.margins: 10
        visible: card.poster.length === 0 || art.status === Image.Error
        text: card.name
        textFormat: Text.PlainText
        color: Theme.grey
        font.pixelSize: 12
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        opacity: card.raised ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 160 } }
        gradient: Gradient {
            GradientStop { position: 0.7; color: "transparent" }
            GradientStop { position: 1.0; color: Theme.alpha(Theme.video, 0.85) }
        }
    }

    Text {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.bottomMargin: 8
        visible: card.raised
        text: card.name
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        color: Theme.onChrome
        font.pixelSize: 12
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.tapped()
    }

    Rectangle {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 6
        width: 28
        height: 28
        radius: 14
        visible: card.raised && card.removable
        color: Theme.alpha(Theme.video, 0.65)

        Text {
            anchors.centerIn: parent
            text: "\ue5cd"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 16
            color: Theme.onChrome
        }
        MouseArea {
            id: remove
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: card.removeRequested()
        }
    }
}
