#include "core/utils/redact.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using morvet::redact;

TEST(Redact, RemovesCredentialsFromAddressesAndMessages) {
    struct Case {
        QString in, out;
    };
    const Case cases[] = {
        {"http://panel.example:8080/player_api.php?username=alice&password=s3cr%23t&action=get_live_streams",
         "http://panel.example:8080/player_api.php?username=***&password=***&action=get_live_streams"},
        {"http://panel.example/live/alice/s3cret/1234.ts", "http://panel.example/live/***/***/1234.ts"},
        {"http://panel.example/movie/alice/p%2Fw/99.mkv", "http://panel.example/movie/***/***/99.mkv"},
        {"http://panel.example/series/a/b/7.mp4", "http://panel.example/series/***/***/7.mp4"},
        {"https://api.themoviedb.org/3/search/movie?api_key=abcdef123&query=Up",
         "https://api.themoviedb.org/3/search/movie?api_key=***&query=Up"},
        {"Error transferring http://bob:hunter2@host/x - server replied: Forbidden",
         "Error transferring http://***@host/x - server replied: Forbidden"},
        {"xmltv.php?USERNAME=alice&Password=x", "xmltv.php?USERNAME=***&Password=***"},
        {"plain text without secrets", "plain text without secrets"},
        {"http://host/live/index.m3u8", "http://host/live/index.m3u8"}, // no user/password pair
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(redact(c.in), c.out) << c.in.toStdString();
}

// A line logged while the process ends (a handler of std::atexit, a static's
// destructor) is still masked: the patterns outlive every such caller.
namespace {
void redactAtExit() {
    std::fputs(qPrintable(redact(QStringLiteral("at exit http://bob:hunter2@host/live/alice/s3cret/1.ts\n"))),
               stdout);
    std::fflush(stdout);
}
} // namespace

TEST(Redact, MasksAfterTheProcessBeganToEnd) {
    if (qEnvironmentVariableIsSet("MORVET_REDACT_AT_EXIT")) {
        // The child: the handler is registered before the first redact(), so
        // it runs after anything redact() made for itself has gone.
        std::atexit(redactAtExit);
        EXPECT_EQ(redact(QStringLiteral("http://a:b@h/")), QStringLiteral("http://***@h/"));
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MORVET_REDACT_AT_EXIT"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=Redact.MasksAfterTheProcessBeganToEnd")});
    ASSERT_TRUE(child.waitForFinished(30'000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("at exit http://***@host/live/***/***/1.ts"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("hunter2"))) << out.toStdString();
}
