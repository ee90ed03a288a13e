import QtQuick
import Morvet

// Loads a screen part; when it fails to build, the red error panel takes its
// place and the failure is logged. Focus passes on to the loaded part.
FocusScope {
    id: box
    property url source
    property var properties: ({})
    property string failure: ""
    // The first source arrives before the loader is complete; building then
    // and again on completion would make every part twice.
    property bool complete: false

    onSourceChanged: {
        if (box.complete)
            load()
    }
    Component.onCompleted: {
        box.complete = true
        load()
    }

    function load() {
        failure = ""
        if (String(box.source) === "") {
            loader.sourceComponent = undefined
            return
        }
        const component = Qt.createComponent(source)
        if (component.status === Component.Error) {
            fail(component.errorString())
            return
        }
        loader.setSource(source, properties)
    }

    function fail(text) {
        failure = text
        Errors.reportBuildError(text)
        loader.sourceComponent = undefined
    }

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
        visible: box.failure === ""
        onStatusChanged: {
            if (status === Loader.Error)
                box.fail("cannot build " + box.source)
        }
    }

    Loader {
        anchors.fill: parent
        active: box.failure !== ""
        source: Errors.panelSource
        onLoaded: {
            item.message = box.failure
            item.stack = ""
        }
    }
}
