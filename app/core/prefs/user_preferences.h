#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include "core/prefs/settings_file.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace morvet {

class SecretStore;

// Single string settings in one flat JSON file
// ("<application support>/<slug>/settings.json"), keys in first-set order.
// The file is read once, off the UI thread (all early callers share that one
// read); every change rewrites the whole file atomically, one write after the
// other in call order. A file that cannot be read is logged, treated as empty
// and copied to "settings.json.bak" (or, when no copy can be made, moved there
// before it is first rewritten). A write that fails leaves the file as it was
// and says so: the caller gets a SettingsWriteError and writeFailed() tells
// whoever shows it.
// "tmdb_api_key" is a credential: it lives in the key store, never in the file;
// a value left in the file by an earlier version is moved into the key store
// on first read.
class UserPreferences : public QObject {
    Q_OBJECT
public:
    static inline const QString kLocale = QStringLiteral("locale");
    static inline const QString kTmdbApiKey = QStringLiteral("tmdb_api_key");
    static inline const QString kPlaybackQuality = QStringLiteral("playback_quality");
    // Another TMDB server (https, or http on 127.0.0.1), shown in no screen.
    static inline const QString kTmdbApiBase = QStringLiteral("tmdb_api_base");
    static inline const QString kTmdbImageBase = QStringLiteral("tmdb_image_base");

    UserPreferences(QString filePath, SecretStore &secrets, QObject *parent = nullptr);
    ~UserPreferences() override;

    // The text under key; nothing when absent or not a text. Callers that
    // were waiting for a load whose folder could not be created get its error.
    QCoro::Task<std::optional<QString>> getString(QString key);

    // Trims value; empty (or nothing) removes the key. Fails (AppError) when
    // the file or the key store cannot be written (the file: a
    // SettingsWriteError, also signalled); the in-memory change stays.
    QCoro::Task<> setString(QString key, std::optional<QString> value);
    QCoro::Task<> remove(QString key);

    // Loads the file when that has not happened yet; what its read found
    // wrong with it, nothing when it was missing or read well.
    QCoro::Task<std::optional<SettingsDamage>> damage();

    // How many times the file has been read (one per run when all is well).
    int fileReads() const;

Q_SIGNALS:
    // A change could not be written to the file.
    void writeFailed(morvet::SettingsWriteError::Cause cause);

private:
    struct Impl;
    // Shared with the reads and writes in flight, which keep it until they end
    // even when the store goes first (a scope ended with a read pending).
    std::shared_ptr<Impl> d;
};

UserPreferences &userPreferences();

} // namespace morvet
