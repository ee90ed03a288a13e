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

    function tr(key: string, params): string {
        return TrCore.revision >= 0 ? TrCore.t(key, params || {}) : key
    }

    // A caption in capitals, by the rules of the user's language.
    function upper(text: string): string {
        return TrCore.revision >= 0 ? TrCore.upper(text) : text
    }

    function setLocale(code: string) {
        TrCore.setLocale(code)
    }
}
