#pragma once

#include <QString>
#include <QUrl>

namespace morvet {

// Where the TMDB client sends its requests and where the addresses it
// builds point: the API host, TMDB's image host and the video site's image
// host (for trailer thumbnails). The defaults are the public https hosts;
// the user settings "tmdb_api_base" and "tmdb_image_base" may point the API
// and the images at another server (a fake TMDB for tries and tests).
struct TmdbEndpoints {
    static inline const QString kDefaultApiBase = QStringLiteral("https://api.themoviedb.org");
    static inline const QString kDefaultImageBase = QStringLiteral("https://image.tmdb.org");
    static inline const QString kDefaultVideoImageBase = QStringLiteral("https://img.youtube.com");

    QString apiBase = kDefaultApiBase;
    QString imageBase = kDefaultImageBase;
    QString videoImageBase = kDefaultVideoImageBase;

    // "<api base>/3<path>" (path starts with "/").
    QUrl apiUrl(const QString &path) const;
    // "<image base>/t/p/<size><path>" (TMDB's paths start with "/").
    QString imageUrl(const QString &size, const QString &path) const;

    // A base address from the settings is accepted when it is an https
    // address with a host, or an http address on 127.0.0.1, without a query
    // or fragment.
    static bool isAcceptedBase(const QString &address);

    // The defaults with the configured bases put in place. A null or blank
    // value keeps the default; a value that is not accepted keeps it too and is
    // logged ("[TMDB] ignored <key> ...").
    static TmdbEndpoints fromSettings(const QString &apiBase, const QString &imageBase);
};

} // namespace morvet
