/*
 * Covers the subtitle style as a value and the two holders around it. The value is read from and
 * written to JSON, copied with changes and turned into a text style with outline shadows. The
 * saved holder loads the "subtitle" section through the prefs store and writes it back on each
 * setter, and the live holder follows it but also takes changes of its own that stay out of the
 * file. The holder tests prepare the file first and then call start(), which builds the chain.
 */
#include "features/player/subtitles/subtitle_settings.h"
#include "features/player/subtitles/subtitle_settings_providers.h"

#include "core/prefs/app_prefs_store.h"
#include "core/utils/app_error.h"

#include "support/async.h"
#include "support/files.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::readFile;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

QJsonObject object(const char *json) { return QJsonDocument::fromJson(json).object(); }

} // namespace

TEST(SubtitleSettings, DefaultsAreStoredWithAllSixKeys) {
    const QJsonObject json = SubtitleSettings::defaults().toJson();
    // Colours are stored as unsigned decimal ARGB numbers: 4294961979 is 0xFFFFEB3B, 4278190080 is
    // 0xFF000000, and 0 is fully transparent.
    EXPECT_EQ(json, object(R"({"fontSize": 50.0, "color": 4294961979, "outlineColor": 4278190080,
                               "outlineWidth": 0.5, "backgroundColor": 0, "fontWeight": 600})"));
    EXPECT_EQ(SubtitleSettings::fromJson(json), SubtitleSettings::defaults());
}

TEST(SubtitleSettings, ReadsEachKeyLeniently) {
    struct Row {
        const char *json;
        SubtitleSettings expected;
    };
    const SubtitleSettings d;
    // A null counts as a missing key, and a whole number that is no accepted weight, such as 650,
    // 0 or 1000, gives the default weight instead of an error. Whole numbers are fine for the
    // fractional fields. 1711276032 is 0x66000000.
    const Row rows[] = {
        {R"({})", d},
        {R"({"fontSize": null, "color": null, "fontWeight": null})", d},
        {R"({"fontWeight": 650})", d},
        {R"({"fontWeight": 0})", d},
        {R"({"fontWeight": 1000})", d},
        {R"({"fontWeight": 700})", d.copyWith({.fontWeight = 700})},
        {R"({"fontWeight": 100})", d.copyWith({.fontWeight = 100})},
        {R"({"fontSize": 40})", d.copyWith({.fontSize = 40.0})},
        {R"({"fontSize": 200})", d.copyWith({.fontSize = 200.0})}, // never clamped
        {R"({"color": 4294967295})", d.copyWith({.color = 0xFFFFFFFF})},
        {R"({"outlineWidth": 2, "backgroundColor": 1711276032})",
         d.copyWith({.outlineWidth = 2.0, .backgroundColor = 0x66000000})},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(SubtitleSettings::fromJson(object(row.json)), row.expected);
    }
}

