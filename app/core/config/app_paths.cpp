/*
 * Builds the application's paths from the base folders and the configured slug. The base getters
 * return an override when one is set and ask the system otherwise; slug folders come from the
 * bases, and files from the slug folders. Nothing is cached, so a path asked for before
 * AppConfig::load() carries the default slug.
 */
#include "core/config/app_paths.h"

#include "core/config/app_config.h"

#include <QDir>
#include <QStandardPaths>

namespace morvet {

namespace {
QString g_dataOverride;
QString g_documentsOverride;
QString g_cacheOverride;
// Full paths that win over the data folder's file while they are set; empty means not in use.
QString g_databaseForRun;
QString g_sectionedForRun;

QString slugFolderIn(const QString &base) {
    // Without a home folder the base folders are empty; so is every path
    // under them, rather than one relative to the working folder.
    return base.isEmpty() ? QString() : QDir(base).filePath(AppConfig::instance().slug);
}

QString fileIn(const QString &folder, const QString &name) {
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}
} // namespace

QString AppPaths::genericDataDir() {
    if (!g_dataOverride.isEmpty())
        return g_dataOverride;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString AppPaths::genericCacheDir() {
    if (!g_cacheOverride.isEmpty())
        return g_cacheOverride;
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

QString AppPaths::documents() {
    if (!g_documentsOverride.isEmpty())
        return g_documentsOverride;
    const QString home = QDir::homePath();
    const QString inHome = QDir(home).filePath(QStringLiteral("Documents"));
    if (QDir(inHome).exists())
        return inHome;
    const QString standard = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // With no standard folder either, the answer is the home one, although it does not exist yet.
    return standard.isEmpty() ? inHome : standard;
}

QString AppPaths::temporary() { return QDir::tempPath(); }

QString AppPaths::dataDir() { return slugFolderIn(genericDataDir()); }

QString AppPaths::cacheDir() { return slugFolderIn(genericCacheDir()); }

QString AppPaths::userSettingsFile() { return fileIn(dataDir(), QStringLiteral("settings.json")); }

QString AppPaths::sectionedSettingsFile() {
    if (!g_sectionedForRun.isEmpty())
        return g_sectionedForRun;
    return fileIn(dataDir(), QStringLiteral("app_prefs.json"));
}

QString AppPaths::databaseFile() {
    if (!g_databaseForRun.isEmpty())
        return g_databaseForRun;
    // The slug names both folder and file: "my_tv" gives <generic data>/my_tv/my_tv.sqlite, so a
    // changed appName leads to another database.
    return fileIn(dataDir(), AppConfig::instance().slug + QStringLiteral(".sqlite"));
}

QString AppPaths::playerCacheDir() { return fileIn(cacheDir(), QStringLiteral("mpv_cache")); }

QString AppPaths::imageCacheDir() { return fileIn(cacheDir(), QStringLiteral("images")); }

QString AppPaths::guideDownloadDir() { return fileIn(cacheDir(), QStringLiteral("guides")); }

// Needs no check for an empty folder as in fileIn(): the last resort of documents() ends in
// "Documents".
QString AppPaths::documentsSlugDir() { return QDir(documents()).filePath(AppConfig::instance().slug); }

void AppPaths::keepDatabaseFileForRun(const QString &path) { g_databaseForRun = path; }

void AppPaths::keepSectionedSettingsFileForRun(const QString &path) { g_sectionedForRun = path; }

void AppPaths::setRootsForTesting(const QString &genericData, const QString &documents,
                                  const QString &genericCache) {
    g_dataOverride = genericData;
    g_documentsOverride = documents;
    g_cacheOverride = genericCache;
    // These paths take precedence over the roots, so one left set would lead a test out of its
    // temporary folder.
    g_databaseForRun.clear();
    g_sectionedForRun.clear();
}

} // namespace morvet
