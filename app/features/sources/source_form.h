#pragma once

#include "features/sources/iptv_source.h"

#include <QDateTime>
#include <QString>

namespace morvet {

// The add-source form: three tabs, each with its own fields.
enum class SourceFormTab { Xtream = 0, M3u = 1, Direct = 2 };

struct SourceForm {
    QString xtreamName;
    QString xtreamServer;
    QString xtreamUsername;
    QString xtreamPassword;
    QString m3uName;
    QString m3uAddress; // a web address or a local file path
    QString m3uGuide;   // optional
    QString directName;
    QString directUrl;
};

// What saving the form on a tab gives: the source, or the translation key of
// what is missing ("sources.needCreds", "sources.needM3u",
// "sources.needStream"). Only the tab's own fields count; every text but the
// password is trimmed, and an empty name takes the tab's default ("Xtream",
// "M3U", "Stream").
struct SourceFormResult {
    IptvSourcePtr source;
    QString errorKey;
};

SourceFormResult sourceFromForm(const SourceForm &form, SourceFormTab tab, const QString &id,
                                const QDateTime &createdAt);

} // namespace morvet
