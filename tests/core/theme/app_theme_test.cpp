#include "core/platform/secret_store.h"
#include "core/theme/app_theme.h"

#include "support/async.h"

#include <QFont>
#include <QGuiApplication>
#include <QTimer>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

// A key store that holds one "app.theme" value, fails, or never answers.
class ThemeSecrets final : public SecretStore {
public:
    enum class Mode { Value, Fail, Hang };
    ThemeSecrets(Mode mode, std::optional<QString> value = std::nullopt) : m_mode(mode), m_value(std::move(value)) {}

    QCoro::Task<std::optional<QString>> read(const QString &key) override {
        EXPECT_EQ(key, "app.theme");
        if (m_mode == Mode::Fail)
            throw SecretStoreError(QStringLiteral("no key store"));
        if (m_mode == Mode::Hang)
            co_await qCoro(&m_never, &QTimer::timeout);
        co_return m_value;
    }
    QCoro::Task<> write(const QString &, const QString &) override { co_return; }
    QCoro::Task<> remove(const QString &) override { co_return; }

private:
    Mode m_mode;
    std::optional<QString> m_value;
    QTimer m_never;
};

} // namespace

TEST(AppTheme, OnlyTheValueLightGivesTheLightTheme) {
    struct Case {
        std::optional<QString> value;
        bool dark;
    };
    const Case cases[] = {
        {QStringLiteral("light"), false}, {QStringLiteral("Light"), true}, {QStringLiteral("dark"), true},
        {QStringLiteral(""), true},       {QStringLiteral(" light"), true}, {std::nullopt, true},
    };
    for (const Case &c : cases) {
        ThemeSecrets secrets(ThemeSecrets::Mode::Value, c.value);
        ThemeNotifier notifier(secrets);
        EXPECT_EQ(await(notifier.future()), c.dark) << c.value.value_or("<none>").toStdString();
        EXPECT_EQ(notifier.isDarkOrDefault(), c.dark);
        EXPECT_EQ(AppTheme::isDark(), c.dark);
    }
}

TEST(AppTheme, DarkWhileTheKeyStoreIsSilentOrFailing) {
    ThemeSecrets failing(ThemeSecrets::Mode::Fail);
    ThemeNotifier failed(failing);
    failed.state();
    ASSERT_TRUE(waitUntil([&] { return failed.state().hasError(); }));
    EXPECT_TRUE(failed.isDarkOrDefault());

    AppTheme::build(false);
    ThemeSecrets silent(ThemeSecrets::Mode::Hang);
    ThemeNotifier waiting(silent);
    ThemeBridge bridge(waiting);
    EXPECT_TRUE(waiting.state().isLoading());
    EXPECT_TRUE(bridge.isDark());
    EXPECT_TRUE(AppTheme::isDark());
    EXPECT_EQ(bridge.background(), QColor(0x0B, 0x0B, 0x0F));
}

TEST(AppTheme, ColourRolesAndChipLabels) {
    const ThemeData dark = AppTheme::build(true);
    EXPECT_EQ(dark.background, QColor(0x0B, 0x0B, 0x0F));
    EXPECT_EQ(dark.card, QColor(0x15, 0x15, 0x1B));
    EXPECT_EQ(dark.fill, QColor(0x1F, 0x1F, 0x27));
    EXPECT_EQ(dark.divider, QColor(0x2A, 0x2A, 0x33));
    EXPECT_EQ(AppTheme::chipLabel(true), QColor(Qt::black));
    EXPECT_EQ(AppTheme::chipLabel(false), QColor(0xB3, 0xB3, 0xB3));

    const ThemeData light = AppTheme::build(false);
    EXPECT_FALSE(AppTheme::isDark());
    EXPECT_EQ(light.background, QColor(0xF6, 0xF7, 0xFA));
    EXPECT_EQ(light.text, QColor(0x1B, 0x1B, 0x20));
    EXPECT_EQ(AppTheme::chipLabel(true), QColor(Qt::white));
    EXPECT_EQ(AppTheme::kAccent, QColor(0x14, 0xB8, 0xA6));
    AppTheme::build(true);
}

TEST(AppTheme, InterIsTheApplicationFont) {
    ASSERT_TRUE(AppTheme::loadFonts()) << "fonts-inter is not installed";
    EXPECT_EQ(QGuiApplication::font().family(), "Inter");
}
