pragma ComponentBehavior: Bound
import QtQuick
import Morvet

// The sheets a detail page opens: the rating, adding to a watchlist and
// correcting the TMDB match. Each is made when asked for and goes when it
// closes.
Item {
    id: sheets

    function rate(contentId: string, title: string, sourceId: string) {
        rateSheet.createObject(sheets, { contentId: contentId, name: title, sourceId: sourceId })
    }
    function addToWatchlist(contentId: string, title: string, sourceId: string) {
        addSheet.createObject(sheets, { contentId: contentId, name: title, sourceId: sourceId })
    }
    function correctMatch(contentId: string, title: string, isMovie: bool, sourceId: string) {
        const picker = pickerSheet.createObject(sheets, { contentId: contentId, title: title, isMovie: isMovie,
                                                          sourceId: sourceId }) as TmdbPickerSheet
        if (picker)
            picker.open()
    }

    Component {
        id: rateSheet
        RateSheet {
            id: sheet
            onClosed: sheet.destroy()
        }
    }
    Component {
        id: addSheet
        AddToWatchlistSheet {
            id: sheet
            onClosed: sheet.destroy()
        }
    }
    Component {
        id: pickerSheet
        TmdbPickerSheet {}
    }
}
