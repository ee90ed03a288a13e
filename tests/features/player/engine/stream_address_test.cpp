/*
 * Checks which addresses the player accepts and how much of one may be shown. The yes-or-no check
 * and the throwing check are run on the same rows, so they cannot drift apart.
 */
#include "features/player/engine/stream_address.h"

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

using namespace morvet;

TEST(StreamAddress, OnlyNetworkStreamsArePlayed) {
    struct Row {
        const char *address;
        bool playable;
    };
    const Row rows[] = {
        {"http://panel.example:8080/live/u/p/1.ts", true},
        {"https://cdn.example/master.m3u8", true},
        {"HTTP://panel.example/a.mp4", true},
        {"udp://@239.0.0.1:1234", true},
        {"rtp://239.0.0.1:5004", true},
        {"file:///etc/passwd", false},
        {"/home/user/movie.mkv", false},
        {"ftp://host/a.ts", false},
        {"javascript:alert(1)", false},
        {"data:video/mp4;base64,AAAA", false},
        {"http:///nohost", false},
        {"", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.address);
        const QString address = QString::fromLatin1(row.address);
        EXPECT_EQ(isPlayableStreamAddress(address), row.playable);
        if (row.playable)
            EXPECT_NO_THROW(requirePlayableStreamAddress(address));
        else
            EXPECT_THROW(requirePlayableStreamAddress(address), AppError);
    }
}

TEST(StreamAddress, TheRefusalNamesTheSchemeButNeverTheAddress) {
    try {
        requirePlayableStreamAddress(QStringLiteral("file:///home/john/secret.mkv"));
        // Reached only if nothing was thrown; without it an accepted address would pass the test
        // silently.
        FAIL() << "a file address was accepted";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("\"file\"")));
        EXPECT_FALSE(e.message().contains(QLatin1String("secret")));
    }
}

TEST(StreamAddress, OriginKeepsSchemeHostAndPortOnly) {
    // The user info, path and query go, while the written port stays.
    EXPECT_EQ(streamOrigin(QStringLiteral("http://u:p@panel.example:8080/movie/u/p/1.mp4?x=1")),
              "http://panel.example:8080");
    // No port is added when none is written, and text that is no address gives an empty origin.
    EXPECT_EQ(streamOrigin(QStringLiteral("https://cdn.example/a/b.m3u8")), "https://cdn.example");
    EXPECT_EQ(streamOrigin(QStringLiteral("not an address")), "");
}
