import QtQuick
import QtQuick.Layouts
import Morvet

// A page's notice: a card at the bottom centre with an icon, the text and a
// close button. It comes and goes as its PageNotice says.
Rectangle {
    id: bar
    required property PageNotice notice

    // As wide as its text needs, at most 640 and the page's width. (Rounded
    // up with a pixel to spare: a text given a fraction less than its width
    // wraps its last word.)
    width: Math.min(parent ? parent.width - 2 * Theme.spacingXl : 0, 640,
                    Math.ceil(message.implicitWidth) + 1 + 22 + 32 + Theme.spacingLg + Theme.spacingXs + 2 * Theme.spacingMd)
    implicitHeight: row.implicitHeight + 2 * Theme.spacingMd
    radius: Theme.cardRadius
    color: Theme.surfaceHigh
    border.width: 1
    border.color: bar.notice.error ? Theme.alpha(Theme.danger, 0.45) : Theme.hairline
    opacity: bar.notice.shown ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

    // A new notice slides in again.
    transform: Translate { id: shift; y: 0 }
    Connections {
        target: bar.notice
        function onAppeared() { entrance.restart() }
    }
    NumberAnimation {
        id: entrance
        target: shift
        property: "y"
        from: 16
        to: 0
        duration: 220
        easing.type: Easing.OutCubic
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingLg
        anchors.rightMargin: Theme.spacingXs
        anchors.topMargin: Theme.spacingMd
        anchors.bottomMargin: Theme.spacingMd
        spacing: Theme.spacingMd

        Text {
            text: bar.notice.error ? "\ue000" : "\ue86c"
            textFormat: Text.PlainText
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: bar.notice.error ? Theme.danger : Theme.accent
            Layout.alignment: Qt.AlignVCenter
        }
        Text {
            id: message
            objectName: "noticeText"
            text: bar.notice.text
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.fontBody
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }
        IconButton {
            glyph: "\ue5cd"
            glyphSize: 18
            implicitWidth: 32
            implicitHeight: 32
            tip: Tr.tr("common.close")
            tint: Theme.muted
            onClicked: bar.notice.dismiss()
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