TEST(SubtitleSettings, AKeyOfAnotherTypeFailsTheWholeReading) {
    // One bad key is enough to throw, for each of the six. 1.5 and 600.5 are numbers but not
    // whole, so they fail here, whereas a whole weight like 650 merely falls back to the default.
    for (const char *json : {R"({"fontSize": "big"})", R"({"color": "yellow"})", R"({"color": 1.5})",
                             R"({"fontWeight": 600.5})", R"({"outlineColor": [0]})", R"({"outlineWidth": true})",
                             R"({"backgroundColor": {}})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(SubtitleSettings::fromJson(object(json)), AppError);
    }
}

TEST(SubtitleSettings, RoundTripsAnyStyle) {
    const SubtitleSettings style = SubtitleSettings().copyWith(
        {.fontSize = 27.5, .color = 0xFF00E5FF, .outlineColor = 0x00000000, .outlineWidth = 6.0,
         .backgroundColor = 0xAA000000, .fontWeight = 800});
    // Goes through real JSON text, so colours above the signed 32-bit range, such as 0xFF00E5FF,
    // must survive printing and parsing.
    const QByteArray text = QJsonDocument(style.toJson()).toJson();
    EXPECT_EQ(SubtitleSettings::fromJson(QJsonDocument::fromJson(text).object()), style);
}

TEST(SubtitleSettings, CopyWithReplacesOnlyTheGivenFields) {
    const SubtitleSettings changed = SubtitleSettings().copyWith({.color = 0xFFFF4081});
    EXPECT_EQ(changed.color, 0xFFFF4081u);
    EXPECT_EQ(changed.copyWith({}), changed);
    // Putting the default yellow back gives the defaults again, which shows that the first copy
    // changed nothing but the colour.
    EXPECT_EQ(changed.copyWith({.color = 0xFFFFEB3B}), SubtitleSettings::defaults());
}

TEST(SubtitleSettings, TextStyleHasFourOutlineShadowsOnlyWithAnOutline) {
    const SubtitleTextStyle plain = SubtitleSettings().copyWith({.outlineWidth = 0.0}).toTextStyle();
    EXPECT_TRUE(plain.shadows.isEmpty());
    // NaN compares false with every number, so a check written as "width <= 0" would let it
    // through and draw shadows.
    const SubtitleTextStyle nan =
        SubtitleSettings().copyWith({.outlineWidth = std::numeric_limits<double>::quiet_NaN()}).toTextStyle();
    EXPECT_TRUE(nan.shadows.isEmpty());

    const SubtitleTextStyle outlined =
        SubtitleSettings().copyWith({.outlineColor = 0xFF222222, .outlineWidth = 2.0}).toTextStyle();
    // Stops the test here on a wrong count, because the loop below indexes four entries.
    ASSERT_EQ(outlined.shadows.size(), 4);
    // One shadow for each diagonal corner; the order matters because they are compared by index.
    const QList<QPointF> offsets{QPointF(-1, -1), QPointF(1, -1), QPointF(-1, 1), QPointF(1, 1)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(outlined.shadows[i].offset, offsets[i]);
        EXPECT_DOUBLE_EQ(outlined.shadows[i].blurRadius, 3.0);
        EXPECT_EQ(outlined.shadows[i].color, 0xFF222222u);
    }
    EXPECT_EQ(outlined.color, 0xFFFFEB3Bu);
    EXPECT_EQ(outlined.backgroundColor, 0u);
    EXPECT_DOUBLE_EQ(outlined.fontSize, 50.0);
    EXPECT_EQ(outlined.fontWeight, 600);
    EXPECT_DOUBLE_EQ(outlined.letterSpacing, 0.2);
    EXPECT_DOUBLE_EQ(outlined.lineHeight, 1.3);
}

namespace {

class SubtitleHoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("settings.json"));
    }
    // Call it before start(), so that the store finds the prepared file.
    void writeSettings(const QByteArray &bytes) {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Each holder keeps to the one built before it, so the order is store, saved, live. The
    // members are declared in the same order and are therefore destroyed in reverse.
    void start() {
        m_store = std::make_unique<AppPrefsStore>(m_path);
        m_saved = std::make_unique<PersistedSubtitleSettingsNotifier>(*m_store);
        m_live = std::make_unique<SubtitleSettingsNotifier>(*m_saved);
    }
    // Reads the file afresh, so it shows what was really written; a missing file or section gives
    // an empty object.
    QJsonObject section() const {
        return QJsonDocument::fromJson(readFile(m_path)).object().value(QStringLiteral("subtitle")).toObject();
    }

    // Declared first, so the directory is removed only after the holders that use the file in it
    // are gone.
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<AppPrefsStore> m_store;
    std::unique_ptr<PersistedSubtitleSettingsNotifier> m_saved;
    std::unique_ptr<SubtitleSettingsNotifier> m_live;
};

} // namespace

