#pragma once

#include "core/state/turn_queue.h"
#include "core/utils/detached.h" // the road of the errors no caller caught

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace morvet {

// The common error surfaces: the modal error dialog, the red panel that
// replaces a screen part that failed to build, and the clipboard copy.
// Every text they show is redacted first.
class ErrorReporter : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Errors)
    QML_SINGLETON
    Q_PROPERTY(QString panelSource READ panelSource NOTIFY panelSourceChanged)
public:
    static ErrorReporter &instance();
    static ErrorReporter *create(QQmlEngine *, QJSEngine *);

    // error + two line breaks + stack, redacted.
    static QString details(const QString &error, const QString &stack);

    // Shows "Hata: " + title with the details; completes when it is closed.
    QCoro::Task<> showErrorDialog(QString title, QString error, QString stack = {});
    // QML form (does not wait).
    Q_INVOKABLE void show(const QString &title, const QString &error, const QString &stack = {});

    // Called by the dialog view when dialog id has been closed.
    Q_INVOKABLE void dialogClosed(int id);
    Q_INVOKABLE void copy(const QString &text);
    Q_INVOKABLE static QString redacted(const QString &text);

    // A screen part failed to build: the toolkit's dump has been written;
    // this logs "[<appName>] QQmlError: <text>".
    Q_INVOKABLE void reportBuildError(const QString &text);

    // The view that stands in for a screen part that failed to build (set by
    // the start-up sequence; empty before).
    QString panelSource() const { return m_panelSource; }
    void setPanelSource(const QString &source);

    int openDialogs() const { return m_open; }

Q_SIGNALS:
    void dialogRequested(int id, const QString &title, const QString &details);
    void dialogFinished(int id);
    void panelSourceChanged();

private:
    explicit ErrorReporter(QObject *parent = nullptr);

    int m_nextId = 1;
    int m_open = 0;
    QHash<int, std::shared_ptr<Completion>> m_waiting; // the dialogs shown, by id
    QString m_panelSource;
};

} // namespace morvet
