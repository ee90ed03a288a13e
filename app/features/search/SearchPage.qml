pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// The page of "/search": one field, the kind, year and rating filters, the
// programmes of the guide that match and the catalogue's channels, movies
// and series ranked by how well their titles match.
Rectangle {
    id: searchPage
    required property var page
    required property Router router

    color: Theme.background

    SearchViewModel {
        id: vm
        router: searchPage.router
    }

    component FilterChip: Rectangle {
        id: chip
        required property string label
        required property bool selected
        property bool animated: true
        signal tapped()
        // Enter and Space (KeyboardNavigation).
        function activate() { chip.tapped() }
        activeFocusOnTab: true
        // Room above and below in the row for the focus ring.
        y: 4
        implicitWidth: chipText.implicitWidth + 28
        implicitHeight: 34
        radius: 17
        color: chip.selected ? Theme.accent : Theme.surface
        Behavior on color { enabled: chip.animated; ColorAnimation { duration: 160 } }
        Text {
            id: chipText
            anchors.centerIn: parent
            text: chip.label
            textFormat: Text.PlainText
            color: chip.selected ? Theme.onVideo : Theme.grey
            font.pixelSize: 13
            font.weight: chip.selected ? Font.Bold : Font.Normal
        }
        FocusRing {
            shown: chip.activeFocus
            cornerRadius: 17
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: chip.tapped()
        }
    }

    component SectionHeading: Text {
        leftPadding: 20
        topPadding: 18
        bottomPadding: 10
        textFormat: Text.PlainText
        color: Theme.grey
        font.pixelSize: 12
        font.weight: Font.Bold
        font.letterSpacing: 1.2
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        AppTextField {
            id: field
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.topMargin: 20
            // The magnifier at the start, the clear mark at the end; a
            // text field's paddings do not follow the mirroring by themselves.
            readonly property real endRoom: vm.query.length > 0 || text.length > 0 ? 48 : 16
            leftPadding: Tr.rightToLeft ? field.endRoom : 48
            rightPadding: Tr.rightToLeft ? 48 : field.endRoom
            font.pixelSize: 18
            placeholderText: Tr.tr("search.hint")
            focus: true
            Component.onCompleted: forceActiveFocus()
            onTextEdited: vm.text = text

            Text {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "\ue8b6"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 22
                color: Theme.muted
            }
            Text {
                objectName: "searchClear"
                visible: vm.query.length > 0 || field.text.length > 0
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "\ue5cd"
                textFormat: Text.PlainText
                font.family: Theme.iconFamily
                font.pixelSize: 20
                color: Theme.label
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -8
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        field.text = ""
                        vm.clear()
                    }
                }
            }
        }

        // The row starts where the reading starts (at the right in a language
        // read from the right: the row mirrors its order, and stands at the
        // end of the strip) and scrolls from there.
        Flickable {
            id: chipStrip
            objectName: "searchChips"
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.preferredHeight: 42
            contentWidth: Math.max(width, chips.implicitWidth + 40)
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Component.onCompleted: if (Tr.rightToLeft) contentX = contentWidth - width
            Row {
                id: chips
                x: Tr.rightToLeft ? chipStrip.contentWidth - width - 20 : 20
                spacing: 8
                FilterChip {
                    label: Tr.tr("search.filterAll")
                    selected: vm.kindFilter === ""
                    onTapped: vm.kindFilter = ""
                }
                FilterChip {
                    label: Tr.tr("search.filterMovies")
                    selected: vm.kindFilter === "movie"
                    onTapped: vm.kindFilter = "movie"
                }
                FilterChip {
                    label: Tr.tr("search.filterSeries")
                    selected: vm.kindFilter === "series"
                    onTapped: vm.kindFilter = "series"
                }
                FilterChip {
                    label: Tr.tr("search.filterLive")
                    selected: vm.kindFilter === "live"
                    onTapped: vm.kindFilter = "live"
                }
                FilterChip {
                    objectName: "yearChip"
                    animated: false
                    label: vm.yearLabel
                    selected: vm.yearSelected
                    onTapped: {
                        minField.text = vm.minYearText
                        maxField.text = vm.maxYearText
                        yearDialog.open()
                    }
                }
                FilterChip {
                    objectName: "ratingChip"
                    animated: false
                    label: vm.ratingLabel
                    selected: vm.ratingSelected
                    onTapped: vm.stepRating()
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 8

            EmptyStateView {
                anchors.fill: parent
                visible: !vm.started
                icon: "\ue8b6"
                title: Tr.tr("search.start")
                message: Tr.tr("search.hint")
            }

            BusyIndicator {
                anchors.centerIn: parent
                running: vm.loading
                visible: running
            }

            Text {
                anchors.centerIn: parent
                width: Math.min(parent.width - 80, 560)
                visible: vm.error !== ""
                horizontalAlignment: Text.AlignHCenter
                text: Tr.tr("common.error") + ": " + vm.error
                textFormat: Text.PlainText
                color: Theme.label
                font.pixelSize: 15
                wrapMode: Text.Wrap
            }

            Text {
                objectName: "searchNoMatch"
                anchors.centerIn: parent
                visible: vm.noMatch
                text: Tr.tr("search.noMatch")
                textFormat: Text.PlainText
                color: Theme.grey
                font.pixelSize: 15
            }

            HeaderedGridView {
                id: grid
                objectName: "searchResults"
                readonly property real spacingX: 14
                readonly property real spacingY: 18
                readonly property int columns: Math.max(1, Math.ceil((width - 40 + spacingX) / (180 + spacingX)))
                // The cells share the width inside the margins; the last tile
                // ends at the right margin.
                readonly property real tileWidth: (width - 40 - (columns - 1) * spacingX) / columns

                anchors.fill: parent
                visible: vm.started && !vm.loading && vm.error === "" && !vm.noMatch
                clip: true
                leftMargin: 20
                rightMargin: 20
                bottomMargin: 20
                cacheBuffer: 800
                reuseItems: true
                boundsBehavior: Flickable.DragAndOvershootBounds
                cellWidth: (width - 40) / columns - 0.01
                cellHeight: tileWidth / 0.5882352941176471 + spacingY
                model: vm.results
                ScrollBar.vertical: ScrollBar {}

                // The guide's programmes above the results.
                headerContent: Component {
                    Column {
                        objectName: "searchHits"
                        width: grid.width - 40
                        SectionHeading {
                            visible: hitList.count > 0
                            text: Tr.tr("search.programmesHeading")
                            leftPadding: 0
                        }
                        Repeater {
                            id: hitList
                            model: vm.hits
                            delegate: Item {
                                id: hitRow
                                objectName: "searchHit"
                                required property int index
                                required property string title
                                required property string channel
                                required property bool live
                                required property string when
                                required property bool playable
                                // Enter and Space (KeyboardNavigation).
                                function activate() { vm.openHit(hitRow.index) }
                                activeFocusOnTab: hitRow.playable
                                width: grid.width - 40
                                height: 62

                                Rectangle {
                                    anchors.fill: parent
                                    color: hitMouse.containsMouse && hitRow.playable ? Theme.surface : "transparent"
                                    radius: 6
                                }
                                Row {
                                    width: 92
                                    anchors.left: parent.left
                                    anchors.leftMargin: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 6
                                    Rectangle {
                                        visible: hitRow.live
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 8
                                        height: 8
                                        radius: 4
                                        color: Theme.accent
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: hitRow.live ? Tr.tr("live.badge") : hitRow.when
                                        textFormat: Text.PlainText
                                        color: hitRow.live ? Theme.accent : Theme.label
                                        font.pixelSize: 12
                                        font.weight: hitRow.live ? Font.Bold : Font.Normal
                                    }
                                }
                                Column {
                                    anchors.left: parent.left
                                    anchors.leftMargin: 108
                                    anchors.right: icon.left
                                    anchors.rightMargin: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 3
                                    Text {
                                        width: parent.width
                                        text: hitRow.title
                                        horizontalAlignment: Text.AlignLeft
                                        textFormat: Text.PlainText
                                        color: Theme.text
                                        font.pixelSize: 15
                                        font.weight: Font.Bold
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                    Text {
                                        width: parent.width
                                        text: hitRow.channel
                                        horizontalAlignment: Text.AlignLeft
                                        textFormat: Text.PlainText
                                        color: Theme.grey
                                        font.pixelSize: 13
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                }
                                Text {
                                    id: icon
                                    anchors.right: parent.right
                                    anchors.rightMargin: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    // Nothing to play without a channel of the catalogue.
                                    visible: hitRow.playable || !hitRow.live
                                    text: hitRow.live ? "\ue037" : "\ue192"
                                    textFormat: Text.PlainText
                                    font.family: Theme.iconFamily
                                    font.pixelSize: 22
                                    color: hitRow.live ? Theme.accent : Theme.grey
                                }
                                Rectangle {
                                    anchors.bottom: parent.bottom
                                    width: parent.width
                                    height: 1
                                    color: Theme.hairline
                                }
                                FocusRing {
                                    shown: hitRow.activeFocus
                                    gap: -1
                                    cornerRadius: 6
                                }
                                MouseArea {
                                    id: hitMouse
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: hitRow.playable ? Qt.PointingHandCursor : Qt.ArrowCursor
                                    onClicked: vm.openHit(hitRow.index)
                                }
                            }
                        }
                        SectionHeading {
                            visible: hitList.count > 0 && vm.results.count > 0
                            text: Tr.tr("search.catalogueHeading")
                            leftPadding: 0
                        }
                        Item { width: 1; height: hitList.count > 0 ? 0 : 12 }
                    }
                }

                delegate: Item {
                    id: cell
                    required property int index
                    required property string name
                    required property string poster
                    width: grid.cellWidth
                    height: grid.cellHeight

                    PosterCard {
                        id: card
                        width: grid.tileWidth
                        height: grid.tileWidth * 1.5
                        name: cell.name
                        poster: cell.poster
                        onTapped: vm.activate(cell.index)
                    }
                    Text {
                        anchors.top: card.bottom
                        anchors.topMargin: 6
                        width: grid.tileWidth
                        text: cell.name
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        color: Theme.label
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    Dialog {
        id: yearDialog
        objectName: "yearDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(420, searchPage.width - 2 * Theme.pageMargin)
        modal: true
        padding: Theme.spacingXl
        topPadding: Theme.spacingSm

        Overlay.modal: Rectangle { color: Theme.alpha(Theme.video, 0.55) }
        background: Rectangle {
            radius: Theme.cardRadius
            color: Theme.surface
            border.width: 1
            border.color: Theme.hairline
        }
        header: Text {
            text: Tr.tr("search.yearRange")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.fontHeading
            font.weight: Font.Bold
            padding: Theme.spacingXl
            bottomPadding: 0
        }
        RowLayout {
            anchors.fill: parent
            spacing: Theme.spacingMd
            AppTextField {
                id: minField
                Layout.fillWidth: true
                placeholderText: Tr.tr("search.minYear")
                inputMethodHints: Qt.ImhDigitsOnly
            }
            AppTextField {
                id: maxField
                Layout.fillWidth: true
                placeholderText: Tr.tr("search.maxYear")
                inputMethodHints: Qt.ImhDigitsOnly
            }
        }
        footer: RowLayout {
            spacing: Theme.spacingMd
            FilledButton {
                Layout.leftMargin: Theme.spacingXl
                Layout.bottomMargin: Theme.spacingXl
                text: Tr.tr("search.clear")
                onClicked: {
                    vm.clearYears()
                    yearDialog.close()
                }
            }
            Item { Layout.fillWidth: true }
            FilledButton {
                Layout.bottomMargin: Theme.spacingXl
                text: Tr.tr("common.cancel")
                onClicked: yearDialog.close()
            }
            AccentButton {
                Layout.rightMargin: Theme.spacingXl
                Layout.bottomMargin: Theme.spacingXl
                text: Tr.tr("search.apply")
                onClicked: {
                    vm.applyYears(minField.text, maxField.text)
                    yearDialog.close()
                }
            }
        }
    }
}
