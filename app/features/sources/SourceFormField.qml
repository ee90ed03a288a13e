import QtQuick
import QtQuick.Controls.Basic
import Morvet

// A single-line field of the add-source form: a filled box whose label sits
// inside it and floats up when the field has focus or text; the hint shows
// while it is focused and empty. Obscure: the text shows as "•", with a
// button to reveal it.
Item {
    id: field
    required property string label
    property string hint: ""
    property bool obscure: false
    property alias text: input.text
    property bool revealed: false
    readonly property bool floated: input.activeFocus || input.text !== ""
    signal edited(string text)

    function focusInput() { input.forceActiveFocus() }

    implicitWidth: 360
    implicitHeight: 58
    activeFocusOnTab: false

    TextField {
        id: input
        objectName: "input"
        anchors.fill: parent
        leftPadding: Theme.spacingLg
        rightPadding: field.obscure ? 48 : Theme.spacingLg
        topPadding: 26
        bottomPadding: 10
        color: Theme.text
        font.pixelSize: Theme.fontBody
        placeholderText: input.activeFocus ? field.hint : ""
        placeholderTextColor: Theme.muted
        selectionColor: Theme.accent
        selectedTextColor: Theme.onAccent
        selectByMouse: true
        echoMode: field.obscure && !field.revealed ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        inputMethodHints: field.obscure ? Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : Qt.ImhNone
        Accessible.name: field.label
        onTextEdited: field.edited(input.text)

        background: Rectangle {
            radius: Theme.fieldRadius
            color: Theme.fill
            border.width: input.activeFocus ? 1.5 : 0
            border.color: Theme.accent
        }
    }

    Text {
        text: field.label
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        x: Theme.spacingLg
        y: field.floated ? 7 : (field.height - height) / 2
        // Floated, the label shows at four fifths of its size.
        scale: field.floated ? 0.8 : 1
        transformOrigin: Item.TopLeft
        width: (field.width - x - (field.obscure ? 48 : Theme.spacingLg)) / scale
        elide: Text.ElideRight
        font.pixelSize: Theme.fontBody
        font.weight: field.floated ? Font.DemiBold : Font.Normal
        color: input.activeFocus ? Theme.accent : Theme.label
        Behavior on y { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
        Behavior on scale { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
    }

    IconButton {
        visible: field.obscure
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingXs
        anchors.verticalCenter: parent.verticalCenter
        glyph: field.revealed ? "\ue8f5" : "\ue8f4"
        glyphSize: 20
        tint: Theme.label
        tip: field.revealed ? Tr.tr("sources.hidePassword") : Tr.tr("sources.showPassword")
        onClicked: field.revealed = !field.revealed
    }
}
