/*
 * Turns an error into a request for a dialog and lets the caller wait until that dialog is closed.
 * showErrorDialog files a completion under a new id and emits dialogRequested; dialogClosed with
 * the same id finishes it, which resumes the waiting coroutine. Title, details and copied text are
 * redacted on the way out.
 */
#include "shared/widgets/notices/error_reporter.h"

#include "core/utils/log.h"
#include "core/utils/redact.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJSEngine>

#include <QCoroFuture>

namespace morvet {

ErrorReporter::ErrorReporter(QObject *parent) : QObject(parent) {}

ErrorReporter &ErrorReporter::instance() {
    static ErrorReporter *reporter = new ErrorReporter; // lives for the process
    return *reporter;
}

ErrorReporter *ErrorReporter::create(QQmlEngine *, QJSEngine *) {
    ErrorReporter *reporter = &instance();
    // Without this the QML engine could take ownership of the returned object and delete it, while
    // instance() keeps handing it out.
    QJSEngine::setObjectOwnership(reporter, QJSEngine::CppOwnership);
    return reporter;
}

QString ErrorReporter::details(const QString &error, const QString &stack) {
    return redact(error + QStringLiteral("\n\n") + stack);
}

QCoro::Task<> ErrorReporter::showErrorDialog(QString title, QString error, QString stack) {
    const int id = m_nextId++;
    ++m_open;
    // Each dialog's end finishes its own completion: several dialogs may end
    // before any waiter resumes.
    const auto closed = std::make_shared<Completion>();
    // Stored before the signal, since a directly connected handler may call dialogClosed before
    // the emit returns.
    m_waiting.insert(id, closed);
    Q_EMIT dialogRequested(id, redact(title), details(error, stack));
    const QFuture<void> ended = closed->future();
    co_await ended;
}

void ErrorReporter::show(const QString &title, const QString &error, const QString &stack) {
    runDetached(showErrorDialog(title, error, stack));
}

void ErrorReporter::dialogClosed(int id) {
    if (m_open > 0)
        --m_open;
    // take() removes the entry, so an unknown id or a second close finishes nothing.
    if (const std::shared_ptr<Completion> closed = m_waiting.take(id))
        closed->finish();
    Q_EMIT dialogFinished(id);
}

void ErrorReporter::copy(const QString &text) {
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(redact(text));
}

QString ErrorReporter::redacted(const QString &text) { return redact(text); }

void ErrorReporter::reportBuildError(const QString &text) { log::app(QStringLiteral("QQmlError: ") + text); }

void ErrorReporter::setPanelSource(const QString &source) {
    if (m_panelSource == source)
        return;
    m_panelSource = source;
    Q_EMIT panelSourceChanged();
}

} // namespace morvet
