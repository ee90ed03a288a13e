#pragma once

#include "core/state/scheduler.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace morvet {

// The notice area of a page: one short message at a time that closes by
// itself after its time or by its close button; a new notice replaces the
// one shown. Its timer comes from the Scheduler it is given.
class PageNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A page's view model provides its notice area")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool error READ isError NOTIFY changed)
public:
    // What a notice reports.
    enum class Kind { Success, Error };

    explicit PageNotice(Scheduler &scheduler, QObject *parent = nullptr);

    // A duration of 0 (kUntilClosed) keeps the notice until it is closed.
    static constexpr qint64 kUntilClosed = 0;
    void show(const QString &text, Kind kind, qint64 durationMs);
    Q_INVOKABLE void dismiss();

    bool shown() const { return m_shown; }
    QString text() const { return m_text; }
    bool isError() const { return m_kind == Kind::Error; }

Q_SIGNALS:
    void changed();
    // A notice was shown, also in place of another one (the view plays its
    // entrance again).
    void appeared();

private:
    Scheduler &m_scheduler;
    TimerHandle m_timer;
    QString m_text;
    Kind m_kind = Kind::Success;
    bool m_shown = false;
};

} // namespace morvet
