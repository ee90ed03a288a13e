#include "core/prefs/storage_upgrade.h"

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/config/private_files.h"
#include "core/db/database_identity.h"
#include "core/db/sqlite_connection.h"
#include "core/utils/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace morvet {

namespace {

QMutex g_faultsMutex;
StorageUpgrade::Faults g_faults;

StorageUpgrade::Faults faults() {
    QMutexLocker lock(&g_faultsMutex);
    return g_faults;
}

// The sections that the settings file of the earlier layout held.
const QStringList kEarlierSections = {QStringLiteral("subtitle"), QStringLiteral("tracks"),
                                      QStringLiteral("adultFilter")};

// Morvet's settings file is a small JSON object of its own sections, each an
// object; anything else at that name belongs to another program.
bool isMorvetSettings(const QString &path) {
    constexpr qint64 kLargest = 16 * 1024 * 1024;
    QFile file(path);
    if (file.size() > kLargest || !file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() || document.object().isEmpty())
        return false;
    const QJsonObject sections = document.object();
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        if (!kEarlierSections.contains(it.key()) || !it.value().isObject())
            return false;
    }
    return true;
}

struct Move {
    QString from;
    QString to;
};

QString systemReason() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Renames each file in order; after a failure the ones already renamed go
// back. Returns the reason of the failure, or an empty text.
QString renameAll(const QList<Move> &moves) {
    for (qsizetype i = 0; i < moves.size(); ++i) {
        const bool refused = faults().rename;
        if (refused || std::rename(QFile::encodeName(moves[i].from).constData(),
                                   QFile::encodeName(moves[i].to).constData()) != 0) {
            const QString reason = refused ? QStringLiteral("renaming refused") : systemReason();
            for (qsizetype j = i - 1; j >= 0; --j)
                std::rename(QFile::encodeName(moves[j].to).constData(), QFile::encodeName(moves[j].from).constData());
            return reason;
        }
    }
    return {};
}

// Copies one file through a temporary file in the target folder, renamed
// into place once all of it is written and on disk.
QString copyOne(const Move &move) {
    if (faults().copy)
        return QStringLiteral("copying refused");
    QFile source(move.from);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    QSaveFile target(move.to);
    if (!target.open(QIODevice::WriteOnly))
        return target.errorString();
    target.setPermissions(source.permissions());
    QByteArray chunk;
    while (!(chunk = source.read(1024 * 1024)).isEmpty()) {
        if (target.write(chunk) != chunk.size()) {
            const QString reason = target.errorString();
            target.cancelWriting();
            return reason;
        }
    }
    if (source.error() != QFileDevice::NoError) {
        target.cancelWriting();
        return source.errorString();
    }
    if (!target.commit())
        return target.errorString();
    return {};
}

// Copies every file; after a failure the copies already made are removed.
QString copyAll(const QList<Move> &moves) {
    for (qsizetype i = 0; i < moves.size(); ++i) {
        const QString reason = copyOne(moves[i]);
        if (!reason.isEmpty()) {
            for (qsizetype j = 0; j < i; ++j)
                QFile::remove(moves[j].to);
            return reason;
        }
    }
    return {};
}

// Removes the originals of a copy, the last of the moves (the database
// itself) first: when that fails, its companions stay with it.
QString removeOriginals(const QList<Move> &moves) {
    for (qsizetype i = moves.size() - 1; i >= 0; --i) {
        const bool refused = faults().removeOriginal;
        if (refused || !QFile::remove(moves[i].from))
            return refused ? QStringLiteral("removal refused") : QStringLiteral("it could not be removed");
    }
    return {};
}

// Moves a group of files into folder, the last one (the file the others
// belong to) last. Adds its log line; false when nothing moved.
bool moveGroup(const QList<Move> &moves, const QString &folder, QStringList &lines) {
    const Move &main = moves.last();
    QString reason;
    if (!PrivateFiles::makeFolders(folder)) {
        reason = QStringLiteral("could not create ") + folder;
    } else {
        const QString renameReason = renameAll(moves);
        if (renameReason.isEmpty()) {
            lines.append(QStringLiteral("moved ") + main.from + QStringLiteral(" to ") + main.to);
            return true;
        }
        const QString copyReason = copyAll(moves);
        if (copyReason.isEmpty()) {
            const QString removal = removeOriginals(moves);
            lines.append(QStringLiteral("copied ") + main.from + QStringLiteral(" to ") + main.to +
                         (removal.isEmpty() ? QString() : QStringLiteral("; the earlier copy stays: ") + removal));
            return true;
        }
        reason = renameReason + QStringLiteral("; ") + copyReason;
    }
    lines.append(QStringLiteral("could not move ") + main.from + QStringLiteral(" to ") + main.to +
                 QStringLiteral(" (") + reason + QStringLiteral("); it stays in use where it is"));
    return false;
}

