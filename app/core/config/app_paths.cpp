#include "core/config/app_paths.h"

#include "core/config/app_config.h"

#include <QDir>
#include <QStandardPaths>

namespace morvet {

namespace {
QString g_supportOverride;
QString g_documentsOverride;
QString g_cacheOverride;
} // namespace

QString AppPaths::applicationSupport() {
    if (!g_supportOverride.isEmpty())
        return g_supportOverride;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString AppPaths::documents() {
    if (!g_documentsOverride.isEmpty())
        return g_documentsOverride;
    const QString home = QDir::homePath();
    const QString inHome = QDir(home).filePath(QStringLiteral("Documents"));
    if (QDir(inHome).exists())
        return inHome;
    const QString standard = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return standard.isEmpty() ? inHome : standard;
}

QString AppPaths::temporary() { return QDir::tempPath(); }

QString AppPaths::cache() {
    if (!g_cacheOverride.isEmpty())
        return g_cacheOverride;
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

QString AppPaths::slugDir() { return QDir(applicationSupport()).filePath(AppConfig::instance().slug); }

QString AppPaths::userSettingsFile() { return QDir(slugDir()).filePath(QStringLiteral("settings.json")); }

QString AppPaths::sectionedSettingsFile() {
    return QDir(applicationSupport()).filePath(QStringLiteral("settings.json"));
}

QString AppPaths::databaseFile() {
    return QDir(applicationSupport()).filePath(AppConfig::instance().slug + QStringLiteral(".sqlite"));
}

QString AppPaths::documentsSlugDir() { return QDir(documents()).filePath(AppConfig::instance().slug); }

QString AppPaths::playerCacheDir() { return QDir(slugDir()).filePath(QStringLiteral("mpv_cache")); }

QString AppPaths::cacheSlugDir() { return QDir(cache()).filePath(AppConfig::instance().slug); }

QString AppPaths::imageCacheDir() { return QDir(cacheSlugDir()).filePath(QStringLiteral("images")); }

QString AppPaths::guideDownloadDir() { return QDir(cacheSlugDir()).filePath(QStringLiteral("guides")); }

void AppPaths::setRootsForTesting(const QString &applicationSupport, const QString &documents,
                                  const QString &cache) {
    g_supportOverride = applicationSupport;
    g_documentsOverride = documents;
    g_cacheOverride = cache;
}

} // namespace morvet
