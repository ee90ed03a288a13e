/*
 * Makes the shared records behind EpgProgram and works out how far a programme has run.
 */
#include "features/epg/epg_program.h"

#include <algorithm>

namespace morvet {

EpgProgram::EpgProgram() {
    // One static record serves the default-made programmes, so they compare equal to one another.
    static const QExplicitlySharedDataPointer<const Data> empty(new Data);
    d = empty;
}

EpgProgram::EpgProgram(QString channelId, QString title, QString description, qint64 startMs, qint64 stopMs,
                       QStringList categories) {
    auto *data = new Data;
    data->channelId = std::move(channelId);
    data->title = std::move(title);
    data->description = std::move(description);
    data->startMs = startMs;
    data->stopMs = stopMs;
    data->categories = std::move(categories);
    d = QExplicitlySharedDataPointer<const Data>(data);
}

EpgProgram::EpgProgram(QString channelId, QString title, QString description, const QDateTime &start,
                       const QDateTime &stop, QStringList categories)
    : EpgProgram(std::move(channelId), std::move(title), std::move(description), start.toMSecsSinceEpoch(),
                 stop.toMSecsSinceEpoch(), std::move(categories)) {}

double EpgProgram::progressAtMs(qint64 tMs) const {
    const qint64 length = d->stopMs - d->startMs;
    // Covers a stop before the start too, and keeps a zero out of the division below.
    if (length < 1)
        return 0.0;
    const double share = double(tMs - d->startMs) / double(length);
    // From 1000 to 5000, t = 2000 gives 0.25, while t = 9000 gives 2.0 and is clamped to 1.
    return std::clamp(share, 0.0, 1.0);
}

} // namespace morvet
