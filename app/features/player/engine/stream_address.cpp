/*
 * Decides which stream addresses may be played and shortens them for logs. The check and the
 * refusal share one scheme list and parse the trimmed text with QUrl, so surrounding blanks do not
 * matter.
 */
#include "features/player/engine/stream_address.h"

#include "core/utils/app_error.h"

#include <QUrl>

namespace morvet {

const QStringList &playableStreamSchemes() {
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("udp"),
                                     QStringLiteral("rtp")};
    return schemes;
}

bool isPlayableStreamAddress(const QString &address) {
    const QUrl url(address.trimmed());
    return url.isValid() && !url.host().isEmpty() && playableStreamSchemes().contains(url.scheme().toLower());
}

void requirePlayableStreamAddress(const QString &address) {
    if (isPlayableStreamAddress(address))
        return;
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty() || !playableStreamSchemes().contains(scheme)) {
        // The scheme is text from outside, so at most 16 characters of it enter the message.
        throw AppError(QStringLiteral("Refused to play a stream with the scheme \"%1\": only %2 streams are played")
                           .arg(scheme.isEmpty() ? QStringLiteral("(none)") : scheme.left(16),
                                playableStreamSchemes().join(QStringLiteral(", "))));
    }
    // Reached when the scheme is listed but the address is invalid or has no host.
    throw AppError(QStringLiteral("Refused to play a malformed %1 stream address").arg(scheme));
}

QString streamOrigin(const QString &address) {
    const QUrl url(address.trimmed());
    if (!url.isValid() || url.scheme().isEmpty())
        return QString();
    QString origin = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    // port() is -1 when the address names none; a port that is written out is kept, even the
    // scheme's default.
    if (url.port() != -1)
        origin += QLatin1Char(':') + QString::number(url.port());
    return origin;
}

} // namespace morvet
