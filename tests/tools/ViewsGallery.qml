import QtQuick
import QtQuick.Controls.Basic
import Morvet

// The pages of the shared views gallery (see views_gallery.cpp).
ApplicationWindow {
    id: gallery
    required property string page
    required property CategoryBrowseModel browse
    required property MediaListModel firstRow
    required property MediaListModel mixedRow
    required property MediaListModel emptyRow
    required property list<var> heroItems
    required property ReviewListModel reviews
    required property VideoListModel videos
    required property list<string> galleryUrls
    required property string galleryTitle
    // The library's sheets: an item rated already, with its name.
    required property string sheetContentId
    required property string sheetName
    // The TMDB screens: the route description of the person or tag page,
    // the router they use and the item the picker sheet corrects.
    property var screenPage: ({})
    property Router router: null
    property var pickerItem: ({})

    visible: true
    x: 0
    y: 0
    color: Theme.background
    title: "Morvet views gallery"

    Component {
        id: tileComponent
        PosterCard {
            required property int row
            onTapped: gallery.browse.activate(row)
        }
    }

    Loader {
        anchors.fill: parent
        active: gallery.page === "person" || gallery.page === "tag"
        sourceComponent: gallery.page === "person" ? personPage : tagPage
    }
    Component {
        id: personPage
        PersonDetailPage {
            page: gallery.screenPage
            router: gallery.router
        }
    }
    Component {
        id: tagPage
        TagBrowsePage {
            page: gallery.screenPage
            router: gallery.router
        }
    }
    Component {
        id: pickerSheet
        TmdbPickerSheet {}
    }

    Loader {
        anchors.fill: parent
        active: gallery.page === "browse" || gallery.page === "browse-empty"
        sourceComponent: CategoryBrowseLayout {
            model: gallery.browse
            delegate: tileComponent
            maxCrossAxisExtent: 180
            childAspectRatio: 2 / 3
        }
    }

    Flickable {
        anchors.fill: parent
        visible: gallery.page === "cards"
        contentHeight: cards.height + 40
        Column {
            id: cards
            width: parent.width
            y: 20
            spacing: 18

            RowCarousel { width: cards.width; title: "Popular this week"; items: gallery.firstRow }
            RowCarousel {
                width: cards.width
                title: "Missing artwork, long and non-Latin names — a heading long enough to run out of room in a narrow window"
                items: gallery.mixedRow
            }
            RowCarousel { width: cards.width; title: "Nothing here"; items: gallery.emptyRow }

            Row {
                x: 20
                spacing: 24
                PosterCard {
                    id: focused
                    width: 160
                    height: 240
                    name: "The Raised Card, focused with a remove button"
                    poster: ""
                    removable: true
                    Component.onCompleted: focused.forceActiveFocus()
                }
                Column {
                    spacing: 10
                    CertificationBadge { text: "PG-13" }
                    CertificationBadge { text: "18+" }
                    CertificationBadge { text: "TV-MA" }
                }
                Repeater {
                    model: [520, 288, 120]
                    delegate: Rectangle {
                        id: bar
                        required property int modelData
                        width: 120
                        height: 240
                        color: Theme.surface
                        radius: 8
                        FadingFlexibleSpace {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            height: bar.modelData * 240 / 520
                            expandedHeight: 240
                            collapsedHeight: 240 * 56 / 520
                            Rectangle {
                                anchors.fill: parent
                                radius: 8
                                color: Theme.accent
                                Text {
                                    anchors.centerIn: parent
                                    text: "header at " + bar.modelData
                                    color: "black"
                                }
                            }
                        }
                    }
                }
                Rectangle {
                    width: 500
                    height: 240
                    color: Theme.surface
                    radius: 12
                    EmptyStateView {
                        anchors.fill: parent
                        icon: "\ue04a"
                        title: Tr.tr("common.noResults")
                        message: "Add a source to start watching: an Xtream panel, an M3U playlist or a single stream address."
                        AccentButton { text: "Add source" }
                    }
                }
                Rectangle {
                    width: 500
                    height: 240
                    color: Theme.surface
                    radius: 12
                    EmptyStateView {
                        anchors.fill: parent
                        icon: "\ue87d"
                        title: "No favourites yet"
                        message: "Titles you mark with the heart appear here."
                    }
                }
            }
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        visible: gallery.page === "hero" || gallery.page === "hero-bare"
        spacing: 24
        Repeater {
            model: gallery.page === "hero" ? gallery.heroItems.slice(0, 2) : gallery.heroItems.slice(1)
            delegate: HeroBanner {
                required property var modelData
                width: parent ? parent.width : 0
                item: modelData
            }
        }
    }

    Flickable {
        anchors.fill: parent
        visible: ["strips", "viewer", "review", "trailer"].indexOf(gallery.page) >= 0
        contentHeight: strips.height + 48
        Column {
            id: strips
            x: 28
            y: 24
            width: parent.width - 56
            spacing: 28
            ReviewsStrip { id: reviewsStrip; width: strips.width; reviews: gallery.reviews }
            ReviewsStrip { width: strips.width; reviews: ReviewListModel {} }
            TrailerStrip { id: trailerStrip; width: strips.width; title: Tr.tr("detail.trailers"); videos: gallery.videos }
            GalleryStrip {
                id: galleryStrip
                width: strips.width
                title: Tr.tr("detail.gallery")
                urls: gallery.galleryUrls
                viewerTitle: gallery.galleryTitle
            }
            GalleryStrip { width: strips.width; title: "never shown"; urls: []; viewerTitle: "" }
            Text {
                text: "(the empty strips above and below take no space)"
                color: Theme.muted
            }
        }
    }

    Timer {
        interval: 50
        running: true
        onTriggered: {
            if (gallery.page === "viewer")
                galleryStrip.showViewer(1)
            else if (gallery.page === "review")
                reviewsStrip.showReview({
                    author: "MovieBuff_1987", rating: "8.0", hasRating: true, date: "2023-04-17", avatar: "", letter: "M",
                    content: "A quiet, patient film that trusts its audience. The first hour takes its time, but the last act "
                             + "pays off every small detail it planted.\n\nThe score is restrained and the photography of the "
                             + "coast in winter is worth the ticket alone. Not for everyone, but I have thought about it for days."
                })
            else if (gallery.page === "trailer")
                trailerStrip.play("a1b2c3d4e5f")
            else if (gallery.page === "rate-sheet" || gallery.page === "rate-sheet-new")
                rateSheet.createObject(gallery.contentItem, {
                    contentId: gallery.page === "rate-sheet" ? gallery.sheetContentId : "gallery|unrated",
                    sourceId: "gallery", name: gallery.sheetName })
            else if (gallery.page === "watchlist-editor")
                editorSheet.createObject(gallery.contentItem, { watchlistId: "" })
            else if (gallery.page === "add-to-watchlist")
                addSheet.createObject(gallery.contentItem, {
                    contentId: gallery.sheetContentId, sourceId: "gallery", name: gallery.sheetName })
            else if (gallery.page === "picker")
                pickerSheet.createObject(gallery, gallery.pickerItem).open()
        }
    }

    Component {
        id: rateSheet
        RateSheet {}
    }
    Component {
        id: editorSheet
        WatchlistEditorSheet {}
    }
    Component {
        id: addSheet
        AddToWatchlistSheet {}
    }
}
