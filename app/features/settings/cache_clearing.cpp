#include "features/settings/cache_clearing.h"

#include "core/config/app_paths.h"
#include "core/utils/app_error.h"
#include "core/utils/cache_wipe.h"
#include "shared/widgets/images/net_image_provider.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <utility>

namespace morvet {

namespace {

void emptyFolder(const QString &folder, const QString &root) {
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return;
    wipeFolderContents(folder, root);
    const qsizetype left =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size();
    if (left > 0)
        throw AppError(QStringLiteral("%1 entries could not be removed from %2").arg(left).arg(folder));
}

// Drops every decoded image: the cache evicts down to its limits, so limits
// of nothing empty it. The files on disk are left to emptyFolder. The
// addresses that failed are asked again.
void emptyMemory() {
    NetImageCache &cache = NetImageCache::instance();
    cache.forgetFailures();
    const int maxImages = cache.maxImages();
    const qint64 maxBytes = cache.maxBytes();
    cache.setLimits(0, 0);
    cache.setLimits(maxImages, maxBytes);
}

} // namespace

CacheFolders CacheFolders::standard() {
    return {NetImageCache::instance().diskDir(), AppPaths::cacheDir(), AppPaths::playerCacheDir(),
            AppPaths::cacheDir()};
}

void clearCaches(const CacheFolders &folders) {
    emptyMemory();
    QStringList failures;
    const std::pair<QString, QString> pairs[] = {{folders.images, folders.imagesRoot}, {folders.player, folders.playerRoot}};
    for (const auto &[folder, root] : pairs) {
        try {
            emptyFolder(folder, root);
        } catch (const AppError &e) {
            failures << e.message();
        }
    }
    if (!failures.isEmpty())
        throw AppError(failures.join(QStringLiteral("; ")));
}

} // namespace morvet
