#pragma once

#include "features/epg/epg_program.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace morvet {

// What the player's programme line and information panel need of the
// programme guide: the programme on air on one channel of one source at a
// time, the programmes of a span, whether the guide is still loading, and a
// signal when the guide changes. Behind an interface so the screen can be
// tested with a guide of its own.
class LiveGuide : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LiveGuide() override = default;

    // None while there is no guide, or nothing is on air then.
    virtual std::optional<EpgProgram> nowPlaying(const QString &sourceId, const QString &channelId,
                                                 qint64 atMs) const = 0;
    // The programmes that overlap fromMs..toMs, by start; empty while there
    // is no guide.
    virtual QList<EpgProgram> rangeFor(const QString &sourceId, const QString &channelId, qint64 fromMs,
                                       qint64 toMs) const = 0;
    // True while the guide is being read or fetched.
    virtual bool loading() const = 0;

Q_SIGNALS:
    void changed();
};

// The guide the player screens read: the application's guide snapshot
// (epgProvider), the one place where the player meets the guide service.
LiveGuide &liveGuideProvider();

} // namespace morvet
