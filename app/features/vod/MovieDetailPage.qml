pragma ComponentBehavior: Bound

import QtQuick
import Morvet

// "/movie/:sourceId/:id": one movie of the catalogue with its panel and TMDB
// details, the user's history, favourite and rating, its trailers, gallery,
// reviews and similar titles.
DetailScaffold {
    id: root
    required property var page
    required property Router router

    status: vm.status
    errorText: vm.errorText
    title: vm.title
    onBack: vm.back()
    onWrongMatch: vm.wrongMatch()

    MovieDetailViewModel {
        id: vm
        sourceId: root.page.params.sourceId
        streamId: root.page.params.id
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
            runtimeText: vm.runtimeText
            country: vm.country
            certification: vm.certification
            playLabel: vm.playLabel
            canPlay: true
            canStartOver: vm.canResume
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
        detailLoading: vm.detailLoading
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
        title: Tr.tr("detail.similarContent")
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
