#pragma once

#include <QString>

namespace morvet {

// The application's identity: its display name and the slug that names the
// storage folders and the database file. One current instance per process;
// it is the default ("Morvet", "morvet") until load() has run.
struct AppConfig {
    QString appName;
    QString slug;

    static const AppConfig &instance();

    // Reads "assets/config.json" from the library's resources and replaces the
    // current instance. Never fails: anything unusable gives the default name.
    static void load();

    // Same as load(), from a JSON text (exposed for tests).
    static AppConfig fromJson(const QByteArray &json);
    static AppConfig fromName(const QString &name);
    static void setInstance(const AppConfig &config);

    // Lower case; runs of characters outside a-z and 0-9 become one "_";
    // leading and trailing "_" removed; empty gives "morvet".
    static QString slugOf(const QString &name);

    static inline const QString kDefaultName = QStringLiteral("Morvet");
    static inline const QString kDefaultSlug = QStringLiteral("morvet");
};

} // namespace morvet
