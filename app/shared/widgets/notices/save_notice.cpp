/*
 * Turns a failed save into a log line and a translated notice. runSaving wraps the task in
 * saving(), whose catch block hands the exception to reportSaveFailure. That logs the exception's
 * own text but shows only the reason, which the overloads taking an exception find by classifying
 * it first.
 */
#include "shared/widgets/notices/save_notice.h"

#include "core/db/save_failure.h"
#include "core/l10n/locale_notifier.h"
#include "core/state/app_scope.h"
#include "core/state/scheduler.h"
#include "core/utils/detached.h"
#include "core/utils/log.h"
#include "shared/widgets/notices/window_notice.h"

namespace morvet {

namespace {

// Takes its parameters by value, since the coroutine can outlive the call that started it and a
// reference would then dangle.
QCoro::Task<> saving(QString what, QCoro::Task<> task) {
    try {
        co_await task;
    } catch (...) {
        reportSaveFailure(what, std::current_exception());
    }
}

} // namespace

QString saveFailureReasonText(SaveFailureReason reason) {
    switch (reason) {
    case SaveFailureReason::DiskFull:
        return tr(QStringLiteral("save.reason.diskFull"));
    case SaveFailureReason::ReadOnly:
        return tr(QStringLiteral("save.reason.readOnly"));
    case SaveFailureReason::Other:
        break;
    }
    return tr(QStringLiteral("save.reason.other"));
}

QString saveFailureText(SaveFailureReason reason) {
    return tr(QStringLiteral("save.failed"), {{QStringLiteral("reason"), saveFailureReasonText(reason)}});
}

QString saveFailureText(const std::exception_ptr &error) { return saveFailureText(saveFailureReason(error)); }

QString saveFailureReasonText(const std::exception_ptr &error) {
    return saveFailureReasonText(saveFailureReason(error));
}

void reportSaveFailure(const QString &what, const std::exception_ptr &error) {
    QString detail;
    try {
        // Rethrowing makes this the current exception for currentExceptionText. rethrow_exception
        // must not be given null, so a null error leaves the detail empty.
        if (error)
            std::rethrow_exception(error);
    } catch (...) {
        detail = currentExceptionText();
    }
    log::app(QStringLiteral("save failed (") + what + QStringLiteral("): ") + detail);
    windowNotice().notice()->show(saveFailureText(error), PageNotice::Kind::Error, kSaveNoticeMs);
}

void runSaving(const QString &what, QCoro::Task<> task) { runDetached(saving(what, std::move(task))); }

} // namespace morvet
