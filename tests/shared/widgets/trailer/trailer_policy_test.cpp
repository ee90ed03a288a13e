/*
 * Runs addresses through trailerNavigationAllowed against one fixed page and checks that the main
 * frame stays on that page, while a frame inside it may open the video host over https or
 * about:blank.
 */
#include "shared/widgets/trailer/trailer_policy.h"

#include <gtest/gtest.h>

using namespace morvet;

TEST(TrailerPolicy, OnlyTheLoopbackPageAndTheVideoHostInsideIt) {
    const QUrl page("http://127.0.0.1:4321/trailer/dQw4w9WgXcQ");
    struct Case {
        const char *url;
        bool mainFrame;
        bool allowed;
    };
    // The main frame must match the page in port and path with the fragment left out, so #t=3
    // passes and port 9999 does not. The host is compared as a name, not as a piece of text:
    // evilyoutube.com ends like youtube.com and is still refused.
    const Case cases[] = {
        {"http://127.0.0.1:4321/trailer/dQw4w9WgXcQ", true, true},
        {"http://127.0.0.1:4321/trailer/dQw4w9WgXcQ#t=3", true, true},
        {"http://127.0.0.1:4321/trailer/otherVideo1", true, false},
        {"http://127.0.0.1:9999/trailer/dQw4w9WgXcQ", true, false},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", true, false}, // the page itself never leaves
        {"https://www.youtube.com/embed/dQw4w9WgXcQ?autoplay=1", false, true},
        {"https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ", false, true},
        {"https://youtube.com/embed/x", false, true},
        {"http://www.youtube.com/embed/x", false, false},             // not over https
        {"https://youtube.com.evil.example/embed/x", false, false},
        {"https://evilyoutube.com/embed/x", false, false},
        {"https://accounts.google.com/ServiceLogin", false, false},
        {"about:blank", false, true},
        {"about:blank", true, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(trailerNavigationAllowed(QUrl(QString::fromUtf8(c.url)), page, c.mainFrame), c.allowed)
            << c.url << (c.mainFrame ? " (main frame)" : " (frame)");
    // With no page to compare with, even the page's own address is refused.
    EXPECT_FALSE(trailerNavigationAllowed(page, QUrl(), true)) << "no page: the server is not running";
}
