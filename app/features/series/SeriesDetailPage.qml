pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Morvet

// "/series/:sourceId/:id": one series with its seasons and episodes, its
// panel and TMDB details, what the play button starts, its trailers,
// gallery, reviews and similar titles.
DetailScaffold {
    id: root
    required property var page
    required property Router router

    status: vm.status
    errorText: vm.errorText
    title: vm.title
    onBack: vm.back()
    onWrongMatch: vm.wrongMatch()

    SeriesDetailViewModel {
        id: vm
        sourceId: root.page.params.sourceId
        seriesId: root.page.params.id
        router: root.router
    }

    hero: Component {
        DetailHero {
            picture: vm.picture
            title: vm.title
            yearText: vm.yearText
            originalTitle: vm.originalTitle
            ratingText: vm.ratingText
            userRatingText: vm.userRatingText
            runtimeText: ""
            country: vm.country
            certification: vm.certification
            playLabel: vm.playLabel
            canPlay: vm.canPlay
            canStartOver: vm.canStartOver
            favourite: vm.favourite
            onPlay: vm.play()
            onStartOver: vm.startOver()
            onToggleFavourite: vm.toggleFavourite()
            onRate: vm.rate()
            onAddToList: vm.addToList()
        }
    }

    DetailMetadata {
        width: parent.width
        plot: vm.plot
        detailLoading: false
        genres: vm.genres
        cast: vm.cast
        directors: vm.directors
        category: vm.category
        trailers: vm.trailers
        gallery: vm.gallery
        galleryTitle: vm.galleryTitle
        releaseLine: vm.releaseLine
        countryLine: vm.countryLine
    }

    Column {
        id: episodesBlock
        width: parent.width
        leftPadding: 32
        rightPadding: 32
        topPadding: 18
        bottomPadding: 18
        spacing: 12
        readonly property real inner: width - 64

        Row {
            anchors.left: parent.left
            anchors.leftMargin: episodesBlock.leftPadding
            visible: vm.seasonLabels.length > 0
            spacing: 20
            height: 44
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Tr.tr("series.episodes")
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 22
                font.weight: Font.Bold
            }
            ComboBox {
                id: seasons
                objectName: "seasonSelector"
                anchors.verticalCenter: parent.verticalCenter
                width: 180
                model: vm.seasonLabels
                currentIndex: vm.seasonIndex
                onActivated: index => vm.selectSeason(index)
                palette.button: Theme.surfaceHigh
                palette.buttonText: Theme.text
                palette.base: Theme.surfaceHigh
                palette.text: Theme.text
                palette.window: Theme.surfaceHigh
                palette.highlight: Theme.accent
                palette.highlightedText: Theme.onAccent
            }
        }
        Text {
            anchors.left: parent.left
            anchors.leftMargin: episodesBlock.leftPadding
            visible: vm.seasonLabels.length === 0
            text: Tr.tr("series.noEpisodesMsg")
            textFormat: Text.PlainText
            color: Theme.grey
            font.pixelSize: 15
        }
        Column {
            width: episodesBlock.inner
            Repeater {
                model: vm.episodes
                delegate: EpisodeTile {
                    width: episodesBlock.inner
                    onTapped: vm.episodes.play(index)
                }
            }
        }
    }

    ReviewsStrip {
        width: parent.width
        inset: 32
        reviews: vm.reviews
    }
    Item {
        width: parent.width
        height: 12
        visible: similar.visible
    }
    RowCarousel {
        id: similar
        objectName: "similarRow"
        width: parent.width
        inset: 32
        title: Tr.tr("series.similar")
        items: vm.similar
        onTapped: index => vm.openSimilar(index)
    }

    DetailSheets {
        id: sheets
    }
    Connections {
        target: vm
        function onRateSheetRequested(contentId: string, title: string, score: real, sourceId: string) {
            sheets.rate(contentId, title, sourceId)
        }
        function onAddToWatchlistRequested(contentId: string, title: string, sourceId: string) {
            sheets.addToWatchlist(contentId, title, sourceId)
        }
        function onTmdbPickerRequested(contentId: string, name: string, isMovie: bool, sourceId: string) {
            sheets.correctMatch(contentId, name, isMovie, sourceId)
        }
    }
}
