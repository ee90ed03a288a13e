#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

namespace morvet {

// Where the trailer dialog's web view may go: its own page on the local
// trailer server, and, inside that page's frames, the video host over
// https. Nothing else, and no new windows.
bool trailerNavigationAllowed(const QUrl &url, const QUrl &page, bool mainFrame);

class TrailerPolicy : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString userAgent READ userAgent CONSTANT)
public:
    using QObject::QObject;
    // The desktop browser the trailer page is asked for as.
    static inline const QString kUserAgent = QStringLiteral(
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 "
        "Safari/605.1.15");
    QString userAgent() const { return kUserAgent; }
    Q_INVOKABLE static bool allows(const QUrl &url, const QUrl &page, bool mainFrame) {
        return trailerNavigationAllowed(url, page, mainFrame);
    }
};

} // namespace morvet
