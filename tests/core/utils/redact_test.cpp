#include "core/utils/redact.h"

#include <gtest/gtest.h>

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
