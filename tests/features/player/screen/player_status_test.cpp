/*
 * Checks the decisions behind what the player tells the user when playback doesn't simply run:
 * which card is shown and with which words, what the end of a stream means, and which library
 * errors deserve a notice. The functions under test get their whole input as arguments and return
 * a value, so each test is a table of inputs and expected results. Only the card texts depend on
 * shared state, the current language, which their fixture sets first.
 */
#include "features/player/screen/player_error_notice.h"
#include "features/player/screen/player_status.h"

#include "core/l10n/locale_notifier.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"

#include <gtest/gtest.h>

using namespace morvet;

namespace {

// The cards in the user's language: Turkish, which reads as it always did.
class PlayerStatusTexts : public test::AppScopeTest {
protected:
    void SetUp() override {
        AppScopeTest::SetUp();
        // Waits until the change of language is complete, so the test body doesn't build its texts
        // with the language that was set before.
        test::await(localeProvider().setLocale(QStringLiteral("tr")));
    }
};

} // namespace

TEST_F(PlayerStatusTexts, WhatTheCardsSay) {
    struct Case {
        bool live;
        LiveStatus liveStatus;
        VodStatus vodStatus;
        int attempts;
        StatusView::Layer layer;
        QString title, message, back, retry;
    };
    using L = StatusView::Layer;
    // For a movie the number of attempts picks the form: 0 shows just the veil, 1 a card that says
    // it is starting, and from 2 on the card counts, as in 2/3. For a live stream the movie status
    // is ignored, which is why those rows can leave it at Opening and the healthy one still shows
    // nothing. Of these rows only the failed movie has a retry text.
    const Case cases[] = {
        {false, LiveStatus::Ok, VodStatus::Opening, 0, L::Veil, "", "", "", ""},
        {false, LiveStatus::Ok, VodStatus::Opening, 1, L::Card, "Açılıyor…", "Stream başlatılıyor.", "", ""},
        {false, LiveStatus::Ok, VodStatus::Opening, 2, L::Card, "Açılıyor…", "Yeniden deneniyor (2/3)", "", ""},
        {false, LiveStatus::Ok, VodStatus::Opening, 3, L::Card, "Açılıyor…", "Yeniden deneniyor (3/3)", "", ""},
        {false, LiveStatus::Ok, VodStatus::Failed, 3, L::Card, "Bu içerik açılamadı",
         "Birkaç deneme sonunda yayın başlatılamadı. Önbellek temizlenerek yeniden denenebilir veya daha sonra "
         "tekrar bakılabilir.",
         "Geri dön", "Tekrar dene"},
        {false, LiveStatus::Ok, VodStatus::Ok, 0, L::None, "", "", "", ""},
        {true, LiveStatus::Reconnecting, VodStatus::Opening, 0, L::Card, "Yeniden bağlanılıyor…",
         "Yayın akışı kısa süreliğine kesildi.", "", ""},
        {true, LiveStatus::Ended, VodStatus::Opening, 0, L::Card, "Yayın sona erdi",
         "Yayın akışı kesildi ve birkaç denemede geri gelmedi. Kanal listesine dönüp tekrar deneyebilirsin.",
         "Kanal listesine dön", ""},
        {true, LiveStatus::Ok, VodStatus::Opening, 0, L::None, "", "", "", ""},
    };
    for (const Case &c : cases) {
        const StatusView view = statusViewFor(c.live, c.liveStatus, c.vodStatus, c.attempts);
        EXPECT_EQ(view.layer, c.layer) << c.title.toStdString();
        EXPECT_EQ(view.title, c.title);
        EXPECT_EQ(view.message, c.message);
        EXPECT_EQ(view.backText, c.back);
        EXPECT_EQ(view.retryText, c.retry);
    }
}

TEST(PlayerStatus, CompletionTable) {
    struct Case {
        const char *what;
        bool live;
        qint64 position, duration;
        // Milliseconds since the last seek, or no value if there was none.
        std::optional<qint64> sinceSeek;
        CompletionAction expected;
    };
    // What is left decides first: 100,000 - 85,000 = 15,000 ms still completes, while 20,000 is
    // mid-file even 1 second after a seek. Only close to the end does a recent seek matter, with 3
    // seconds counting as recent and 5 not. Without a duration the remainder would be 0 and look
    // like the end, so that case counts as mid-file. A live stream reconnects whatever its
    // position.
    const Case cases[] = {
        {"20 s left is mid-file", false, 80'000, 100'000, std::nullopt, CompletionAction::MidFile},
        {"10 s left completes", false, 90'000, 100'000, std::nullopt, CompletionAction::Complete},
        {"10 s left 3 s after a seek overshoots", false, 90'000, 100'000, 3000, CompletionAction::SeekOvershoot},
        {"10 s left 5 s after a seek completes", false, 90'000, 100'000, 5000, CompletionAction::Complete},
        {"20 s left after a seek is still mid-file", false, 80'000, 100'000, 1000, CompletionAction::MidFile},
        {"exactly 15 s left completes", false, 85'000, 100'000, std::nullopt, CompletionAction::Complete},
        {"no duration", false, 0, 0, std::nullopt, CompletionAction::MidFile},
        {"a live stream reconnects", true, 90'000, 100'000, std::nullopt, CompletionAction::Reconnect},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decideCompletion(c.live, c.position, c.duration, c.sinceSeek).action, c.expected) << c.what;
    // The log line cuts to whole seconds: 80,500 becomes 80, 100,999 becomes 100, and the
    // remaining 20,499 becomes 20.
    EXPECT_EQ(decideCompletion(false, 80'500, 100'999, std::nullopt).logLine,
              "completion fired mid-file (pos=80s of 100s, remaining=20s) - leaving mpv to recover; auto-resume "
              "will press play when the buffer settles.");
}

TEST(PlayerErrorNotice, WhatTheUserIsToldOfLibmpvErrors) {
    struct Case {
        const char *error;
        const char *key; // empty: nothing to tell
    };
    // The status code or the wording picks the message, and a server error such as 503 shares its
    // text with a refused connection. The row with the address holds "not-found", "network" and
    // "timeout" inside the link, yet must give the general message. A decoding error in the middle
    // of playback gives no notice.
    const Case cases[] = {
        {"ffmpeg: http: HTTP error 404 Not Found", "player.error.notFound"},
        {"ffmpeg: http: HTTP error 403 Forbidden", "player.error.denied"},
        {"ffmpeg: http: HTTP error 503 Service Unavailable", "player.error.network"},
        {"ffmpeg: tcp: Connection to tcp://127.0.0.1:9 failed: Connection refused", "player.error.network"},
        {"Failed to open the stream: unrecognized file format", "player.error.format"},
        {"Failed to open the stream: loading failed", "player.error.open"},
        // An address never decides, whatever words its host or path holds.
        {"stream: Failed to open http://not-found.example/network/timeout.ts.", "player.error.open"},
        {"ffmpeg/video: h264: error while decoding MB 12 7, bytestream -5", ""},
    };
    for (const Case &c : cases) {
        const std::optional<PlayerErrorNotice> notice = playerErrorNotice(QString::fromUtf8(c.error));
        // No notice becomes a null string, which Qt treats as equal to the empty key in the table,
        // so both kinds of row share one comparison.
        EXPECT_EQ(notice ? notice->key : QString(), QString::fromLatin1(c.key)) << c.error;
    }
}
