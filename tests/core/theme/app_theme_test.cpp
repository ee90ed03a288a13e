#include "core/platform/secret_store.h"
#include "core/state/turn_queue.h"
#include "core/theme/app_theme.h"

#include "support/async.h"

#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextLayout>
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
        if (m_mode == Mode::Hang) {
            // Ends only with this store: nothing of it is read afterwards.
            auto never = nextTimeout(&m_never);
            co_await never;
            co_return std::nullopt;
        }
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

// Names in the scripts that real playlists carry, and channel names with a
// flag: the font fallback finds a font for every letter, so no glyph is the
// empty box of a missing one, and a flag is drawn by the colour emoji font.
TEST(AppTheme, NamesInEveryScriptOfThePlaylistsAreDrawnWithoutBoxes) {
    ASSERT_TRUE(AppTheme::loadFonts()) << "fonts-inter is not installed";
    const char *names[] = {
        "ช่อง 7 HD",              // Thai
        "മഴവിൽ മനോരമ",           // Malayalam
        "स्टार प्लस",              // Devanagari
        "স্টার জলসা",             // Bengali
        "சன் டிவி",               // Tamil
        "כאן 11 HD",             // Hebrew
        "რუსთავი 2",             // Georgian
        "Արմենիա TV",            // Armenian
        "ኢቲቪ ዜና",               // Ethiopic
        "\U0001F1F9\U0001F1F7 TRT 1 HD", // a flag
    };
    for (const char *name : names) {
        SCOPED_TRACE(name);
        QTextLayout layout(QString::fromUtf8(name), QGuiApplication::font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        ASSERT_FALSE(runs.isEmpty());
        for (const QGlyphRun &run : runs) {
            for (const quint32 glyph : run.glyphIndexes())
                EXPECT_NE(glyph, 0u) << "a box in " << run.rawFont().familyName().toStdString();
        }
    }
    QTextLayout flag(QString::fromUtf8("\U0001F1F9\U0001F1F7"), QGuiApplication::font());
    flag.beginLayout();
    flag.createLine();
    flag.endLayout();
    const QList<QGlyphRun> runs = flag.glyphRuns();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().glyphIndexes().size(), 1) << "the two letters of a flag make one picture";
    EXPECT_TRUE(runs.first().rawFont().familyName().contains(QStringLiteral("Emoji")))
        << runs.first().rawFont().familyName().toStdString();
}
