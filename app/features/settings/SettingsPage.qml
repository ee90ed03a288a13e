import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// "/settings": appearance (language, subtitle style), content (the adult
// switch and its PIN), the TMDB key, the sources and the caches.
Rectangle {
    id: root
    required property var page
    required property Router router

    color: Theme.background
    palette.toolTipBase: Theme.surfaceHigh
    palette.toolTipText: Theme.text

    SettingsViewModel { id: vm }
    SourcesListViewModel { id: sources }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.hairline
    }
    component Icon: Text {
        textFormat: Text.PlainText
        font.family: Theme.iconFamily
        font.pixelSize: 22
        color: Theme.label
    }
    component Line: Text {
        Layout.fillWidth: true
        textFormat: Text.PlainText
        color: Theme.label
        font.pixelSize: Theme.fontSmall
        lineHeight: 1.25
        wrapMode: Text.Wrap
    }
    // A row that opens another page: icon, title over description, chevron.
    component LinkRow: ItemDelegate {
        id: link
        property string glyph: ""
        property string title: ""
        property string description: ""
        Layout.fillWidth: true
        leftPadding: 0
        rightPadding: 0
        contentItem: RowLayout {
            spacing: Theme.spacingMd
            Icon { text: link.glyph }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    Layout.fillWidth: true
                    text: link.title
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.fontBody
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Line { text: link.description }
            }
            Icon { text: Tr.arrow("\ue5cc") }
        }
        background: Rectangle {
            radius: Theme.buttonRadius
            color: link.hovered ? Theme.alpha(Theme.text, 0.04) : "transparent"
            FocusRing {
                shown: link.visualFocus
                cornerRadius: Theme.buttonRadius
            }
        }
    }

    Text {
        id: title
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.topMargin: 56
        anchors.leftMargin: Theme.pageMargin
        text: Tr.tr("settings.title")
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: Theme.fontTitle
        font.weight: Font.Bold
        font.letterSpacing: -0.2
    }

    Flickable {
        id: scroller
        objectName: "settingsScroll"
        anchors.top: title.bottom
        anchors.topMargin: Theme.spacingXl
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.implicitHeight + 96
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            anchors.left: parent.left
            anchors.leftMargin: Theme.pageMargin
            width: Math.min(root.width - 2 * Theme.pageMargin, 880)
            spacing: Theme.spacingLg

            // 1. Appearance
            SettingsSection {
                Layout.fillWidth: true
                title: Tr.tr("settings.appearance")

                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacingMd
                    Icon {
                        objectName: "languageIcon"
                        text: "\ue894"
                    }
                    Text {
                        objectName: "languageLabel"
                        Layout.fillWidth: true
                        text: Tr.tr("settings.language")
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.DemiBold
                    }
                    Spinner {
                        visible: vm.languageLoading
                        size: 18
                    }
                    Text {
                        visible: vm.languageError !== ""
                        Layout.maximumWidth: 360
                        text: vm.languageError
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        color: Theme.label
                        font.pixelSize: Theme.fontSmall
                        elide: Text.ElideRight
                    }
                    ComboBox {
                        id: language
                        objectName: "languagePicker"
                        visible: !vm.languageLoading && vm.languageError === ""
                        Layout.preferredWidth: 220
                        model: vm.languages
                        textRole: "label"
                        currentIndex: vm.languages.selectedRow
                        onActivated: (row) => vm.chooseLanguage(row)
                        font.pixelSize: Theme.fontBody
                        // The padding at the start of the reading, the
                        // arrow at its end: both swap sides when mirrored.
                        contentItem: Text {
                            leftPadding: language.mirrored ? 0 : Theme.spacingMd
                            rightPadding: language.mirrored ? Theme.spacingMd : 0
                            horizontalAlignment: Text.AlignLeft
                            text: language.displayText
                            textFormat: Text.PlainText
                            color: Theme.text
                            font: language.font
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                        }
                        indicator: Text {
                            x: language.mirrored ? Theme.spacingSm : language.width - width - Theme.spacingSm
                            y: (language.height - height) / 2
                            text: "\ue5c5"
                            textFormat: Text.PlainText
                            font.family: Theme.iconFamily
                            font.pixelSize: 22
                            color: Theme.label
                        }
                        background: Rectangle {
                            implicitHeight: 40
                            radius: Theme.fieldRadius
                            color: Theme.fill
                            FocusRing {
                                shown: language.visualFocus
                                cornerRadius: Theme.fieldRadius
                            }
                        }
                        popup.background: Rectangle {
                            radius: Theme.fieldRadius
                            color: Theme.surfaceHigh
                            border.width: 1
                            border.color: Theme.hairline
                        }
                        delegate: ItemDelegate {
                            id: entry
                            required property int index
                            required property string label
                            required property bool selected
                            width: ListView.view.width
                            contentItem: Text {
                                text: entry.label
                                textFormat: Text.PlainText
                                color: entry.selected ? Theme.accent : Theme.text
                                font.pixelSize: Theme.fontBody
                                font.weight: entry.selected ? Font.DemiBold : Font.Normal
                            }
                            background: Rectangle {
                                color: entry.highlighted || entry.hovered ? Theme.alpha(Theme.text, 0.06) : "transparent"
                            }
                        }
                    }
                }
                Divider {}
                LinkRow {
                    objectName: "subtitleStyleLink"
                    glyph: "\ue01c"
                    title: Tr.tr("player.subtitleStyleSection")
                    description: Tr.tr("player.subtitleStyleDesc")
                    onClicked: root.router.pushLocationOnce("/sources/subtitle-style")
                }
            }

            // 2. Content: the adult switch and its PIN
            SettingsSection {
                Layout.fillWidth: true
                title: Tr.tr("settings.contentSection")

                Spinner {
                    visible: vm.adultLoading
                    size: 24
                }
                Line {
                    visible: vm.adultError !== ""
                    text: vm.adultError
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: !vm.adultLoading && vm.adultError === ""
                    spacing: Theme.spacingMd

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingMd
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                Layout.fillWidth: true
                                text: Tr.tr("settings.adultShow")
                                textFormat: Text.PlainText
                                color: Theme.text
                                font.pixelSize: Theme.fontBody
                                font.weight: Font.DemiBold
                                wrapMode: Text.Wrap
                            }
                            Line { text: Tr.tr("settings.adultDesc") }
                        }
                        AppSwitch {
                            objectName: "adultSwitch"
                            checkable: false
                            checked: vm.showAdult
                            enabled: !vm.adultBusy
                            onClicked: vm.toggleShow(!vm.showAdult)
                        }
                    }
                    Line {
                        objectName: "adultPinHelp"
                        text: vm.pinUnreadable ? Tr.tr("settings.adultPinUnreadable")
                                               : vm.hasPin ? Tr.tr("settings.adultPinHelpHas")
                                                           : Tr.tr("settings.adultPinHelpNone")
                    }
                    Text {
                        Layout.fillWidth: true
                        objectName: "adultMessage"
                        visible: vm.adultMessage !== ""
                        text: vm.adultMessage
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        // A wrong PIN or a failed store: an error, never the
                        // accent of a success.
                        color: Theme.danger
                        font.pixelSize: Theme.fontSmall
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacingMd
                        SettingsButton {
                            objectName: "setPin"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            enabled: !vm.adultBusy
                            glyph: vm.hasPin ? "\ue863" : "\ue897"
                            text: vm.pinUnreadable ? Tr.tr("settings.adultPinReset")
                                                   : vm.hasPin ? Tr.tr("settings.adultPinChange")
                                                               : Tr.tr("settings.adultPinSet")
                            onClicked: vm.setPin()
                        }
                        SettingsButton {
                            objectName: "removePin"
                            visible: vm.hasPin && !vm.pinUnreadable
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            enabled: !vm.adultBusy
                            tint: Theme.accent
                            glyph: "\ue898"
                            text: Tr.tr("settings.adultPinRemove")
                            onClicked: vm.clearPin()
                        }
                    }
                }
            }

            // 3. TMDB key
            SettingsSection {
                Layout.fillWidth: true
                title: Tr.tr("settings.tmdbSection")

                RowLayout {
                    spacing: Theme.spacingSm
                    Icon {
                        text: vm.tmdbActive ? "\ue86c" : "\ue88e"
                        font.pixelSize: 18
                        color: vm.tmdbActive ? Theme.accent : Theme.muted
                    }
                    Text {
                        objectName: "tmdbStatus"
                        text: vm.tmdbStatus
                        textFormat: Text.PlainText
                        color: vm.tmdbActive ? Theme.accent : Theme.muted
                        font.pixelSize: Theme.fontSmall
                        font.weight: Font.DemiBold
                    }
                }
                Line { text: Tr.tr("settings.tmdbDesc") }
                AppTextField {
                    id: keyField
                    objectName: "tmdbKey"
                    Layout.fillWidth: true
                    rightPadding: 52
                    enabled: !vm.tmdbBusy
                    text: vm.keyText
                    onTextEdited: vm.keyText = keyField.text
                    onAccepted: vm.saveKey()
                    placeholderText: Tr.tr("settings.tmdbKeyHint")
                    echoMode: vm.keyObscured ? TextInput.Password : TextInput.Normal
                    font.family: "monospace"
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                    IconButton {
                        objectName: "revealKey"
                        anchors.right: parent.right
                        anchors.rightMargin: Theme.spacingXs
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: vm.keyObscured ? "\ue8f5" : "\ue8f4"
                        glyphSize: 20
                        tint: Theme.label
                        tip: vm.keyObscured ? Tr.tr("settings.tmdbReveal") : Tr.tr("settings.tmdbHide")
                        onClicked: vm.toggleObscured()
                    }
                }
                Text {
                    Layout.fillWidth: true
                    objectName: "tmdbMessage"
                    visible: vm.tmdbMessage !== ""
                    text: vm.tmdbMessage
                    textFormat: Text.PlainText
                    color: Theme.danger
                    font.pixelSize: Theme.fontSmall
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    spacing: Theme.spacingMd
                    SettingsButton {
                        objectName: "saveKey"
                        filled: true
                        busy: vm.tmdbBusy
                        enabled: !vm.tmdbBusy
                        glyph: "\ue161"
                        text: vm.tmdbBusy ? Tr.tr("settings.tmdbValidating") : Tr.tr("common.save")
                        onClicked: vm.saveKey()
                    }
                    SettingsButton {
                        objectName: "removeKey"
                        visible: vm.tmdbActive
                        outlined: false
                        enabled: !vm.tmdbBusy
                        glyph: "\ue872"
                        text: Tr.tr("common.remove")
                        onClicked: vm.clearKey()
                    }
                }
            }

            // 4. Sources
            SettingsSection {
                Layout.fillWidth: true
                title: Tr.tr("settings.sourcesSection")
                actionText: Tr.tr("sources.add")
                actionGlyph: "\ue145"
                onActionClicked: root.router.go("/sources/add")

                Spinner {
                    visible: sources.loading
                    size: 24
                }
                Line {
                    visible: sources.error !== ""
                    text: sources.error
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    visible: sources.empty
                    spacing: Theme.spacingSm
                    Text {
                        text: Tr.tr("sources.empty")
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: Theme.fontBody
                        font.weight: Font.Bold
                    }
                    Line { text: Tr.tr("sources.emptyMsg") }
                    SettingsButton {
                        objectName: "emptyAddSource"
                        glyph: "\ue145"
                        text: Tr.tr("sources.add")
                        onClicked: root.router.go("/sources/add")
                    }
                }
                ListView {
                    id: tiles
                    objectName: "sourceTiles"
                    Layout.fillWidth: true
                    Layout.preferredHeight: contentHeight
                    visible: !sources.loading && sources.error === "" && !sources.empty
                    interactive: false
                    spacing: 10
                    model: sources.tiles
                    delegate: SourceTile {
                        id: tileView
                        width: ListView.view.width
                        onRefreshRequested: tileView.ListView.view.model.refresh(tileView.sourceId)
                        onDeleteRequested: tileView.ListView.view.model.remove(tileView.sourceId)
                    }
                }
                Divider {}
                LinkRow {
                    objectName: "sourcesLink"
                    glyph: "\ue1db"
                    title: Tr.tr("settings.manageSources")
                    description: Tr.tr("settings.manageSourcesDesc")
                    onClicked: root.router.pushLocation("/sources")
                }
            }

            // 5. Caches
            SettingsSection {
                Layout.fillWidth: true
                title: Tr.tr("settings.cacheSection")

                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacingMd
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: Tr.tr("settings.clearCache")
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.pixelSize: Theme.fontBody
                            font.weight: Font.DemiBold
                        }
                        Line { text: Tr.tr("settings.clearCacheDesc") }
                    }
                    SettingsButton {
                        objectName: "clearCache"
                        busy: vm.cacheBusy
                        enabled: !vm.cacheBusy
                        glyph: "\ue16c"
                        text: Tr.tr("settings.clearCache")
                        onClicked: clearConfirm.ask()
                    }
                }
            }
        }
    }

    PinPromptDialog {
        objectName: "pinPrompt"
        prompt: vm.pinPrompt
    }

    ConfirmDialog {
        id: clearConfirm
        objectName: "clearCacheDialog"
        heading: Tr.tr("settings.clearCache")
        message: Tr.tr("settings.clearCacheConfirm")
        cancelText: Tr.tr("common.cancel")
        confirmText: Tr.tr("settings.clearCache")
        onAnswered: (yes) => { if (yes) vm.clearCaches() }
    }

    ConfirmDialog {
        id: deleteConfirm
        objectName: "deleteSourceDialog"
        heading: Tr.tr("sources.deleteTitle")
        message: sources.deleteQuestion
        cancelText: Tr.tr("common.cancel")
        confirmText: Tr.tr("common.delete")
        destructive: true
        onAnswered: (yes) => sources.answerDelete(yes)
    }

    Connections {
        target: sources
        function onDeleteQuestionChanged() {
            if (sources.deleteAsked)
                deleteConfirm.ask()
        }
    }

    // The page's notices and those of its source tiles, one above the other.
    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingXl
        spacing: Theme.spacingSm
        NoticeBar {
            objectName: "sourcesNotice"
            notice: sources.notice
            anchors.horizontalCenter: parent.horizontalCenter
        }
        NoticeBar {
            objectName: "settingsNotice"
            notice: vm.notice
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }
}
