import QtQuick
import QtWebEngine
import Morvet

// The trailer dialog's web view on the local trailer page. It may go only
// to that page and, inside it, to the video host; it opens no windows and
// has no context menu. Kept in a file of its own: the web engine is loaded
// only when a trailer first plays.
WebEngineView {
    id: view
    required property url page

    url: page
    backgroundColor: Theme.video
    settings.javascriptEnabled: true
    settings.playbackRequiresUserGesture: false
    settings.javascriptCanOpenWindows: false
    settings.localContentCanAccessFileUrls: false
    profile: WebEngineProfile {
        offTheRecord: true
        httpUserAgent: TrailerPolicy.userAgent
    }

    onContextMenuRequested: (request) => { request.accepted = true }
    onNavigationRequested: (request) => {
        if (!TrailerPolicy.allows(request.url, view.page, request.isMainFrame))
            request.action = WebEngineNavigationRequest.IgnoreRequest
    }
    // A request for a new window that nobody takes opens nothing.
    onNewWindowRequested: (request) => {}
    Component.onDestruction: view.stop()
}
