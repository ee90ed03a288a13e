pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Morvet

// The sheet that corrects a wrong TMDB match of a movie or series: a search
// of TMDB with the item's cleaned title, the hits with the item's own kind
// first, and the removal of a manual match when one is set. It closes itself
// after a choice or a removal, and when dismissed.
Popup {
    id: sheet
    required property string sourceId
    required property string contentId
    required property string title
    required property bool isMovie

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
    onAboutToHide: vm.dismiss()
    onOpened: field.forceActiveFocus()
    onClosed: sheet.destroy()

    TmdbPickerViewModel {
        id: vm
        sourceId: sheet.sourceId
        contentId: sheet.contentId
        title: sheet.title
        isMovie: sheet.isMovie
        onFinished: sheet.close()
    }

    MouseArea {
        anchors.fill: parent
        onClicked: sheet.close()
    }

    Rectangle {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: Math.max(0, (parent.width - 760) / 2)
        anchors.rightMargin: anchors.leftMargin
        height: Math.min(sheet.height * 0.85, content.implicitHeight + 10 + Theme.spacingXl)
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

        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.leftMargin: Theme.spacingXl
            anchors.rightMargin: Theme.spacingXl
            anchors.topMargin: 10
            anchors.bottomMargin: Theme.spacingXl
            spacing: Theme.spacingMd

            Rectangle {
                id: grip
                Layout.alignment: Qt.AlignHCenter
                width: 44
                height: 4
                radius: 2
                color: Theme.hairline
            }

            Column {
                id: head
                Layout.fillWidth: true
                spacing: Theme.spacingXs
                Text {
                    width: parent.width
                    text: Tr.tr("tmdbPicker.title")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.fontHeading
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: Tr.tr("tmdbPicker.subtitle")
                    textFormat: Text.PlainText
                    color: Theme.label
                    font.pixelSize: Theme.fontSmall
                    wrapMode: Text.Wrap
                }
            }

            AppTextField {
                id: field
                objectName: "pickerSearch"
                Layout.fillWidth: true
                // The magnifier at the start; a text field's paddings do not
                // follow the mirroring by themselves.
                leftPadding: Tr.rightToLeft ? 16 : 44
                rightPadding: Tr.rightToLeft ? 44 : 16
                placeholderText: Tr.tr("tmdbPicker.hint")
                text: vm.query
                focus: true
                onTextEdited: vm.edit(text)
                onAccepted: vm.submit()

                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\ue8b6"
                    font.family: Theme.iconFamily
                    font.pixelSize: 20
                    color: Theme.muted
                }
            }

            Row {
                id: overrideRow
                visible: vm.hasOverride
                Layout.fillWidth: true
                height: 36
                spacing: Theme.spacingSm
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\ue897"
                    font.family: Theme.iconFamily
                    font.pixelSize: 18
                    color: Theme.accent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 18 - clear.width - 2 * parent.spacing
                    text: Tr.tr("tmdbPicker.hasOverride")
                    textFormat: Text.PlainText
                    color: Theme.accent
                    font.pixelSize: Theme.fontSmall
                    elide: Text.ElideRight
                }
                Button {
                    id: clear
                    objectName: "clearOverride"
                    anchors.verticalCenter: parent.verticalCenter
                    flat: true
                    enabled: !vm.busy
                    text: Tr.tr("tmdbPicker.clearOverride")
                    onClicked: vm.clearOverride()
                    contentItem: Text {
                        text: clear.text
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: Theme.fontSmall
                        font.weight: Font.DemiBold
                    }
                    background: Rectangle {
                        radius: Theme.buttonRadius
                        color: clear.hovered ? Theme.alpha(Theme.text, 0.08) : "transparent"
                    }
                }
            }

            Text {
                id: errorText
                visible: vm.error !== ""
                Layout.fillWidth: true
                text: vm.error
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.danger
                font.pixelSize: Theme.fontSmall
                wrapMode: Text.Wrap
            }

            Item {
                id: results
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: vm.loading || list.count === 0 ? 160 : list.contentHeight

                Spinner {
                    anchors.centerIn: parent
                    visible: vm.loading
                    size: 32
                }
                Text {
                    anchors.centerIn: parent
                    visible: !vm.loading && list.count === 0
                    text: Tr.tr("tmdbPicker.noResults")
                    textFormat: Text.PlainText
                    color: Theme.label
                    font.pixelSize: Theme.fontBody
                }
                ListView {
                    id: list
                    objectName: "pickerHits"
                    anchors.fill: parent
                    visible: !vm.loading
                    clip: true
                    spacing: 4
                    model: vm.hits
                    boundsBehavior: Flickable.StopAtBounds
                    delegate: HitTile {
                        required property int index
                        width: list.width
                        onTapped: vm.pick(index)
                    }
                }
            }
        }
    }

    component HitTile: Rectangle {
        id: tile
        required property string title
        required property string detail
        required property string poster
        required property string year
        required property string vote
        required property string badge
        required property bool pickable
        signal tapped()

        height: 78 + 2 * Theme.spacingSm
        radius: Theme.cardRadius
        color: hover.containsMouse && tile.pickable ? Theme.alpha(Theme.text, 0.06) : "transparent"

        MouseArea {
            id: hover
            anchors.fill: parent
            hoverEnabled: true
            enabled: tile.pickable
            cursorShape: tile.pickable ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: tile.tapped()
        }

        Rectangle {
            id: frame
            x: Theme.spacingSm
            anchors.verticalCenter: parent.verticalCenter
            width: 52
            height: 78
            radius: 6
            color: Theme.fill
            Text {
                anchors.centerIn: parent
                visible: art.status !== Image.Ready
                text: "\ue02c"
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: Theme.muted
            }
            NetImage {
                id: art
                anchors.fill: parent
                address: tile.poster
                radius: 6
                fadeIn: 160
            }
        }

        Column {
            anchors.left: frame.right
            anchors.leftMargin: Theme.spacingMd
            anchors.right: chevron.left
            anchors.rightMargin: Theme.spacingSm
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Text {
                width: parent.width
                text: tile.title
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.fontBody
                font.weight: Font.Bold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                width: parent.width
                visible: tile.detail !== ""
                text: tile.detail
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.label
                font.pixelSize: Theme.fontSmall
                font.italic: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Row {
                anchors.left: parent.left
                spacing: Theme.spacingSm
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: kind.implicitWidth + 10
                    height: kind.implicitHeight + 4
                    radius: 4
                    color: Theme.accentFaint
                    Text {
                        id: kind
                        anchors.centerIn: parent
                        text: tile.badge
                        textFormat: Text.PlainText
                        color: Theme.accent
                        font.pixelSize: Theme.fontCaption
                        font.weight: Font.Bold
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: tile.year !== ""
                    text: tile.year
                    textFormat: Text.PlainText
                    color: Theme.label
                    font.pixelSize: Theme.fontSmall
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: tile.vote !== ""
                    text: "\ue838"
                    font.family: Theme.iconFamily
                    font.pixelSize: 14
                    color: Theme.amber
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: tile.vote !== ""
                    text: tile.vote
                    textFormat: Text.PlainText
                    color: Theme.label
                    font.pixelSize: Theme.fontSmall
                }
            }
        }

        Text {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacingSm
            anchors.verticalCenter: parent.verticalCenter
            visible: tile.pickable
            text: Tr.arrow("\ue5cc")
            font.family: Theme.iconFamily
            font.pixelSize: 22
            color: Theme.muted
        }
    }
}
