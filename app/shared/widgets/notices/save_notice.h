#pragma once

// What a person is told when something they changed could not be saved
// (a favourite, a rating, a watchlist edit, a history point, a setting):
// the reason in their language, never the database's or the file system's
// own text, which goes to the log. Failures that no page of their own
// reports (a star tapped on a detail page or in the player, the player's
// history and settings) show on the window's notice, above every page and
// the player (windowNotice(), TaveloApp.qml).

#include "core/utils/save_error.h"
#include "shared/widgets/notices/page_notice.h"

#include <QString>

#include <QCoroTask>

#include <exception>

namespace morvet {

// The reason as the end of a sentence ("the disk is full"), for texts that
// name what failed ("Could not save: {error}").
QString saveFailureReasonText(SaveFailureReason reason);
// "Could not save: the disk is full" (and the like).
QString saveFailureText(SaveFailureReason reason);
// The same for a failed write's exception (saveFailureReason, core/db).
QString saveFailureText(const std::exception_ptr &error);
QString saveFailureReasonText(const std::exception_ptr &error);

// How long the window's notice shows a failed save.
inline constexpr qint64 kSaveNoticeMs = 6000;

// Logs the failure's own text ("save failed (<what>): ...") and shows the
// window's notice with the reason.
void reportSaveFailure(const QString &what, const std::exception_ptr &error);

// Runs a save nobody waits for (runDetached); its failure is reported as
// above. The control the user pressed keeps showing the stored state, since
// the stores change their state only after a write succeeded.
void runSaving(const QString &what, QCoro::Task<> task);

} // namespace morvet
