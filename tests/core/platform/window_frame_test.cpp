/*
 * Pins the size and place given to the first window for several screen areas, and the numbering of
 * the plugin table.
 */
#include "core/platform/platform_plugins.h"
#include "core/platform/window_frame.h"

#include <gtest/gtest.h>

using morvet::initialWindowFrame;

TEST(WindowFrame, FitsAndCentresInTheAvailableArea) {
    struct Case {
        QRectF available, expected;
    };
    // Each side is the smaller of the area and 1920 x 1080, then centred without rounding: 2560 x
    // 1415 at y 25 gives x = (2560 - 1920) / 2 = 320 and y = 25 + (1415 - 1080) / 2 = 192.5.
    const Case cases[] = {
        {{0, 25, 1440, 875}, {0, 25, 1440, 875}},          // smaller screen: exactly that area
        {{0, 25, 2560, 1415}, {320, 192.5, 1920, 1080}},    // larger: 1920 x 1080 centred
        {{1920, 0, 3840, 2160}, {2880, 540, 1920, 1080}},   // a second screen to the right
        {{0, 0, 800, 600}, {0, 0, 800, 600}},               // never larger than the area
        {{}, {0, 0, 1920, 1080}},                           // no screen
    };
    for (const Case &c : cases)
        EXPECT_EQ(initialWindowFrame(c.available), c.expected);
}

TEST(PlatformPlugins, ElevenEntriesInOrderAndOnlyTheLibraryEntrySkipped) {
    const auto &plugins = morvet::platformPlugins();
    ASSERT_EQ(plugins.size(), 11u);
    for (size_t i = 0; i < plugins.size(); ++i)
        EXPECT_EQ(plugins[i].number, static_cast<int>(i + 1));
    for (const auto &plugin : plugins)
        EXPECT_EQ(plugin.registerPlugin == nullptr, plugin.number == 3) << plugin.kind.toStdString();
}
