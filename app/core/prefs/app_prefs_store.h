#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace morvet {

// Whole JSON sections ("subtitle", "tracks", "adultFilter") in
// "<application support>/settings.json". Read once, off the UI thread; a
// missing, empty or unreadable file counts as empty (an unreadable one is kept
// aside as "settings.json.bak" before it is rewritten). Each write replaces one
// section and rewrites the whole file atomically, in call order, each write
// with the latest content.
class AppPrefsStore : public QObject {
    Q_OBJECT
public:
    explicit AppPrefsStore(QString filePath, QObject *parent = nullptr);
    ~AppPrefsStore() override;

    // A copy of the section when it exists and is an object, else nothing.
    QCoro::Task<std::optional<QJsonObject>> readSection(QString name);

    // Replaces the section and rewrites the file after every write before it.
    // Fails (AppError, also logged) when the file cannot be written; the
    // in-memory section stays replaced and the next write tries again.
    QCoro::Task<> writeSection(QString name, QJsonObject section);

private:
    struct Impl;
    // Shared with the reads and writes in flight, which keep it until they end
    // even when the store goes first (a scope ended with a read pending).
    std::shared_ptr<Impl> d;
};

AppPrefsStore &appPrefsStore();

} // namespace morvet
