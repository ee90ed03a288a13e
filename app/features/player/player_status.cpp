/*
 * Turns playback state into what the user sees, and a reported end of playback into what it means.
 * Neither function keeps anything between calls. statusViewFor fills a view that starts out empty,
 * so a state without a branch of its own shows no layer. decideCompletion tests its cases in order
 * and returns at the first match.
 */
#include "features/player/player_status.h"

namespace morvet {

StatusView statusViewFor(bool isLive, LiveStatus live, VodStatus vod, int vodAttempts) {
    StatusView view;
    if (isLive) {
        if (live == LiveStatus::Reconnecting) {
            view.layer = StatusView::Layer::Card;
            view.spinner = true;
            view.title = QStringLiteral("Yeniden bağlanılıyor…");
            view.message = QStringLiteral("Yayın akışı kısa süreliğine kesildi.");
        } else if (live == LiveStatus::Ended) {
            view.layer = StatusView::Layer::Card;
            view.icon = StatusView::Icon::NoSignal;
            view.title = QStringLiteral("Yayın sona erdi");
            view.message = QStringLiteral("Yayın akışı kesildi ve birkaç denemede geri gelmedi. Kanal listesine "
                                          "dönüp tekrar deneyebilirsin.");
            view.backText = QStringLiteral("Kanal listesine dön");
        }
        // Live channels leave here, so vod and vodAttempts have no effect on them; LiveStatus::Ok
        // returns the empty view.
        return view;
    }
    if (vod == VodStatus::Opening) {
        // The first opening shows just a veil with a spinner. The card appears from attempt 1 on,
        // and from attempt 2 its message counts the attempts.
        if (vodAttempts <= 0) {
            view.layer = StatusView::Layer::Veil;
            view.spinner = true;
            return view;
        }
        view.layer = StatusView::Layer::Card;
        view.spinner = true;
        view.title = QStringLiteral("Açılıyor…");
        view.message = vodAttempts <= 1 ? QStringLiteral("Stream başlatılıyor.")
                                        : QStringLiteral("Yeniden deneniyor (") + QString::number(vodAttempts) +
                                              QLatin1Char('/') + QString::number(kMaxVodAttempts) + QLatin1Char(')');
    } else if (vod == VodStatus::Failed) {
        view.layer = StatusView::Layer::Card;
        view.icon = StatusView::Icon::Error;
        view.title = QStringLiteral("Bu içerik açılamadı");
        view.message = QStringLiteral("Birkaç deneme sonunda yayın başlatılamadı. Önbellek temizlenerek yeniden "
                                      "denenebilir veya daha sonra tekrar bakılabilir.");
        view.backText = QStringLiteral("Geri dön");
        view.retryText = QStringLiteral("Tekrar dene");
    }
    return view;
}

CompletionDecision decideCompletion(bool isLive, qint64 positionMs, qint64 durationMs,
                                    std::optional<qint64> msSinceUserSeek) {
    if (isLive)
        return {CompletionAction::Reconnect, QStringLiteral("live completion fired - entering reconnect flow")};
    // Without a duration the remainder stays 0, so the log line below never shows a negative
    // number for that case.
    const qint64 remainingMs = durationMs > 0 ? durationMs - positionMs : 0;
    // At 3,580,000 of 3,600,000 ms, 20,000 ms remain and this is mid-file; at 3,590,000 only
    // 10,000 remain and the checks go on. A position past the duration gives a negative remainder
    // and also goes on.
    if (durationMs <= 0 || remainingMs > 15000) {
        return {CompletionAction::MidFile,
                QStringLiteral("completion fired mid-file (pos=") + QString::number(positionMs / 1000) +
                    QStringLiteral("s of ") + QString::number(durationMs / 1000) + QStringLiteral("s, remaining=") +
                    QString::number(remainingMs / 1000) +
                    QStringLiteral("s) - leaving mpv to recover; auto-resume will press play when the buffer "
                                   "settles.")};
    }
    // No value means there was no seek to blame, so the test is skipped.
    if (msSinceUserSeek && *msSinceUserSeek < 5000) {
        return {CompletionAction::SeekOvershoot,
                QStringLiteral("completion fired within 5s of user seek - treating as seek overshoot, suppressing "
                               "up-next overlay")};
    }
    return {CompletionAction::Complete, QString()};
}

} // namespace morvet
