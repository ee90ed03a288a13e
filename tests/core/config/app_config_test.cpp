/*
 * Checks how an app name and its slug are read from JSON, with "Morvet" and "morvet" standing in
 * for unusable input, and that the built-in asset gives those same values.
 */
#include "core/config/app_config.h"

#include <gtest/gtest.h>

using morvet::AppConfig;

TEST(AppConfig, NameAndSlugFromTheAsset) {
    struct Case {
        QByteArray json;
        QString name, slug;
    };
    // The slug falls back separately from the name: "___" survives as a name but leaves no letter
    // or digit for a slug. In "My TV+ Box!" the plus and space together become one underscore.
    const Case cases[] = {
        {R"({"appName":"  My TV+ Box! "})", "My TV+ Box!", "my_tv_box"},
        {R"({"appName":"___"})", "___", "morvet"},
        {R"({"appName":"?!."})", "?!.", "morvet"},
        {R"({"appName":"  "})", "Morvet", "morvet"},
        {R"({"appName":""})", "Morvet", "morvet"},
        {R"({"appName":"Çay TV 2"})", "Çay TV 2", "ay_tv_2"},
        {R"({"appName":42})", "Morvet", "morvet"},
        {R"(["appName"])", "Morvet", "morvet"},
        {R"({"appName":"Broken")", "Morvet", "morvet"},
        {"", "Morvet", "morvet"},
        {R"({"other":"x"})", "Morvet", "morvet"},
    };
    for (const Case &c : cases) {
        const AppConfig config = AppConfig::fromJson(c.json);
        EXPECT_EQ(config.appName, c.name) << c.json.constData();
        EXPECT_EQ(config.slug, c.slug) << c.json.constData();
    }
}

TEST(AppConfig, BuiltInAssetLoads) {
    AppConfig::load();
    EXPECT_EQ(AppConfig::instance().appName, "Morvet");
    EXPECT_EQ(AppConfig::instance().slug, "morvet");
}
