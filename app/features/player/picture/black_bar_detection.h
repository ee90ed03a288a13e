#pragma once

#include "core/state/turn_queue.h"
#include "features/player/picture/black_bar_detector.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

namespace morvet {

class DynamicFillResultNotifier;
class IPlayer;
class Scheduler;

// The four bars of a result as the notices show them, in the user's language:
// "Top 12.0%  Bottom 12.0%" over "Left 0.0%  Right 0.0%".
QString barSidesText(const BlackBarResult &result);

// The black-bar measuring of one player screen, behind the "fill" zoom mode.
// Results are cached per stream address for the whole run, shared by every
// screen. Each item the screen plays gets its own measuring run (not only the
// first item of the screen), so an episode change measures the new episode.
class BlackBarDetection : public QObject {
    Q_OBJECT
public:
    BlackBarDetection(IPlayer &player, Scheduler &scheduler, DynamicFillResultNotifier &fill,
                      QObject *parent = nullptr);
    ~BlackBarDetection() override;

    // Starts measuring address in the background (after its first video
    // width and one more second) unless it is cached or already measured by
    // this screen.
    void kickOff(const QString &address);

    // The "fill" mode was chosen for address: uses the cached bars, or waits
    // for the address's run; sets or clears the fill result and asks for the
    // notices through noticeRequested.
    QCoro::Task<> runFillAutoDetect(QString address);

    // The screen is going away: runs still waiting store nothing.
    void close() { m_closed = true; }

    static std::optional<BlackBarResult> cachedResult(const QString &address);
    static void clearCacheForTesting();

Q_SIGNALS:
    void noticeRequested(const QString &text);

private:
    struct Run {
        Completion done;
        std::optional<BlackBarResult> result;
    };

    QCoro::Task<> doDetection(QString address, std::shared_ptr<Run> run);
    bool shown() const { return !m_closed; }

    QPointer<IPlayer> m_player;
    Scheduler &m_scheduler;
    DynamicFillResultNotifier &m_fill;
    QHash<QString, std::shared_ptr<Run>> m_runs;
    bool m_closed = false;
};

} // namespace morvet
