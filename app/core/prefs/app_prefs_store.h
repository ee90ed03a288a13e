#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include "core/prefs/settings_file.h"

#include <QJsonValue>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace morvet {

// Whole JSON sections ("subtitle", "tracks", "adultFilter") in
// "<application support>/settings.json". Read once, off the UI thread; a
// missing, empty or unreadable file counts as empty (an unreadable one is
// copied to "settings.json.bak", or moved there before it is rewritten when no
// copy can be made; damage() reports it). Each write replaces one section and
// rewrites the whole file atomically, in call order, each write with the
// latest content; a write that fails leaves the file as it was and says so.
class AppPrefsStore : public QObject {
    Q_OBJECT
public:
    explicit AppPrefsStore(QString filePath, QObject *parent = nullptr);
    ~AppPrefsStore() override;

    // A copy of the section when it exists and is an object, else nothing.
    QCoro::Task<std::optional<QJsonObject>> readSection(QString name);
    // The section's value as the file holds it (undefined when absent).
    QCoro::Task<QJsonValue> readValue(QString name);

    // Replaces the section and rewrites the file after every write before it.
    // Fails (SettingsWriteError, also logged and signalled) when the file
    // cannot be written; the in-memory section stays replaced and the next
    // write tries again.
    QCoro::Task<> writeSection(QString name, QJsonObject section);

    // Puts the section in place without writing the file (the store must have
    // loaded it): the next write of any section carries it.
    void holdSection(const QString &name, const QJsonObject &section);

    // Loads the file when that has not happened yet; what its read found
    // wrong with it, nothing when it was missing or read well.
    QCoro::Task<std::optional<SettingsDamage>> damage();

Q_SIGNALS:
    // A section could not be written to the file.
    void writeFailed(morvet::SettingsWriteError::Cause cause);

private:
    struct Impl;
    // Shared with the reads and writes in flight, which keep it until they end
    // even when the store goes first (a scope ended with a read pending).
    std::shared_ptr<Impl> d;
};

AppPrefsStore &appPrefsStore();

} // namespace morvet
