import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// "/profile": the application banner and one card per source with the
// account its panel reports; the refresh reloads every source and asks the
// panels again.
Rectangle {
    id: root
    required property var page
    required property Router router

    color: Theme.background
    palette.toolTipBase: Theme.surfaceHigh
    palette.toolTipText: Theme.text

    ProfileViewModel { id: vm }

    RowLayout {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.topMargin: 56
        anchors.leftMargin: Theme.pageMargin
        width: Math.min(root.width - 2 * Theme.pageMargin, 880)
        spacing: Theme.spacingLg

        Text {
            text: Tr.tr("profile.title")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.fontTitle
            font.weight: Font.Bold
            font.letterSpacing: -0.2
            Layout.fillWidth: true
        }
        Item {
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            Spinner {
                anchors.centerIn: parent
                visible: vm.busy
                size: 22
            }
            IconButton {
                objectName: "refreshAll"
                anchors.fill: parent
                visible: !vm.busy
                glyph: "\ue5d5"
                tip: Tr.tr("profile.refresh")
                onClicked: vm.refresh()
            }
        }
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.topMargin: Theme.spacingXl
        anchors.left: header.left
        anchors.bottom: parent.bottom
        width: header.width

        Spinner {
            anchors.centerIn: parent
            visible: vm.loading
            size: 36
        }

        Text {
            anchors.centerIn: parent
            width: Math.min(parent.width, 560)
            visible: !vm.loading && (vm.error !== "" || vm.empty)
            text: vm.error !== "" ? vm.error : Tr.tr("profile.noSources")
            textFormat: Text.PlainText
            color: vm.error !== "" ? Theme.danger : Theme.label
            font.pixelSize: Theme.fontBody
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }

        // The banner, then one card per source (a handful: a column of
        // them, not a recycling list).
        Flickable {
            id: list
            objectName: "cardList"
            anchors.fill: parent
            visible: !vm.loading && vm.error === "" && !vm.empty
            clip: true
            contentHeight: cards.implicitHeight + 96
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: cards
                width: list.width
                spacing: Theme.spacingLg

                Rectangle {
                    id: banner
                    width: cards.width
                    height: bannerRow.implicitHeight + 2 * Theme.spacingLg
                    radius: Theme.cardRadius
                    color: Theme.alpha(Theme.accent, 0.08)
                    border.width: 1
                    border.color: Theme.alpha(Theme.accent, 0.25)
                    RowLayout {
                        id: bannerRow
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 20
                        anchors.rightMargin: 20
                        spacing: Theme.spacingMd + 2
                        Text {
                            text: "\ue88e"
                            textFormat: Text.PlainText
                            font.family: Theme.iconFamily
                            font.pixelSize: 26
                            color: Theme.accent
                        }
                        ColumnLayout {
                            spacing: 2
                            Layout.fillWidth: true
                            Text {
                                Layout.fillWidth: true
                                text: vm.appTitle
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                                color: Theme.text
                                font.pixelSize: Theme.fontBody + 1
                                font.weight: Font.Bold
                            }
                            Text {
                                Layout.fillWidth: true
                                text: vm.buildLine
                                horizontalAlignment: Text.AlignLeft
                                textFormat: Text.PlainText
                                color: Theme.muted
                                font.pixelSize: Theme.fontCaption
                            }
                        }
                    }
                }

                Repeater {
                    model: vm.cards
                    delegate: ProfileCard {
                        width: parent ? parent.width : 0
                    }
                }
            }
        }
    }

    NoticeBar {
        notice: vm.notice
        anchors.horizontalCenter: body.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingXl
    }
}
