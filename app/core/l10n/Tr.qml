pragma Singleton

import QtQuick
import Morvet

// Texts in the user's language:
//
//     Text { text: Tr.tr("nav.home") }
//     Text { text: Tr.tr("router.notFoundMsg", { location: path }) }
//
// tr() reads the language's revision, so the binding that calls it depends
// on the language and is evaluated again when the user picks another one.
QtObject {
    readonly property string code: TrCore.code
    readonly property var available: TrCore.available
    readonly property int revision: TrCore.revision
    // The language is read from the right: the root mirrors the window.
    readonly property bool rightToLeft: TrCore.rightToLeft

    function tr(key: string, params): string {
        return TrCore.revision >= 0 ? TrCore.t(key, params || {}) : key
    }

    // An entry that holds a count, in the form of that count:
    //     Tr.plural("watchlists.itemCount", count, { n: count })
    function plural(key: string, count: int, params): string {
        return TrCore.revision >= 0 ? TrCore.plural(key, count, params || {}) : key
    }

    // A back or forward arrow (or chevron) pointing the reading way.
    function arrow(glyph: string): string {
        return TrCore.revision >= 0 ? TrCore.arrow(glyph) : glyph
    }

    // A caption in capitals, by the rules of the user's language.
    function upper(text: string): string {
        return TrCore.revision >= 0 ? TrCore.upper(text) : text
    }

    function setLocale(code: string) {
        TrCore.setLocale(code)
    }
}
