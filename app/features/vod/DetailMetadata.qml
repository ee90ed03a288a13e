import QtQuick
import Morvet

// The body's first block of a detail page: the plot, genres, trailers and
// gallery at the left; cast, director, category, release year and country
// at the right, half as wide.
Item {
    id: block
    required property string plot
    required property bool detailLoading
    required property DetailTagModel genres
    required property DetailTagModel cast
    required property DetailTagModel directors
    required property DetailTagModel category
    required property VideoListModel trailers
    required property list<string> gallery
    required property string galleryTitle
    required property string releaseLine
    required property string countryLine

    readonly property real columnsWidth: block.width - 64 - 36
    implicitHeight: Math.max(left.implicitHeight, right.implicitHeight) + 18 + 12

    Column {
        id: left
        anchors.left: parent.left
        anchors.leftMargin: 32
        y: 18
        width: block.columnsWidth * 2 / 3
        spacing: 18

        Text {
            width: left.width
            visible: block.plot !== ""
            text: block.plot
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 15
            lineHeight: 1.55
            wrapMode: Text.Wrap
        }
        DetailTagSection {
            width: left.width
            caption: Tr.tr("detail.genres")
            tags: block.genres
        }
        TrailerStrip {
            width: left.width
            title: Tr.tr("detail.trailers")
            videos: block.trailers
        }
        GalleryStrip {
            width: left.width
            title: Tr.tr("detail.gallery")
            urls: block.gallery
            viewerTitle: block.galleryTitle
        }
    }

    Column {
        id: right
        anchors.left: left.right
        anchors.leftMargin: 36
        y: 18
        width: block.columnsWidth / 3
        spacing: 14

        Spinner {
            visible: block.detailLoading
            size: 18
        }
        DetailTagSection {
            width: right.width
            caption: Tr.tr("detail.cast")
            tags: block.cast
        }
        DetailTagSection {
            width: right.width
            caption: Tr.tr("detail.director")
            tags: block.directors
        }
        DetailTagSection {
            width: right.width
            caption: Tr.tr("detail.category")
            tags: block.category
        }
        Text {
            width: right.width
            visible: block.releaseLine !== ""
            text: block.releaseLine
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.grey
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Text {
            width: right.width
            visible: block.countryLine !== ""
            text: block.countryLine
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            color: Theme.grey
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }
}
