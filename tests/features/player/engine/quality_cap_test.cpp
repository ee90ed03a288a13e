/*
 * Checks the list of quality caps and the notifier that keeps the user's choice. The cap tests go
 * from each cap to its name, label, bit rate and libmpv text, then from the name back to the cap.
 * The notifier test runs against a real settings file, so a choice is followed from disk into the
 * state and out to disk again.
 */
#include "features/player/engine/quality_cap.h"

#include "core/l10n/translations.h"
#include "core/platform/secret_store.h"
#include "core/prefs/user_preferences.h"

#include "support/async.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;

// The settings panel's labels read in Turkish as they always did.
TEST(QualityCap, ValuesInOrderWithTheirLibmpvText) {
    const Translations turkish(QStringLiteral("tr"), Translations::readFlatTable(QStringLiteral("tr"), QString()));
    struct Row {
        QualityCap cap;
        const char *name;
        const char *label;
        std::optional<qint64> bitRate;
        // Auto has no value at all, while Max has one, so an empty optional and "max" must stay
        // distinct.
        std::optional<QString> mpvValue;
    };
    const Row rows[] = {
        {QualityCap::Auto, "auto", "Otomatik", std::nullopt, std::nullopt},
        {QualityCap::Low, "low", "Düşük (≤1 Mbps)", 1000000, QStringLiteral("1000000")},
        {QualityCap::Medium, "medium", "Orta (≤3 Mbps)", 3000000, QStringLiteral("3000000")},
        {QualityCap::High, "high", "Yüksek (≤6 Mbps)", 6000000, QStringLiteral("6000000")},
        {QualityCap::Max, "max", "Maksimum", -1, QStringLiteral("max")},
    };
    // Asserted, not expected: the loop indexes up to 4 and would read past a shorter list.
    ASSERT_EQ(qualityCaps().size(), 5);
    for (int i = 0; i < 5; ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(qualityCaps()[i].value, row.cap);
        EXPECT_EQ(qualityCapInfo(row.cap).name, QString::fromUtf8(row.name));
        EXPECT_EQ(turkish.t(QString::fromLatin1(qualityCapInfo(row.cap).labelKey)), QString::fromUtf8(row.label));
        EXPECT_EQ(qualityCapInfo(row.cap).bitRate, row.bitRate);
        EXPECT_EQ(qualityCapMpvValue(row.cap), row.mpvValue);
        EXPECT_EQ(qualityCapFromName(QString::fromUtf8(row.name)), row.cap);
    }
    EXPECT_EQ(turkish.t(QString::fromLatin1(qualityCapInfo(QualityCap::Low).descriptionKey)), "Mobil veri için");
}

TEST(QualityCap, UnknownOrMissingNamesGiveAuto) {
    // Matching is exact: "HIGH" does not find "high".
    for (const std::optional<QString> &name : {std::optional<QString>(), std::optional<QString>(QStringLiteral("")),
                                               std::optional<QString>(QStringLiteral("HIGH")),
                                               std::optional<QString>(QStringLiteral("ultra"))}) {
        EXPECT_EQ(qualityCapFromName(name), QualityCap::Auto);
    }
}

TEST(QualityNotifier, ReadsTheSavedChoiceAndSavesTheNewOneByName) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        // The scope closes the file, so its text is on disk before the preferences use the path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"playback_quality": "ultra"})");
    }
    MemorySecretStore secrets;
    UserPreferences prefs(path, secrets);
    QualityNotifier quality(prefs);
    EXPECT_EQ(await(quality.future()), QualityCap::Auto);

    // Not awaited yet: a QCoro task starts running when called, so the state can be checked while
    // the save may still be pending.
    QCoro::Task<> saving = quality.set(QualityCap::High);
    EXPECT_EQ(*quality.state().valueOrNull(), QualityCap::High) << "the state changes before the save";
    await(std::move(saving));
    EXPECT_EQ(await(prefs.getString(UserPreferences::kPlaybackQuality)), QStringLiteral("high"));

    // New objects on the same path, so the answer cannot come from what the first pair holds in
    // memory.
    UserPreferences reread(path, secrets);
    QualityNotifier again(reread);
    EXPECT_EQ(await(again.future()), QualityCap::High);
}
