pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Morvet

// The side navigation rail: the wordmark, every destination but the profile,
// the version line, a divider and the profile at the bottom.
Rectangle {
    id: rail
    property NavItemsModel items
    property NavItemsModel footerItems
    property string versionLine: ""
    property string appName: ""
    signal picked(string route)

    color: Theme.chrome

    Rectangle {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: 0.5
        color: Theme.hairline
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        AppBrand {
            name: rail.appName
            size: 22
            Layout.leftMargin: 20
            Layout.topMargin: 56
            Layout.rightMargin: 20
            Layout.bottomMargin: 24
        }

        Repeater {
            model: rail.items
            delegate: RailEntry {
                Layout.fillWidth: true
                onTapped: rail.picked(route)
            }
        }

        Item { Layout.fillHeight: true }

        Text {
            visible: rail.versionLine !== ""
            text: rail.versionLine
            textFormat: Text.PlainText
            color: Theme.alpha(Theme.onChrome, 0.35)
            font.pixelSize: 11
            font.weight: Font.Medium
            font.letterSpacing: 0.3
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 8
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.preferredHeight: 1
            color: Theme.hairline
        }

        Repeater {
            model: rail.footerItems
            delegate: RailEntry {
                Layout.fillWidth: true
                onTapped: rail.picked(route)
            }
        }

        Item { Layout.preferredHeight: 12 }
    }
}
