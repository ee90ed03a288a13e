/*
 * Moves a legacy folder to its new name under a base folder, falling back to a recursive copy when
 * the rename fails. run() handles the data folder and then documents, awaiting one before starting
 * the other. migrateIn() sends the blocking work to a worker thread and logs the Result that comes
 * back, so file failures travel as values, not exceptions.
 */
#include "core/prefs/legacy_storage_migration.h"

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/utils/app_error.h"
#include "core/utils/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <QCoroFuture>

#include <atomic>

namespace morvet {

namespace {

// Atomic because the setter and the worker thread that reads it may differ.
std::atomic<bool> g_renameFails{false};

enum class Outcome { Nothing, Renamed, Copied, CopyFailed };

struct Result {
    Outcome outcome = Outcome::Nothing;
    QString legacy;
    QString target;
    QString error;
};

// Copies the files and folders directly inside from into to (created with its
// parents), folders recursively; anything else (links, devices) is skipped.
// Returns the reason of the first failure, or an empty text.
QString copyTree(const QString &from, const QString &to) {
    // mkpath also succeeds when the folder is already there, and it creates empty folders, so
    // those are carried over too.
    if (!QDir().mkpath(to))
        return QStringLiteral("could not create %1").arg(to);
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString destination = QDir(to).filePath(entry.fileName());
        // This test has to come before isDir() and isFile(), which follow links: a link to a
        // parent folder would otherwise recurse without end.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            const QString error = copyTree(entry.filePath(), destination);
            if (!error.isEmpty())
                return error;
        } else if (entry.isFile()) {
            QFile source(entry.filePath());
            // QFile::copy refuses to overwrite, so a file already at the destination counts as a
            // failure and ends the whole copy.
            if (!source.copy(destination))
                return QStringLiteral("could not copy %1 to %2: %3")
                    .arg(entry.filePath(), destination, source.errorString());
        }
    }
    return {};
}

// Blocking; runs on a worker thread.
Result migrate(const QString &baseDir, const QString &slug) {
    Result result;
    const QDir base(baseDir);
    result.legacy = base.filePath(LegacyStorageMigration::kLegacyName);
    result.target = base.filePath(slug);
    const QFileInfo legacy(result.legacy);
    // Anything at the target, even a plain file, leaves the outcome at Nothing. This is also what
    // makes a later start do nothing once the target is there.
    if (!legacy.isDir() || QFileInfo::exists(result.target))
        return result;
    if (!g_renameFails.load() && QDir().rename(result.legacy, result.target)) {
        result.outcome = Outcome::Renamed;
        return result;
    }
    result.error = copyTree(result.legacy, result.target);
    result.outcome = result.error.isEmpty() ? Outcome::Copied : Outcome::CopyFailed;
    return result;
}

} // namespace

QCoro::Task<> LegacyStorageMigration::run() {
    const QString slug = AppConfig::instance().slug;
    // With equal names the source and the target would be the same folder.
    if (slug == kLegacyName)
        co_return;
    // Awaited outside the try block, so an exception here reaches the caller and documents are not
    // attempted. A failed copy does not throw and lets the run go on.
    auto migrating = migrateIn(AppPaths::genericDataDir(), slug);
    co_await migrating;
    try {
        auto migratingDocuments = migrateIn(AppPaths::documents(), slug);
        co_await migratingDocuments;
    } catch (const std::exception &) {
        // documents are best effort
    }
}

QCoro::Task<> LegacyStorageMigration::migrateIn(QString baseDir, QString slug) {
    // The worker gets its own copies of both strings, and the coroutine holds its parameters by
    // value across the wait.
    QFuture<Result> working = QtConcurrent::run(migrate, baseDir, slug);
    const Result result = co_await working;
    switch (result.outcome) {
    case Outcome::Nothing:
        break;
    case Outcome::Renamed:
        log::app(QStringLiteral("migrated legacy storage ") + result.legacy + QStringLiteral(" -> ") + result.target);
        break;
    case Outcome::Copied:
        log::app(QStringLiteral("copied legacy storage ") + result.legacy + QStringLiteral(" -> ") + result.target);
        break;
    case Outcome::CopyFailed:
        log::app(QStringLiteral("legacy migration FAILED: ") + result.error);
        break;
    }
}

void LegacyStorageMigration::setRenameFailsForTesting(bool fails) { g_renameFails.store(fails); }

} // namespace morvet