// True when target is free for a file of the earlier layout; adds a log line
// when it is taken.
bool targetFree(const QString &from, const QString &target, QStringList &lines) {
    if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
        return true;
    lines.append(from + QStringLiteral(" stays where it is: ") + target + QStringLiteral(" is already there"));
    return false;
}

void upgradeDatabase(const QString &from, const QString &to, StorageUpgrade::Report &report) {
    if (!QFileInfo(from).isFile() || !schema::isMorvetDatabase(from) || !targetFree(from, to, report.lines))
        return;
    // Opened once as Morvet opens it, SQLite rolls back a transaction an
    // earlier run left unfinished and removes its journal, so the file moves
    // whole.
    try {
        SqliteConnection connection(from);
        connection.queryValue(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const AppError &e) {
        report.lines.append(QStringLiteral("could not open ") + from + QStringLiteral(" (") + e.message() +
                            QStringLiteral("); it stays in use where it is"));
        report.databaseKept = from;
        return;
    }
    QList<Move> moves;
    const QStringList fromCompanions = PrivateFiles::databaseCompanions(from);
    const QStringList toCompanions = PrivateFiles::databaseCompanions(to);
    for (qsizetype i = 0; i < fromCompanions.size(); ++i) {
        // A companion in the data folder without its database is left from
        // an interrupted run; SQLite would apply it to the database moved in.
        QFile::remove(toCompanions[i]);
        if (QFileInfo::exists(fromCompanions[i]))
            moves.append({fromCompanions[i], toCompanions[i]});
    }
    moves.append({from, to});
    if (!moveGroup(moves, QFileInfo(to).path(), report.lines))
        report.databaseKept = from;
}

void upgradeSettings(const QString &from, const QString &to, StorageUpgrade::Report &report) {
    if (!QFileInfo(from).isFile() || !isMorvetSettings(from) || !targetFree(from, to, report.lines))
        return;
    if (!moveGroup({{from, to}}, QFileInfo(to).path(), report.lines))
        report.settingsKept = from;
}

void removeEarlierPlayerCache(const QString &folder, StorageUpgrade::Report &report) {
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return;
    // A link is removed as a link; its target is not Morvet's.
    const bool removed = info.isSymLink() || !info.isDir() ? QFile::remove(folder) : QDir(folder).removeRecursively();
    report.lines.append(removed ? QStringLiteral("removed the earlier player cache ") + folder
                                : QStringLiteral("could not remove the earlier player cache ") + folder);
}

} // namespace

StorageUpgrade::Layout StorageUpgrade::Layout::current() {
    Layout layout;
    const QString genericData = AppPaths::genericDataDir();
    if (genericData.isEmpty())
        return layout;
    const QDir generic(genericData);
    layout.earlierDatabase = generic.filePath(AppConfig::instance().slug + QStringLiteral(".sqlite"));
    layout.database = AppPaths::databaseFile();
    layout.earlierSettings = generic.filePath(QStringLiteral("settings.json"));
    layout.settings = AppPaths::sectionedSettingsFile();
    layout.earlierPlayerCache = QDir(AppPaths::dataDir()).filePath(QStringLiteral("mpv_cache"));
    return layout;
}

StorageUpgrade::Report StorageUpgrade::upgrade(const Layout &layout) {
    Report report;
    if (layout.database.isEmpty() || layout.settings.isEmpty())
        return report;
    upgradeDatabase(layout.earlierDatabase, layout.database, report);
    upgradeSettings(layout.earlierSettings, layout.settings, report);
    removeEarlierPlayerCache(layout.earlierPlayerCache, report);
    return report;
}

QCoro::Task<> StorageUpgrade::run() {
    AppPaths::keepDatabaseFileForRun(QString());
    AppPaths::keepSectionedSettingsFileForRun(QString());
    QFuture<Report> upgrading = QtConcurrent::run(&StorageUpgrade::upgrade, Layout::current());
    const Report report = co_await upgrading;
    for (const QString &line : report.lines)
        log::app(line);
    AppPaths::keepDatabaseFileForRun(report.databaseKept);
    AppPaths::keepSectionedSettingsFileForRun(report.settingsKept);
}

void StorageUpgrade::setFaultsForTesting(Faults faults) {
    QMutexLocker lock(&g_faultsMutex);
    g_faults = faults;
}

} // namespace morvet