TEST_F(SubtitleHoldersTest, NoFileGivesTheDefaultsAndWritesNothing) {
    start();
    EXPECT_EQ(m_live->value(), SubtitleSettings::defaults()) << "the default while loading";
    EXPECT_EQ(await(m_saved->future()), SubtitleSettings::defaults());
    // Gives a queued write the chance to happen; without this the missing file would prove little.
    test::drainEvents();
    EXPECT_FALSE(QFile::exists(m_path));
}

TEST_F(SubtitleHoldersTest, ASavedSectionReachesTheLiveStyleAndMissingKeysKeepDefaults) {
    writeSettings(R"({"subtitle": {"color": 4294967295}, "tracks": {}})");
    start();
    EXPECT_EQ(await(m_saved->future()), SubtitleSettings().copyWith({.color = 0xFFFFFFFF}));
    EXPECT_EQ(m_live->value().color, 0xFFFFFFFFu);
    EXPECT_EQ(m_live->value().fontSize, 50.0);
}

TEST_F(SubtitleHoldersTest, ASetterWritesTheWholeSectionAndTheLiveStyleFollows) {
    start();
    await(m_saved->future());
    await(m_saved->setColor(0xFF7CFF6B));
    QJsonObject expected = SubtitleSettings::defaults().toJson();
    // QJsonValue has no constructor for unsigned int, so the colour is widened to 64 bits, which
    // also keeps it positive.
    expected.insert(QStringLiteral("color"), static_cast<qint64>(0xFF7CFF6B));
    EXPECT_EQ(section(), expected);
    EXPECT_EQ(m_live->value().color, 0xFF7CFF6Bu);
    // Two setters in a row: the second starts from the first.
    QCoro::Task<> first = m_saved->setFontSize(30);
    // Called before the first task is awaited. Had it started from the style before the first
    // setter, the section would end with size 50 instead of 30.
    QCoro::Task<> second = m_saved->setFontWeight(800);
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(SubtitleSettings::fromJson(section()),
              SubtitleSettings().copyWith({.fontSize = 30.0, .color = 0xFF7CFF6B, .fontWeight = 800}));
}

TEST_F(SubtitleHoldersTest, LiveChangesLastForTheItemAndAreNeverWritten) {
    writeSettings(R"({"subtitle": {"fontSize": 40}})");
    start();
    await(m_saved->future());
    const QByteArray before = readFile(m_path);
    m_live->setFontSize(80);
    m_live->setBackgroundColor(0xFF000000);
    EXPECT_EQ(m_live->value().fontSize, 80.0);
    // Both live changes go: the size returns to the saved 40 and the background to its default.
    m_live->resetToPersisted(); // the next episode opens
    EXPECT_EQ(m_live->value(), SubtitleSettings().copyWith({.fontSize = 40.0}));
    test::drainEvents();
    EXPECT_EQ(readFile(m_path), before);
}

TEST_F(SubtitleHoldersTest, ABrokenSectionFailsTheSavedStyleUntilTheFirstChangeRepairsIt) {
    // The colour here is valid, but it is lost with the broken size, since the section is read as
    // a whole or not at all.
    writeSettings(R"({"subtitle": {"fontSize": "huge", "color": 4294967295}})");
    start();
    EXPECT_THROW(await(m_saved->future()), AppError);
    EXPECT_TRUE(m_saved->state().hasError());
    EXPECT_EQ(m_live->value(), SubtitleSettings::defaults());
    m_live->setFontSize(70);
    m_live->resetToPersisted(); // nothing saved to go back to
    EXPECT_EQ(m_live->value().fontSize, 70.0);

    await(m_saved->setOutlineWidth(1.5));
    EXPECT_EQ(SubtitleSettings::fromJson(section()), SubtitleSettings().copyWith({.outlineWidth = 1.5}))
        << "starts from the defaults and rewrites the section whole";
    // The write also replaces the live style, so the size of 70 set only there is back at 50.
    EXPECT_EQ(m_live->value(), SubtitleSettings().copyWith({.outlineWidth = 1.5}));
}
