/*
 * Decides whether a navigation may proceed, testing the dialog's own page first, then refusing
 * other main-frame targets, and last checking frame targets.
 */
#include "shared/widgets/trailer/trailer_policy.h"

namespace morvet {

namespace {

// The fragment is left out, so a jump within the page still counts as the same page.
bool samePage(const QUrl &a, const QUrl &b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port() && a.path() == b.path() &&
           a.query() == b.query();
}

bool onVideoHost(const QUrl &url) {
    if (url.scheme() != QStringLiteral("https"))
        return false;
    const QString host = url.host().toLower();
    for (const QString &domain : {QStringLiteral("youtube.com"), QStringLiteral("youtube-nocookie.com")}) {
        if (host == domain || host.endsWith(QLatin1Char('.') + domain))
            return true;
    }
    return false;
}

} // namespace

bool trailerNavigationAllowed(const QUrl &url, const QUrl &page, bool mainFrame) {
    // Without a page to compare with, everything is refused.
    if (!page.isValid() || page.isEmpty())
        return false;
    if (samePage(url, page))
        return true;
    if (mainFrame)
        return false;
    if (url.scheme() == QStringLiteral("about"))
        return url.path() == QStringLiteral("blank") || url.path() == QStringLiteral("srcdoc");
    return onVideoHost(url);
}

} // namespace morvet
