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
// what is missing or wrong ("sources.needCreds", "sources.needM3u",
// "sources.needStream"; "sources.badM3u" for a playlist field that is neither
// a web address nor an existing file, "sources.badGuide" for such a guide
// field, "sources.badStream" for a stream address without a scheme). Only
// the tab's own fields count; every text but the password is trimmed, and an
// empty name takes the tab's default ("Xtream", "M3U", "Stream").
struct SourceFormResult {
    IptvSourcePtr source;
    QString errorKey;
};

SourceFormResult sourceFromForm(const SourceForm &form, SourceFormTab tab, const QString &id,
                                const QDateTime &createdAt);

// An address with a scheme ("https://...", "rtmp://...", "udp://@...").
bool isAddressWithScheme(const QString &text);
// What the M3U tab's playlist and guide fields take: a web address (read
// over HTTP) or the path of an existing file.
bool isWebAddressOrFile(const QString &text);

} // namespace morvet
