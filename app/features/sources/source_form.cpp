#include "features/sources/source_form.h"

#include "core/l10n/locale_notifier.h"
#include "features/sources/text_trim.h"

namespace morvet {

namespace {

QString orDefault(const QString &name, const QString &fallback) {
    const QString trimmed = trimmedText(name);
    return trimmed.isEmpty() ? fallback : trimmed;
}

SourceFormResult missing(const char *key) { return {nullptr, QString::fromLatin1(key)}; }

} // namespace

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
        const QString guide = trimmedText(form.m3uGuide);
        const QString name = orDefault(form.m3uName, QStringLiteral("M3U")); // verbatim
        return {std::make_shared<M3uSource>(id, name, createdAt, address,
                                            guide.isEmpty() ? QString() : guide),
                {}};
    }
    case SourceFormTab::Direct: {
        const QString url = trimmedText(form.directUrl);
        if (url.isEmpty())
            return missing(trKey("sources.needStream"));
        const QString name = orDefault(form.directName, morvet::tr(QStringLiteral("sources.defaultDirectName")));
        return {std::make_shared<DirectUrlSource>(id, name, createdAt, url), {}};
    }
    }
    return missing(trKey("sources.needCreds"));
}

} // namespace morvet
