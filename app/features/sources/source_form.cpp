/*
 * Checks the fields of one form tab and builds the matching source from them. The checks run in
 * order and the first that fails ends the call, so a result holds either a source or an error key,
 * not both. Addresses are tested after trimming, and the same trimmed text goes into the source.
 */
#include "features/sources/source_form.h"

#include "core/l10n/locale_notifier.h"
#include "features/sources/m3u_playlist_loader.h"
#include "features/sources/text_trim.h"

#include <QFileInfo>
#include <QUrl>

namespace morvet {

namespace {

QString orDefault(const QString &name, const QString &fallback) {
    const QString trimmed = trimmedText(name);
    return trimmed.isEmpty() ? fallback : trimmed;
}

SourceFormResult missing(const char *key) { return {nullptr, QString::fromLatin1(key)}; }

} // namespace

bool isAddressWithScheme(const QString &text) {
    const qsizetype separator = text.indexOf(QLatin1StringView("://"));
    if (separator < 2 || text.size() <= separator + 3)
        return false;
    const QUrl url(text);
    return url.isValid() && url.scheme().size() == separator;
}

bool isWebAddressOrFile(const QString &text) {
    if (M3uPlaylistLoader::isWebAddress(text)) {
        // What isWebAddress accepts is judged as an address alone; a malformed one is not tried as
        // a file path.
        const QUrl url(text);
        return isAddressWithScheme(text) && (url.scheme() == u"http" || url.scheme() == u"https") &&
               !url.host().isEmpty();
    }
    // False for a folder; a relative path is resolved against the working directory.
    return QFileInfo(text).isFile();
}

SourceFormResult sourceFromForm(const SourceForm &form, SourceFormTab tab, const QString &id,
                                const QDateTime &createdAt) {
    switch (tab) {
    case SourceFormTab::Xtream: {
        const QString server = trimmedText(form.xtreamServer);
        const QString username = trimmedText(form.xtreamUsername);
        if (server.isEmpty() || username.isEmpty())
            return missing(trKey("sources.needCreds"));
        const QString name = orDefault(form.xtreamName, QStringLiteral("Xtream")); // verbatim
        return {std::make_shared<XtreamSource>(id, name, createdAt, server, username,
                                               form.xtreamPassword.isNull() ? QStringLiteral("") : form.xtreamPassword),
                {}};
    }
    case SourceFormTab::M3u: {
        const QString address = trimmedText(form.m3uAddress);
        if (address.isEmpty())
            return missing(trKey("sources.needM3u"));
        if (!isWebAddressOrFile(address))
            return missing(trKey("sources.badM3u"));
        const QString guide = trimmedText(form.m3uGuide);
        if (!guide.isEmpty() && !isWebAddressOrFile(guide))
            return missing(trKey("sources.badGuide"));
        const QString name = orDefault(form.m3uName, QStringLiteral("M3U")); // verbatim
        return {std::make_shared<M3uSource>(id, name, createdAt, address,
                                            guide.isEmpty() ? QString() : guide),
                {}};
    }
    case SourceFormTab::Direct: {
        const QString url = trimmedText(form.directUrl);
        if (url.isEmpty())
            return missing(trKey("sources.needStream"));
        if (!isAddressWithScheme(url))
            return missing(trKey("sources.badStream"));
        const QString name = orDefault(form.directName, morvet::tr(QStringLiteral("sources.defaultDirectName")));
        return {std::make_shared<DirectUrlSource>(id, name, createdAt, url), {}};
    }
    }
    // Reached only by a tab value outside the enum.
    return missing(trKey("sources.needCreds"));
}

} // namespace morvet
