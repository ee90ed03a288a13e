#pragma once

#include <QString>

#include <QCoroTask>

namespace morvet {

// Carries the storage folders of the application's former name ("tavelo")
// over to the slug folders, once, at start-up: in application support (errors
// reach the caller) and in documents (errors ignored). An existing slug folder
// is never merged into or overwritten.
class LegacyStorageMigration {
public:
    static inline const QString kLegacyName = QStringLiteral("tavelo");

    static QCoro::Task<> run();

    // One base folder: rename "<base>/tavelo" to "<base>/<slug>", or copy it
    // when the rename fails. Throws AppError when the copy fails.
    static QCoro::Task<> migrateIn(QString baseDir, QString slug);
};

} // namespace morvet
