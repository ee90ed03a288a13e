/*
 * Tells whether the bytes of a translation file match a copy the program knows, and records
 * further ones. An entry joins the language code and the SHA-256 of the bytes, so the same bytes
 * under another code do not match. Known copies come from the current built-in file, a list
 * shipped in the resources and a record in the data folder. The record is cached in memory and
 * shared by both operations under one mutex.
 */
#include "core/l10n/translation_copies.h"

#include "core/config/app_paths.h"
#include "core/config/private_files.h"
#include "core/l10n/translations.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QSet>

namespace morvet {

namespace {

QMutex g_mutex;

// "<code> <sha256>" lines; '#' starts a comment line.
QSet<QString> readList(const QString &path) {
    QSet<QString> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            entries.insert(line);
    }
    return entries;
}

const QSet<QString> &earlierCopies() {
    static const QSet<QString> list = readList(QStringLiteral(":/assets/locales/copies.txt"));
    return list;
}

// The record of this machine, read once per record file (tests move it).
struct Record {
    QString path;
    QSet<QString> entries;
};

// The caller must hold g_mutex, and keep it for as long as it uses the returned reference, because
// the record is shared and changes here and in remember().
Record &record() {
    static Record current;
    const QString path = TranslationCopies::recordFile();
    // The file is read again only when its path changes; with no data folder the record is empty.
    if (current.path != path) {
        current.path = path;
        current.entries = path.isEmpty() ? QSet<QString>() : readList(path);
    }
    return current;
}

QString entryOf(const QString &code, const QByteArray &bytes) {
    return code + QLatin1Char(' ') + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray builtIn(const QString &code) {
    QFile file(QDir(Translations::assetDir()).filePath(code + QStringLiteral(".json")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QString TranslationCopies::recordFile() {
    const QString data = AppPaths::dataDir();
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("translation_copies.txt"));
}

bool TranslationCopies::isCopy(const QString &code, const QByteArray &bytes) {
    // The built-in file and the shipped list are tried first, since neither needs the lock.
    if (bytes == builtIn(code))
        return true;
    const QString entry = entryOf(code, bytes);
    if (earlierCopies().contains(entry))
        return true;
    QMutexLocker lock(&g_mutex);
    return record().entries.contains(entry);
}

// Returns an empty string when the entry is stored or was already known, otherwise the reason it
// could not be stored.
QString TranslationCopies::remember(const QString &code, const QByteArray &bytes) {
    const QString entry = entryOf(code, bytes);
    if (earlierCopies().contains(entry))
        return {};
    QMutexLocker lock(&g_mutex);
    Record &kept = record();
    if (kept.entries.contains(entry))
        return {};
    if (kept.path.isEmpty())
        return QStringLiteral("no data folder");
    if (!PrivateFiles::makeFolders(QFileInfo(kept.path).path()))
        return QStringLiteral("cannot create the folder of ") + kept.path;
    // The whole record is written anew in sorted order, so the file does not depend on the order
    // of the set.
    QStringList lines(kept.entries.begin(), kept.entries.end());
    lines.append(entry);
    lines.sort();
    QSaveFile file(kept.path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.setPermissions(PrivateFiles::kFilePermissions);
    const QByteArray text = lines.join(QLatin1Char('\n')).toUtf8() + '\n';
    // The old record stays in place until commit() succeeds, so a failed write does not damage it.
    if (file.write(text) != text.size() || !file.commit())
        return file.errorString();
    // Added only after the file is committed; after a failure the next call therefore tries to
    // write again.
    kept.entries.insert(entry);
    return {};
}

} // namespace morvet
