import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Morvet

// The whole review in a sheet from the bottom of the window. Its height is
// dragged by the grip (40 % to 95 % of the window; it opens at 70 %), and
// dragging it well below the lowest height closes it.
Popup {
    id: sheet
    required property string author
    required property string content
    required property string rating
    required property bool hasRating
    required property string date
    required property string avatar
    required property string letter
    property real fraction: 0.7

    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    background: Item {}
    T.Overlay.modal: Rectangle { color: Theme.alpha(Theme.video, 0.54) }
    enter: Transition { NumberAnimation { target: body; property: "anchors.bottomMargin"; from: -body.height; to: 0; duration: 220; easing.type: Easing.OutCubic } }
    onClosed: sheet.destroy()

    MouseArea {
        anchors.fill: parent
        onClicked: sheet.close()
    }

    Rectangle {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.height * sheet.fraction
        color: Theme.surface
        radius: 20

        // Square corners at the bottom edge.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 20
            color: Theme.surface
        }
        MouseArea { anchors.fill: parent } // clicks on the sheet stay in it

        Item {
            id: top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: head.y + head.height + 14

            Rectangle {
                id: grip
                anchors.horizontalCenter: parent.horizontalCenter
                y: 10
                width: 44
                height: 4
                radius: 2
                color: Theme.hairline
            }
            Row {
                id: head
                x: 24
                y: grip.y + grip.height + 16
                width: parent.width - 48
                spacing: 12
                ReviewAvatar {
                    id: face
                    address: sheet.avatar
                    letter: sheet.letter
                    size: 40
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: head.width - face.width - (badge.visible ? badge.width + 12 : 0) - 12
                    Text {
                        width: parent.width
                        text: sheet.author
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        color: Theme.onChrome
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                    }
                    Text {
                        anchors.left: parent.left
                        visible: sheet.date.length > 0
                        text: sheet.date
                        textFormat: Text.PlainText
                        color: Theme.grey
                        font.pixelSize: 12
                    }
                }
                RatingBadge {
                    id: badge
                    anchors.verticalCenter: parent.verticalCenter
                    visible: sheet.hasRating
                    rating: sheet.rating
                }
            }
            DragHandler {
                id: drag
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                property real start: sheet.fraction
                onActiveChanged: {
                    if (active) {
                        start = sheet.fraction
                    } else if (ViewMetrics.sheetDismissed(start, translation.y, sheet.height)) {
                        sheet.close()
                    }
                }
                onTranslationChanged: {
                    if (active)
                        sheet.fraction = ViewMetrics.sheetFraction(start, translation.y, sheet.height)
                }
            }
        }

        Flickable {
            anchors.top: top.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            contentWidth: width
            contentHeight: text.implicitHeight + 24
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Text {
                id: text
                width: parent.width
                text: sheet.content
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.onChrome
                font.pixelSize: 14
                lineHeight: 1.55
                wrapMode: Text.Wrap
            }
        }
    }
}
