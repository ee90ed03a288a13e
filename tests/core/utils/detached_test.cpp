#include "core/utils/detached.h"

#include "core/config/app_config.h"
#include "core/state/turn_queue.h"
#include "core/utils/app_error.h"

#include "support/async.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace morvet;

TEST(CurrentExceptionText, TheMessageOfWhateverIsInFlight) {
    const struct {
        std::function<void()> raise;
        QString text;
    } cases[] = {
        {[] { throw AppError(QStringLiteral("Kaynak bulunamadı")); }, QStringLiteral("Kaynak bulunamadı")},
        {[] { throw std::runtime_error("disk full"); }, QStringLiteral("disk full")},
        {[] { throw 42; }, QStringLiteral("unknown error")},
    };
    for (const auto &c : cases) {
        try {
            c.raise();
        } catch (...) {
            EXPECT_EQ(currentExceptionText(), c.text);
        }
    }
}

TEST(RunDetached, AnEscapingErrorIsLoggedAsUncaught) {
    AppConfig::setInstance(AppConfig::fromName(AppConfig::kDefaultName));
    test::LogCapture log;
    bool reached = false;
    auto failing = [&]() -> QCoro::Task<> {
        QTimer tick;
        tick.setSingleShot(true);
        tick.start(0);
        auto ticked = nextTimeout(&tick);
        co_await ticked;
        reached = true;
        throw AppError(QStringLiteral("refresh failed for http://bob:pw@panel.test/"));
    };
    runDetached(failing());
    ASSERT_TRUE(test::waitUntil([&] { return !log.lines().isEmpty(); }));
    EXPECT_TRUE(reached);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith("[Morvet] QEventDispatcher error: refresh failed for http://"));
    EXPECT_FALSE(log.lines()[0].contains("pw@")) << "log lines are redacted";
}
