import QtQuick
import Morvet

// Shows the error dialogs that the application asks for, one per request.
// The dialog's file (and the controls it is made of) is compiled at the first
// request, not with the root view: the first frame does not need it.
Item {
    id: host
    property Component dialogComponent: null

    Connections {
        target: Errors
        function onDialogRequested(id, title, details) {
            if (!host.dialogComponent)
                host.dialogComponent = Qt.createComponent("ErrorDialog.qml")
            // The dialog opens itself once made.
            host.dialogComponent.createObject(host, { dialogId: id, title: title, details: details })
        }
    }
}
