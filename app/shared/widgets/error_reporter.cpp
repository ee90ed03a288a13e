/*
 * Collects failures from coroutines and from QML, and turns them into log lines or error dialogs.
 * A dialog is a round trip: showErrorDialog emits a request with an id and suspends, QML shows it
 * and calls dialogClosed with that id, and the resulting signal resumes the coroutine. Text meant
 * for a dialog or the clipboard passes through redact first.
 */
#include "shared/widgets/error_reporter.h"

#include "core/utils/app_error.h"
#include "core/utils/log.h"
#include "core/utils/redact.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJSEngine>

#include <QCoroSignal>

namespace morvet {

void handleUncaughtError(const QString &error, const QString &stack) {
    QString line = QStringLiteral("QEventDispatcher error: ") + error;
    if (!stack.isEmpty())
        line += QLatin1Char('\n') + stack;
    log::app(line);
}

// Call only while an exception is being handled: the bare throw rethrows the current one to sort
// it by type, and without one it ends the program.
QString currentExceptionText() {
    try {
        throw;
    } catch (const AppError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

namespace {
// Owns the task in its own frame and logs what it throws; nobody awaits a detached task, so the
// exception would otherwise go unnoticed.
QCoro::Task<> guard(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        handleUncaughtError(currentExceptionText());
    }
}
} // namespace

void runDetached(QCoro::Task<> task) { guard(std::move(task)); }

ErrorReporter::ErrorReporter(QObject *parent) : QObject(parent) {}

ErrorReporter &ErrorReporter::instance() {
    static ErrorReporter *reporter = new ErrorReporter; // lives for the process
    return *reporter;
}

ErrorReporter *ErrorReporter::create(QQmlEngine *, QJSEngine *) {
    ErrorReporter *reporter = &instance();
    // Without this the QML engine could delete the object, which C++ still reaches through
    // instance().
    QJSEngine::setObjectOwnership(reporter, QJSEngine::CppOwnership);
    return reporter;
}

QString ErrorReporter::details(const QString &error, const QString &stack) {
    return redact(error + QStringLiteral("\n\n") + stack);
}

// The strings are taken by value because the coroutine outlives its caller's arguments.
QCoro::Task<> ErrorReporter::showErrorDialog(QString title, QString error, QString stack) {
    const int id = m_nextId++;
    ++m_open;
    Q_EMIT dialogRequested(id, redact(title), details(error, stack));
    while (true) {
        // Wakes for any dialog's closing, so with several open it waits again until its own id
        // arrives.
        const int closed = co_await qCoro(this, &ErrorReporter::dialogFinished);
        if (closed == id)
            break;
    }
}

void ErrorReporter::show(const QString &title, const QString &error, const QString &stack) {
    runDetached(showErrorDialog(title, error, stack));
}

void ErrorReporter::dialogClosed(int id) {
    if (m_open > 0)
        --m_open;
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
