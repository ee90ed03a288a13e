/*
 * Checks the folder against its allowed root, then deletes its entries one by one.
 */
#include "core/utils/cache_wipe.h"

#include "core/utils/app_error.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace morvet {

void wipeFolderContents(const QString &folder, const QString &allowedRoot) {
    namespace fs = std::filesystem;
    const QFileInfo info(folder);
    // Tested on the path as given, because the canonical path below has its links already
    // resolved.
    if (info.isSymLink())
        throw AppError(QStringLiteral("refusing to wipe %1: it is a symbolic link").arg(folder));
    const QString canonical = info.canonicalFilePath();
    const QString root = QFileInfo(allowedRoot).canonicalFilePath();
    if (canonical.isEmpty() || !info.isDir())
        throw AppError(QStringLiteral("cannot list %1: no such folder").arg(folder));
    // The added slash demands a real child: with root "/a/cache", both "/a/cache2" and "/a/cache"
    // itself are refused.
    if (root.isEmpty() || !canonical.startsWith(root + QLatin1Char('/')))
        throw AppError(QStringLiteral("refusing to wipe %1: it lies outside %2").arg(folder, allowedRoot));

    std::error_code error;
    fs::directory_iterator it(fs::path(canonical.toStdString()), error);
    if (error)
        throw AppError(QStringLiteral("cannot list %1: %2").arg(folder, QString::fromStdString(error.message())));
    for (const fs::directory_entry &entry : it) {
        // Errors are dropped per entry, so one that cannot be deleted does not stop the rest.
        std::error_code ignored;
        // remove_all does not follow links: a link is unlinked, never entered.
        fs::remove_all(entry.path(), ignored);
    }
}

} // namespace morvet
