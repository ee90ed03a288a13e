import QtQuick
import Morvet

// A route that was asked for with arguments it cannot take.
ErrorPanel {
    property var page: ({})
    property Router router
    message: page.error || ""
}
