/*
 * Builds the status layer's content in the user's language and decides what a completion report
 * means. Both functions work from their arguments and hold no state, so the caller keeps the
 * attempt count and the time since the last seek. The texts are looked up while the view is built;
 * a view made before a language change keeps its old words until it is built again.
 */
#include "features/player/screen/player_status.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"

namespace morvet {

StatusView statusViewFor(bool isLive, LiveStatus live, VodStatus vod, int vodAttempts) {
    // The defaults mean no layer, spinner, icon or buttons; the branches set only what differs.
    StatusView view;
    if (isLive) {
        if (live == LiveStatus::Reconnecting) {
            view.layer = StatusView::Layer::Card;
            view.spinner = true;
            view.title = morvet::tr(QStringLiteral("player.status.reconnecting"));
            view.message = morvet::tr(QStringLiteral("player.status.reconnectingMsg"));
        } else if (live == LiveStatus::Ended) {
            view.layer = StatusView::Layer::Card;
            view.icon = StatusView::Icon::NoSignal;
            view.title = morvet::tr(QStringLiteral("player.status.ended"));
            view.message = morvet::tr(QStringLiteral("player.status.endedMsg"));
            view.backText = morvet::tr(QStringLiteral("player.status.backToChannels"));
        }
        // The live branch returns even for LiveStatus::Ok, so a leftover vod state cannot put a
        // card over a live channel.
        return view;
    }
    if (vod == VodStatus::Opening) {
        // Zero attempts means the first opening, which gets the light veil without text.
        if (vodAttempts <= 0) {
            view.layer = StatusView::Layer::Veil;
            view.spinner = true;
            return view;
        }
        view.layer = StatusView::Layer::Card;
        view.spinner = true;
        view.title = morvet::tr(QStringLiteral("player.status.opening"));
        const LocaleFormat format = LocaleFormat::current();
        // Attempt 1 still reads as starting. Attempt 2 passes 2 and 3 to the retry text, both
        // formatted for the current locale.
        view.message = vodAttempts <= 1 ? morvet::tr(QStringLiteral("player.status.starting"))
                                        : morvet::tr(QStringLiteral("player.status.retrying"),
                                             {{QStringLiteral("attempt"), format.integer(vodAttempts)},
                                              {QStringLiteral("attempts"), format.integer(kMaxVodAttempts)}});
    } else if (vod == VodStatus::Failed) {
        view.layer = StatusView::Layer::Card;
        view.icon = StatusView::Icon::Error;
        view.title = morvet::tr(QStringLiteral("player.status.failed"));
        view.message = morvet::tr(QStringLiteral("player.status.failedMsg"));
        view.backText = morvet::tr(QStringLiteral("player.status.back"));
        // Of all the states, only a failed movie or episode offers a retry button.
        view.retryText = morvet::tr(QStringLiteral("player.status.retry"));
    }
    return view;
}

// The reasons below go to the log only.
CompletionDecision decideCompletion(bool isLive, qint64 positionMs, qint64 durationMs,
                                    std::optional<qint64> msSinceUserSeek) {
    // Comes first because position and duration say nothing about whether a live stream is over.
    if (isLive)
        return {CompletionAction::Reconnect, QStringLiteral("live completion fired - entering reconnect flow")}; // log
    const qint64 remainingMs = durationMs > 0 ? durationMs - positionMs : 0;
    // Exactly 15,000 ms left is not mid-file. An unknown duration is, since the end cannot be
    // confirmed.
    if (durationMs <= 0 || remainingMs > 15000) {
        return {CompletionAction::MidFile,
                QStringLiteral("completion fired mid-file (pos=") + QString::number(positionMs / 1000) + // log
                    QStringLiteral("s of ") + QString::number(durationMs / 1000) + QStringLiteral("s, remaining=") + // log
                    QString::number(remainingMs / 1000) +
                    QStringLiteral("s) - leaving mpv to recover; auto-resume will press play when the buffer " // log
                                   "settles.")}; // log
    }
    // Reached only near the end of the item. A seek 4,999 ms ago still suppresses completion; one
    // 5,000 ms ago does not.
    if (msSinceUserSeek && *msSinceUserSeek < 5000) {
        return {CompletionAction::SeekOvershoot,
                QStringLiteral("completion fired within 5s of user seek - treating as seek overshoot, suppressing " // log
                               "up-next overlay")}; // log
    }
    // A real end carries no log text, so logLine is empty here.
    return {CompletionAction::Complete, QString()};
}

} // namespace morvet
