import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Morvet

// "/sources/add": the Xtream, M3U and direct tabs, the error line and the
// save button. Only the save button saves; the page closes once the source
// is stored, and the source list shows its first load.
Rectangle {
    id: root
    required property var page
    required property Router router

    color: Theme.background
    palette.toolTipBase: Theme.surfaceHigh
    palette.toolTipText: Theme.text

    AddSourceViewModel {
        id: vm
        onSaved: root.router.pop()
        onTabChanged: root.focusFirstField()
    }

    function focusFirstField() {
        const first = [xtreamName, m3uName, directName][vm.tab]
        first.focusInput()
    }
    Component.onCompleted: focusFirstField()

    ColumnLayout {
        id: column
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.topMargin: 56
        anchors.leftMargin: Theme.pageMargin
        anchors.bottomMargin: Theme.spacingXl
        width: Math.min(root.width - 2 * Theme.pageMargin, 560)
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: -Theme.spacingSm
            spacing: Theme.spacingSm
            IconButton {
                glyph: Tr.arrow("\ue5c4")
                tip: Tr.tr("common.back")
                onClicked: root.router.pop()
            }
            Text {
                text: Tr.tr("sources.addPage")
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.fontTitle
                font.weight: Font.Bold
                font.letterSpacing: -0.2
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }

        TabBar {
            id: tabs
            objectName: "tabs"
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacingXl
            currentIndex: vm.tab
            onCurrentIndexChanged: vm.tab = currentIndex
            spacing: 0
            background: Rectangle {
                color: "transparent"
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    color: Theme.divider
                }
            }

            Repeater {
                model: [Tr.tr("addSource.tabXtream"), Tr.tr("addSource.tabM3u"), Tr.tr("addSource.tabDirect")]
                delegate: TabButton {
                    id: tabButton
                    required property string modelData
                    readonly property bool selected: tabButton.checked
                    text: tabButton.modelData
                    topPadding: Theme.spacingMd
                    bottomPadding: Theme.spacingMd + 2
                    focusPolicy: Qt.StrongFocus
                    contentItem: Text {
                        text: tabButton.text
                        textFormat: Text.PlainText
                        color: tabButton.selected ? Theme.text : Theme.muted
                        font.pixelSize: Theme.fontBody
                        font.weight: tabButton.selected ? Font.Bold : Font.Medium
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                    }
                    background: Rectangle {
                        color: tabButton.hovered ? Theme.alpha(Theme.text, 0.04) : "transparent"
                        border.width: tabButton.visualFocus ? 1.5 : 0
                        border.color: Theme.accent
                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 3
                            radius: 1.5
                            color: Theme.accent
                            visible: tabButton.selected
                        }
                    }
                }
            }
        }

        StackLayout {
            id: forms
            Layout.fillWidth: true
            Layout.fillHeight: true
            // As tall as the form, less when the window is short (the form
            // scrolls then).
            Layout.maximumHeight: [xtreamForm, m3uForm, directForm][vm.tab].implicitHeight
            Layout.topMargin: Theme.spacingXl
            currentIndex: vm.tab

            Flickable {
                clip: true
                contentHeight: xtreamForm.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                ColumnLayout {
                    id: xtreamForm
                    width: parent.width
                    spacing: Theme.spacingLg
                    SourceFormField {
                        id: xtreamName
                        objectName: "xtreamName"
                        Layout.fillWidth: true
                        label: Tr.tr("sources.name")
                        hint: Tr.tr("addSource.xtreamName")
                        text: vm.xtreamName
                        onEdited: (text) => vm.xtreamName = text
                    }
                    SourceFormField {
                        objectName: "xtreamServer"
                        Layout.fillWidth: true
                        label: Tr.tr("sources.serverUrl")
                        hint: Tr.tr("addSource.serverHint")
                        text: vm.xtreamServer
                        onEdited: (text) => vm.xtreamServer = text
                    }
                    SourceFormField {
                        objectName: "xtreamUsername"
                        Layout.fillWidth: true
                        label: Tr.tr("sources.username")
                        text: vm.xtreamUsername
                        onEdited: (text) => vm.xtreamUsername = text
                    }
                    SourceFormField {
                        objectName: "xtreamPassword"
                        Layout.fillWidth: true
                        label: Tr.tr("sources.password")
                        obscure: true
                        text: vm.xtreamPassword
                        onEdited: (text) => vm.xtreamPassword = text
                    }
                }
            }

            Flickable {
                clip: true
                contentHeight: m3uForm.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                ColumnLayout {
                    id: m3uForm
                    width: parent.width
                    spacing: Theme.spacingLg
                    SourceFormField {
                        id: m3uName
                        objectName: "m3uName"
                        Layout.fillWidth: true
                        label: Tr.tr("sources.name")
                        text: vm.m3uName
                        onEdited: (text) => vm.m3uName = text
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingSm
                        SourceFormField {
                            objectName: "m3uAddress"
                            Layout.fillWidth: true
                            label: Tr.tr("sources.m3uUrl")
                            hint: Tr.tr("addSource.m3uHint")
                            text: vm.m3uAddress
                            onEdited: (text) => vm.m3uAddress = text
                        }
                        FilledButton {
                            objectName: "browse"
                            text: Tr.tr("sources.browse")
                            Layout.preferredHeight: 58
                            onClicked: root.openPicker()
                        }
                    }
                    SourceFormField {
                        objectName: "m3uGuide"
                        Layout.fillWidth: true
                        label: Tr.tr("sources.epgUrl")
                        hint: Tr.tr("addSource.m3uHint")
                        text: vm.m3uGuide
                        onEdited: (text) => vm.m3uGuide = text
                    }
                }
            }

            Flickable {
                clip: true
                contentHeight: directForm.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                ColumnLayout {
                    id: directForm
                    width: parent.width
                    spacing: Theme.spacingLg
                    SourceFormField {
                        id: directName
                        objectName: "directName"
                        Layout.fillWidth: true
                        label: Tr.tr("sources.name")
                        text: vm.directName
                        onEdited: (text) => vm.directName = text
                    }
                    SourceFormField {
                        objectName: "directUrl"
                        Layout.fillWidth: true
                        label: Tr.tr("sources.streamUrl")
                        hint: Tr.tr("addSource.streamHint")
                        text: vm.directUrl
                        onEdited: (text) => vm.directUrl = text
                    }
                }
            }
        }

        RowLayout {
            objectName: "errorLine"
            visible: vm.error !== ""
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacingLg
            spacing: Theme.spacingSm
            Text {
                text: "\ue000"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 18
                color: Theme.danger
                Layout.alignment: Qt.AlignTop
            }
            Text {
                objectName: "errorText"
                text: vm.error
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: Theme.danger
                font.pixelSize: Theme.fontSmall + 1
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        AccentButton {
            id: save
            objectName: "save"
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacingXl
            enabled: !vm.saving
            busy: vm.saving
            focusPolicy: Qt.StrongFocus
            glyph: "\ue161"
            text: Tr.tr("sources.saveLoad")
            onClicked: vm.save()
        }

        Item { Layout.fillHeight: true }
    }

    // The file dialog opens only where one can be made (Qt's own ends the
    // process when its QML is missing); else the error line asks for the
    // path to be typed.
    function openPicker() {
        if (vm.canOpenFileDialog())
            picker.open()
    }
    FileDialog {
        id: picker
        objectName: "playlistFileDialog"
        title: Tr.tr("sources.chooseFile")
        currentFolder: vm.fileDialogFolder
        nameFilters: ["M3U (*.m3u *.m3u8)", "* (*)"]
        onAccepted: vm.choosePlaylistFile(picker.selectedFile)
    }
}
