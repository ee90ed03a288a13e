import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Morvet

// A location that matches no route.
Rectangle {
    id: notFound
    property var page: ({})
    property Router router

    color: Theme.background

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: Tr.tr("router.notFound")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 24
            font.weight: Font.Bold
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: Tr.tr("router.notFoundMsg", { location: notFound.page.location || "" })
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: 14
        }
        AccentButton {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            text: Tr.tr("router.goHome")
            onClicked: notFound.router.go("/home")
        }
    }
}
