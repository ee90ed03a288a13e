/*
 * Measures the black bars of a stream in the background and hands the outcome to the fill zoom
 * mode. kickOff starts a coroutine that waits for a video width, lets playback settle, samples
 * frames and stores the outcome in a process-wide cache keyed by address. runFillAutoDetect
 * answers from that cache or waits for the same coroutine through a shared Run, whose result must
 * be set before its completion finishes. The coroutines can outlive the object, so they hold it
 * through a QPointer and look at it before they use its members after a wait.
 */
#include "features/player/picture/black_bar_detection.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "core/state/scheduler.h"
#include "core/state/timer_or_release.h"
#include "core/utils/log.h"
#include "features/player/engine/i_player.h"
#include "features/player/picture/video_zoom_mode.h"

#include <QCoroFuture>

#include <cmath>

namespace morvet {

namespace {

void logDetector(const QString &text) { log::tagged(QStringLiteral("BlackBarDetector"), text); }

// An entry holding an empty result means "measured, no usable bars" and is as final as one with
// bars; only a missing entry lets a measuring start.
QHash<QString, BlackBarResult> &detectionCache() {
    static QHash<QString, BlackBarResult> cache; // user-interface thread only
    return cache;
}

// The detector rounds to whole percentages, so 0.01 is the smallest measured bar that passes this
// threshold.
bool hasBars(const BlackBarResult &r) { return r.top > 0.005 || r.bottom > 0.005 || r.left > 0.005 || r.right > 0.005; }

QString barsText(const char *headingKey, const BlackBarResult &r) {
    return morvet::tr(QString::fromLatin1(headingKey)) + QLatin1Char('\n') + barSidesText(r);
}

// Completes on the player's first report of a video width of at least one
// pixel, after timeoutMs, or when the player or the scheduler goes.
QCoro::Task<> firstVideoWidth(IPlayer *player, Scheduler *scheduler, qint64 timeoutMs) {
    auto seen = std::make_shared<Completion>();
    const QObject connections; // they end with the wait
    // Only reports that arrive after this connection count: the width the player already has is
    // not read here, and a width of 0 keeps the wait going.
    QObject::connect(player, &IPlayer::widthChanged, &connections, [seen](int width) {
        if (width >= 1)
            seen->finish();
    });
    QObject::connect(player, &QObject::destroyed, &connections, [seen] { seen->finish(); });
    // The time-out finishes the wait also when the scheduler ends first.
    const std::weak_ptr<Completion> waiting = seen;
    // The callback holds the completion weakly, so a timer that fires once the wait is over finds
    // nothing to finish.
    TimerHandle timeout = singleShotOrRelease(*scheduler, timeoutMs, [waiting] {
        if (const auto completion = waiting.lock())
            completion->finish();
    });
    QFuture<void> done = seen->future();
    co_await done;
}

} // namespace

BlackBarDetection::BlackBarDetection(IPlayer &player, Scheduler &scheduler, DynamicFillResultNotifier &fill,
                                     QObject *parent)
    : QObject(parent), m_player(&player), m_scheduler(scheduler), m_fill(fill) {}

// QPointers to this object are cleared only later, in the QObject destructor; until then the flag
// makes shown() false for a coroutine that resumes.
BlackBarDetection::~BlackBarDetection() { m_closed = true; }

std::optional<BlackBarResult> BlackBarDetection::cachedResult(const QString &address) {
    auto it = detectionCache().constFind(address);
    if (it == detectionCache().cend())
        return std::nullopt;
    return *it;
}

void BlackBarDetection::clearCacheForTesting() { detectionCache().clear(); }

// Entries of m_runs are not removed, so one object measures an address at most once, even when the
// run was abandoned. The run is inserted before the coroutine starts because a QCoro task runs at
// once up to its first suspension; it also carries on after its returned task is dropped.
void BlackBarDetection::kickOff(const QString &address) {
    if (detectionCache().contains(address) || m_runs.contains(address) || !m_player)
        return;
    auto run = std::make_shared<Run>();
    m_runs.insert(address, run);
    doDetection(address, run);
}

// Both parameters are taken by value because the coroutine outlives the caller's references.
QCoro::Task<> BlackBarDetection::doDetection(QString address, std::shared_ptr<Run> run) {
    QPointer<BlackBarDetection> self(this);
    QPointer<IPlayer> player = m_player;
    Scheduler *scheduler = &m_scheduler;

    QCoro::Task<> widthSeen = firstVideoWidth(player.data(), scheduler, 8000);
    co_await widthSeen;
    // An abandoned run still finishes, otherwise runFillAutoDetect would wait on it for good. It
    // has no result and leaves the cache untouched, so another screen can still measure the
    // address.
    if (!self || !self->shown() || !player) {
        run->done.finish();
        co_return;
    }
    QCoro::Task<> settle = scheduler->sleep(1000);
    co_await settle;
    if (!self || !self->shown() || !player) {
        run->done.finish();
        co_return;
    }
    QCoro::Task<std::optional<BlackBarResult>> detecting = BlackBarDetector::detect(*player, *scheduler);
    const std::optional<BlackBarResult> result = co_await detecting;
    logDetector(QStringLiteral("background detection done: ") +
                (result ? result->toString() : QStringLiteral("null")));

    if (result && hasBars(*result)) {
        // The share of the frame's area left between the bars. Bars of 0.12 at top and bottom
        // leave 0.76 and are kept; 0.35 at both leaves 0.30, more likely a dark scene than real
        // bars, and is rejected.
        const double content = (1.0 - result->top - result->bottom) * (1.0 - result->left - result->right);
        if (content >= 0.5) {
            detectionCache().insert(address, *result);
            run->result = result;
        } else {
            logDetector(QStringLiteral("rejecting unreasonable result (content=") +
                        QString::number(content * 100.0, 'f', 0) + QStringLiteral("% of frame)"));
            // Cached as empty, while run->result stays unset, so those waiting now are told that
            // nothing was found.
            detectionCache().insert(address, BlackBarResult::empty());
        }
    } else {
        // A measuring without any usable frame is cached like one without bars, so neither is
        // repeated while the entry stays.
        detectionCache().insert(address, BlackBarResult::empty());
        run->result = result;
    }
    // Comes last because waiters read run->result as soon as they wake.
    run->done.finish();
}

QString barSidesText(const BlackBarResult &r) {
    const LocaleFormat format = LocaleFormat::current();
    const auto percent = [&](double fraction) { return format.percent(fraction * 100.0, 1); };
    return morvet::tr(QStringLiteral("player.bars.sides"), {{QStringLiteral("top"), percent(r.top)},
                                                     {QStringLiteral("bottom"), percent(r.bottom)},
                                                     {QStringLiteral("left"), percent(r.left)},
                                                     {QStringLiteral("right"), percent(r.right)}});
}

QCoro::Task<> BlackBarDetection::runFillAutoDetect(QString address) {
    if (const std::optional<BlackBarResult> cached = cachedResult(address)) {
        logDetector(QStringLiteral("CACHE HIT: ") + cached->toString());
        if (!hasBars(*cached)) {
            m_fill.clear();
            Q_EMIT noticeRequested(morvet::tr(QStringLiteral("player.bars.noneCached")));
        } else {
            m_fill.set(*cached);
            Q_EMIT noticeRequested(barsText(trKey("player.bars.foundCached"), *cached));
        }
        co_return;
    }

    // Does nothing when a run for this address exists, so choosing the mode during a measuring
    // joins it.
    kickOff(address);
    logDetector(QStringLiteral("CACHE MISS, awaiting background future"));
    Q_EMIT noticeRequested(morvet::tr(QStringLiteral("player.bars.detecting")));
    // Null when the player is already gone, since kickOff then inserts nothing; that ends in the
    // "not found" notice below. The shared pointer keeps the run alive should this object go
    // during the wait.
    const std::shared_ptr<Run> run = m_runs.value(address);
    QPointer<BlackBarDetection> self(this);
    if (run && !run->done.isFinished()) {
        QFuture<void> finished = run->done.future();
        co_await finished;
    }
    // The fill result is shared by all screens, so one that closed during the wait must not change
    // it.
    if (!self || !self->shown())
        co_return;
    const std::optional<BlackBarResult> result = run ? run->result : std::nullopt;
    if (!result || !hasBars(*result)) {
        Q_EMIT self->noticeRequested(morvet::tr(QStringLiteral("player.bars.notFound")));
        self->m_fill.clear();
    } else {
        self->m_fill.set(*result);
        Q_EMIT self->noticeRequested(barsText(trKey("player.bars.found"), *result));
    }
}

} // namespace morvet
