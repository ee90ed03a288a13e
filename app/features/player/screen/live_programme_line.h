#pragma once

#include "core/state/scheduler.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace morvet {

class LiveGuide;

// The programme line under a live channel's title: "<title> · <end>'a kadar"
// for the programme on air, nothing without one. It keeps its own time,
// refreshed at the next whole minute and then every minute, so the line moves
// on at the minute a programme ends.
class LiveProgrammeLine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player screen")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
public:
    LiveProgrammeLine(LiveGuide &guide, Scheduler &scheduler, QObject *parent = nullptr);

    // The channel: its source and its key in the guide (the item's guide
    // channel id, else its stream id). An empty source shows nothing.
    void setChannel(const QString &sourceId, const QString &channelKey);
    // Stops the minute timer (the line is no longer shown).
    void stop();

    QString text() const { return m_text; }

Q_SIGNALS:
    void textChanged();

private:
    void refresh();
    void startMinuteTimer();

    QPointer<LiveGuide> m_guide;
    Scheduler &m_scheduler;
    QString m_sourceId;
    QString m_channelKey;
    qint64 m_nowMs = 0;
    QString m_text;
    TimerHandle m_timer;
};

} // namespace morvet
