/*
 * Sorts a stored exception into a save failure reason by rethrowing it and matching its type.
 * Errors that don't settle the cause themselves are decided by probing the folder that holds the
 * database file.
 */
#include "core/db/save_failure.h"

#include "core/config/app_paths.h"
#include "core/db/sqlite_connection.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace morvet {

namespace {

SaveFailureReason probeLibraryFolder() { return probeSaveFolder(QFileInfo(AppPaths::databaseFile()).absolutePath()); }

SaveFailureReason ofDatabase(const DatabaseError &e) {
    switch (e.primaryCode()) {
    case SQLITE_FULL:
        return SaveFailureReason::DiskFull;
    case SQLITE_READONLY:
        return SaveFailureReason::ReadOnly;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: {
        // A journal that cannot be made: a folder that cannot be written, or
        // a disk without room for one more file.
        const SaveFailureReason probed = probeLibraryFolder();
        // SQLite has already refused to open or write here, so a probe that finds nothing still
        // counts as read-only. A definite finding of the probe, such as a full disk, wins.
        return probed == SaveFailureReason::Other ? SaveFailureReason::ReadOnly : probed;
    }
    case SQLITE_IOERR:
        return probeLibraryFolder();
    default:
        return SaveFailureReason::Other;
    }
}

} // namespace

SaveFailureReason saveFailureReason(const std::exception_ptr &error) {
    if (!error)
        return SaveFailureReason::Other;
    try {
        std::rethrow_exception(error);
    } catch (const SaveError &e) {
        return e.reason();
    } catch (const DatabaseError &e) {
        return ofDatabase(e);
    } catch (...) {
    }
    return probeLibraryFolder();
}

} // namespace morvet
