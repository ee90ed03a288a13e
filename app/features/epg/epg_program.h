#pragma once

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QMetaType>
#include <QSharedData>
#include <QString>
#include <QStringList>

namespace morvet {

// One programme of the guide. An immutable record behind a shared pointer:
// copies refer to the same record and compare equal only to it (there is no
// value equality). Times are instants in milliseconds since 1970-01-01 UTC.
class EpgProgram {
public:
    EpgProgram(); // an empty record
    EpgProgram(QString channelId, QString title, QString description, qint64 startMs, qint64 stopMs,
               QStringList categories = {});
    EpgProgram(QString channelId, QString title, QString description, const QDateTime &start, const QDateTime &stop,
               QStringList categories = {});

    const QString &channelId() const { return d->channelId; }
    const QString &title() const { return d->title; }
    // Null when the programme has no description.
    const QString &description() const { return d->description; }
    qint64 startMs() const { return d->startMs; }
    qint64 stopMs() const { return d->stopMs; }
    QDateTime start() const { return QDateTime::fromMSecsSinceEpoch(d->startMs, Qt::UTC); }
    QDateTime stop() const { return QDateTime::fromMSecsSinceEpoch(d->stopMs, Qt::UTC); }
    const QStringList &categories() const { return d->categories; }

    // start <= t < stop.
    bool isLiveAt(const QDateTime &t) const { return isLiveAtMs(t.toMSecsSinceEpoch()); }
    bool isLiveAtMs(qint64 tMs) const { return d->startMs <= tMs && tMs < d->stopMs; }

    // The elapsed share at t, clamped to 0..1; 0 for a programme shorter
    // than one millisecond.
    double progressAt(const QDateTime &t) const { return progressAtMs(t.toMSecsSinceEpoch()); }
    double progressAtMs(qint64 tMs) const;

    friend bool operator==(const EpgProgram &a, const EpgProgram &b) { return a.d == b.d; }
    friend bool operator!=(const EpgProgram &a, const EpgProgram &b) { return a.d != b.d; }

private:
    struct Data : QSharedData {
        QString channelId;
        QString title;
        QString description;
        qint64 startMs = 0;
        qint64 stopMs = 0;
        QStringList categories;
    };
    QExplicitlySharedDataPointer<const Data> d;
};

} // namespace morvet

Q_DECLARE_METATYPE(morvet::EpgProgram)
