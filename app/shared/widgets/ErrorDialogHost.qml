import QtQuick
import Morvet

// Shows the error dialogs that the application asks for, one per request.
Item {
    id: host

    Component {
        id: dialogComponent
        ErrorDialog {}
    }

    Connections {
        target: Errors
        function onDialogRequested(id, title, details) {
            const dialog = dialogComponent.createObject(host, { dialogId: id, title: title, details: details })
            dialog.open()
        }
    }
}
