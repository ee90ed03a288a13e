#pragma once

#include <QString>

#include <QCoroTask>

namespace morvet {

// Carries the storage folders of the application's former name ("tavelo")
// over to the slug folders, once, at start-up: in the shared data folder
// (~/.local/share/tavelo becomes Morvet's data folder; errors reach the caller) and in documents (errors ignored). An existing slug folder
// is never merged into or overwritten. The file work runs off the UI thread.
class LegacyStorageMigration {
public:
    static inline const QString kLegacyName = QStringLiteral("tavelo");

    static QCoro::Task<> run();

    // One base folder: rename "<base>/tavelo" to "<base>/<slug>", or copy it
    // (files and folders, recursively; the legacy folder stays) when the
    // rename fails. Each outcome is logged; a failed copy is logged
    // ("legacy migration FAILED") and keeps what was copied.
    static QCoro::Task<> migrateIn(QString baseDir, QString slug);

    // Tests: make every rename fail, so the copy path runs.
    static void setRenameFailsForTesting(bool fails);
};

} // namespace morvet
