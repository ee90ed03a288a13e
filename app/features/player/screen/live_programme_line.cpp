/*
 * Keeps the text of the programme line current. A new channel, the minute timer, a guide change
 * and a language change all end in refresh(), which looks up the programme at the stored time and
 * signals only when the text differs.
 */
#include "features/player/screen/live_programme_line.h"

#include "core/l10n/locale_notifier.h"

#include "features/player/screen/live_guide.h"
#include "features/player/screen/seek_bar_model.h"

namespace morvet {

LiveProgrammeLine::LiveProgrammeLine(LiveGuide &guide, Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_guide(&guide), m_scheduler(scheduler) {
    connect(&guide, &LiveGuide::changed, this, &LiveProgrammeLine::refresh);
    connect(&localeProvider(), &ProviderBase::changed, this, &LiveProgrammeLine::refresh);
}

void LiveProgrammeLine::setChannel(const QString &sourceId, const QString &channelKey) {
    m_sourceId = sourceId;
    m_channelKey = channelKey;
    // The time is taken first because both refresh() and startMinuteTimer() read it.
    m_nowMs = m_scheduler.clock().nowMs();
    refresh();
    if (!m_sourceId.isEmpty())
        startMinuteTimer();
    else
        m_timer.cancel();
}

// Only the timer ends here; guide and language changes still reach refresh(), with the last stored
// time.
void LiveProgrammeLine::stop() { m_timer.cancel(); }

void LiveProgrammeLine::startMinuteTimer() {
    // At 125,000 ms the minute is 5,000 ms old, so the wait is 55,000 ms; exactly on a minute it
    // is a full 60,000.
    const qint64 toNextMinute = 60000 - (m_nowMs % 60000);
    m_timer = m_scheduler.singleShot(toNextMinute, [this] {
        m_nowMs = m_scheduler.clock().nowMs();
        refresh();
        // The periodic timer takes over the same handle, so one cancel() covers both phases.
        m_timer = m_scheduler.periodic(60000, [this] {
            m_nowMs = m_scheduler.clock().nowMs();
            refresh();
        });
    });
}

void LiveProgrammeLine::refresh() {
    QString text;
    if (m_guide && !m_sourceId.isEmpty()) {
        if (const std::optional<EpgProgram> on = m_guide->nowPlaying(m_sourceId, m_channelKey, m_nowMs))
            text = morvet::tr(QStringLiteral("player.liveUntil"),
                              {{QStringLiteral("title"), on->title()}, {QStringLiteral("time"), clockTimeText(on->stopMs())}});
    }
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

} // namespace morvet
