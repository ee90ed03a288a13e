// The player's settings panel without pixels: the rows of its lists, what a
// click on a row does to the player and to the saved settings.
#include "features/player/panels/player_settings_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/prefs/app_prefs_store.h"
#include "core/prefs/user_preferences.h"
#include "features/player/engine/fake_player.h"
#include "features/player/engine/quality_cap.h"
#include "features/player/picture/video_zoom_mode.h"
#include "features/player/subtitles/subtitle_settings_providers.h"
#include "features/player/subtitles/track_language.h"
#include "features/player/subtitles/track_prefs.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"
#include "support/model_tester.h"

#include <QLocale>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

PlayerTrack track(const QString &id, std::optional<QString> title, std::optional<QString> language) {
    return {id, std::move(title), std::move(language)};
}

class PlayerSettingsTest : public test::AppScopeTest {
protected:
    PlayerSettingsModel &open() {
        // The saved settings are read before the panel opens, so no read is
        // left running when the test ends.
        await(qualityProvider().future());
        await(trackPrefsProvider().future());
        m_model = std::make_unique<PlayerSettingsModel>(m_player, qualityProvider(), videoZoomProvider(),
                                                        subtitleSettingsProvider(), trackPrefsProvider());
        return *m_model;
    }
    void TearDown() override {
        m_model.reset();
        // The settings file is written in call order: a last write of a
        // section nobody reads waits for the panel's writes to land.
        await(appPrefsStore().writeSection(QStringLiteral("test"), {}));
        test::drainEvents();
        AppScopeTest::TearDown();
    }

    FakePlayer m_player;
    std::unique_ptr<PlayerSettingsModel> m_model;
};

} // namespace

// A titled track keeps its title and language code; an untitled one is named
// by what libmpv tells of it; one that tells nothing by its number.
TEST_F(PlayerSettingsTest, TrackLabels) {
    await(localeProvider().future());
    const auto described = [](const char *id, const char *language, const char *codec, int channels) {
        PlayerTrack t = track(QString::fromLatin1(id), std::nullopt,
                              language ? std::optional<QString>(QString::fromLatin1(language)) : std::nullopt);
        if (codec)
            t.codec = QString::fromLatin1(codec);
        t.channels = channels;
        return t;
    };
    const struct {
        PlayerTrack track;
        QString text;
        QString key;
    } cases[] = {
        {PlayerTrack::autoTrack(), {}, "player.auto"},
        {PlayerTrack::noTrack(), {}, "player.off"},
        {track("3", QStringLiteral("Director's commentary"), QStringLiteral("eng")), "Director's commentary (eng)", {}},
        {track("6", QStringLiteral("Commentary"), std::nullopt), "Commentary", {}},
        {described("1", "eng", "aac", 2), QString::fromUtf8("English · AAC · Stereo"), {}},
        {described("2", nullptr, "ac3", 6), QString::fromUtf8("AC3 · 5.1"), {}},
        {described("4", "tur", nullptr, 1), QString::fromUtf8("Turkish · Mono"), {}},
        {described("7", "qqq", "opus", 3), QString::fromUtf8("qqq · OPUS · 3 channels"), {}},
        {described("8", nullptr, "subrip", 0), "SUBRIP", {}},
        {track("5", QString(), QString()), "Track 5", {}},
    };
    for (const auto &c : cases) {
        const TrackLabel label = trackLabel(c.track);
        EXPECT_EQ(label.text, c.text) << c.track.id.toStdString();
        EXPECT_EQ(label.key, c.key) << c.track.id.toStdString();
    }
}

// An untitled track's language is named in the interface's language, also
// in the open panel when the language changes: the tables name the languages
// streams carry, whatever form of code libmpv reports; any other language
// goes by its own name, a code of no language stays a code, and an
// undetermined one is left out.
TEST_F(PlayerSettingsTest, TrackLanguagesReadInTheInterfaceLanguage) {
    await(localeProvider().future());
    await(localeProvider().setLocale(QStringLiteral("en")));
    PlayerSettingsModel &model = open();
    const struct {
        const char *language;
        const char *english;
        const char *turkish;
    } cases[] = {
        {"tur", "Turkish · AAC · Stereo", "Türkçe · AAC · Stereo"},
        {"ger", "German · AAC · Stereo", "Almanca · AAC · Stereo"}, // the bibliographic code
        {"deu", "German · AAC · Stereo", "Almanca · AAC · Stereo"},
        {"fr", "French · AAC · Stereo", "Fransızca · AAC · Stereo"},
        {"pt-BR", "Portuguese · AAC · Stereo", "Portekizce · AAC · Stereo"},
        {"chi", "Chinese · AAC · Stereo", "Çince · AAC · Stereo"},
        {"nor", "Norwegian · AAC · Stereo", "Norveççe · AAC · Stereo"},
        {"kur", "Kurdish · AAC · Stereo", "Kürtçe · AAC · Stereo"},
        {"swa", "Kiswahili · AAC · Stereo", "Kiswahili · AAC · Stereo"}, // its own name
        {"qqq", "qqq · AAC · Stereo", "qqq · AAC · Stereo"},
        {"und", "AAC · Stereo", "AAC · Stereo"},
    };
    PlayerTracks tracks;
    int id = 1;
    for (const auto &c : cases) {
        PlayerTrack t = track(QString::number(id++), std::nullopt, QString::fromLatin1(c.language));
        t.codec = QStringLiteral("aac");
        t.channels = 2;
        tracks.audio.append(t);
    }
    m_player.setTracks(tracks);
    const auto labels = [&] {
        QStringList out;
        for (int row = 2; row < model.audioTracks()->count(); ++row) // after "auto" and "no"
            out.append(model.audioTracks()->at(row).label);
        return out;
    };
    QStringList english, turkish;
    for (const auto &c : cases) {
        english.append(QString::fromUtf8(c.english));
        turkish.append(QString::fromUtf8(c.turkish));
    }
    EXPECT_EQ(labels(), english);

    await(localeProvider().setLocale(QStringLiteral("tr")));
    EXPECT_TRUE(waitUntil([&] { return labels() == turkish; })) << labels().join(" | ").toStdString();
}

// Each code of the tables' languages finds its own entry, in its two- and
// three-letter forms, and no two languages read alike in any language.
TEST_F(PlayerSettingsTest, EveryNamedLanguageHasItsOwnName) {
    for (const char *code : {"en", "tr", "de", "fr", "es", "it", "pt", "nl", "ar"}) {
        await(localeProvider().setLocale(QString::fromLatin1(code)));
        QSet<QString> names;
        for (const char *language : {"ar", "az", "be", "bg", "bn", "bs", "ca", "cs", "da", "de", "el", "en",
                                     "es", "et", "eu", "fa", "fi", "fil", "fr", "gl", "he", "hi", "hr", "hu",
                                     "hy", "id", "is", "it", "ja", "ka", "kk", "ko", "ku", "lt", "lv", "mk",
                                     "ml", "ms", "nl", "no", "pa", "pl", "pt", "ro", "ru", "sk", "sl", "sq",
                                     "sr", "sv", "ta", "te", "th", "tr", "uk", "ur", "uz", "vi", "yue", "zh"}) {
            const QString name = trackLanguageName(QString::fromLatin1(language));
            EXPECT_EQ(name, currentTranslations().t(QStringLiteral("language.") + QString::fromLatin1(language)))
                << code << " " << language;
            const QLocale locale(QLocale::codeToLanguage(QString::fromLatin1(language)));
            EXPECT_EQ(trackLanguageName(QLocale::languageToCode(locale.language(), QLocale::ISO639Part3)), name)
                << code << " " << language;
            EXPECT_FALSE(names.contains(name)) << code << ": " << name.toStdString() << " twice";
            names.insert(name);
        }
    }
}

TEST(SpeedLabel, OneDecimalForWholeNumbersElseTwo) {
    QStringList labels;
    for (const double rate : PlayerSettingsModel::speedChoices())
        labels.append(PlayerSettingsModel::speedLabel(rate));
    EXPECT_EQ(labels, QStringList({"0.50x", "0.75x", "1.0x", "1.25x", "1.50x", "2.0x"}));
}

TEST_F(PlayerSettingsTest, TrackRowsFollowThePlayerAndAClickSelectsAndSaves) {
    PlayerSettingsModel &model = open();
    test::ModelTester tester(model.audioTracks());
    // No real track yet: "Auto" and "Off" are there, and the list says so.
    ASSERT_EQ(model.audioTracks()->count(), 2);
    EXPECT_EQ(model.audioTracks()->at(0).labelKey, "player.auto");
    EXPECT_EQ(model.audioTracks()->at(1).labelKey, "player.off");
    EXPECT_FALSE(model.hasAudio());
    EXPECT_FALSE(model.hasSubtitles());
    QSignalSpy tracksChanged(&model, &PlayerSettingsModel::tracksChanged);

    PlayerTracks tracks;
    tracks.audio.append(track("1", QStringLiteral("Stereo"), QStringLiteral("eng")));
    tracks.subtitle.append(track("1", std::nullopt, QStringLiteral("tur")));
    m_player.setTracks(tracks);
    ASSERT_EQ(model.audioTracks()->count(), 3); // "auto", "no" and the stream's one
    EXPECT_TRUE(model.hasAudio());
    EXPECT_EQ(tracksChanged.size(), 1);
    EXPECT_EQ(model.audioTracks()->at(0).labelKey, "player.auto");
    EXPECT_EQ(model.audioTracks()->at(2).label, "Stereo (eng)");
    EXPECT_EQ(model.audioTracks()->selectedRow(), 0); // the player's automatic choice

    model.selectAudio(2);
    EXPECT_TRUE(waitUntil([&] { return model.audioTracks()->selectedRow() == 2; }));
    EXPECT_EQ(m_player.callNames().last(), "setAudioTrack");
    EXPECT_TRUE(waitUntil([&] {
        const TrackPrefs *saved = trackPrefsProvider().state().valueOrNull();
        return saved && saved->audioLang == QStringLiteral("eng") && saved->audioTitle == QStringLiteral("Stereo");
    }));

    model.selectSubtitle(1); // off
    EXPECT_TRUE(waitUntil([&] { return model.subtitleTracks()->selectedRow() == 1; }));
    EXPECT_TRUE(waitUntil([&] {
        const TrackPrefs *saved = trackPrefsProvider().state().valueOrNull();
        return saved && saved->subtitleId == QStringLiteral("no");
    }));
}

TEST_F(PlayerSettingsTest, SpeedQualityAndZoom) {
    PlayerSettingsModel &model = open();
    EXPECT_EQ(model.speeds()->selectedRow(), 2); // 1.0x

    model.selectSpeed(4);
    test::drainEvents();
    EXPECT_DOUBLE_EQ(m_player.state().rate, 1.5);
    EXPECT_EQ(model.speeds()->selectedRow(), 4);
    EXPECT_EQ(model.speeds()->at(4).label, "1.50x");

    model.selectQuality(static_cast<int>(QualityCap::High));
    EXPECT_EQ(model.qualities()->selectedRow(), static_cast<int>(QualityCap::High));
    EXPECT_TRUE(waitUntil([&] {
        return await(userPreferences().getString(QStringLiteral("playback_quality"))) == QStringLiteral("high");
    }));

    model.selectZoom(static_cast<int>(VideoZoomMode::Cinema21x9));
    EXPECT_EQ(videoZoomProvider().value(), VideoZoomMode::Cinema21x9);
    videoZoomProvider().cycle(); // the zoom key shows in the open list at once
    EXPECT_EQ(model.zoomModes()->selectedRow(), static_cast<int>(VideoZoomMode::Classic4x3));

    model.setSection(PlayerSettingsModel::Speed);
    EXPECT_EQ(model.section(), PlayerSettingsModel::Speed);
}

// The stored choice is the row picked, as it is: an untitled Turkish track
// picked after the titled "English Stereo" keeps no English title.
TEST_F(PlayerSettingsTest, AnUntitledRowPickedAfterATitledOneIsSavedWithoutTitle) {
    PlayerSettingsModel &model = open();
    PlayerTracks tracks;
    tracks.audio.append(track("1", QStringLiteral("English Stereo"), QStringLiteral("eng")));
    tracks.audio.append(track("2", std::nullopt, QStringLiteral("tur")));
    m_player.setTracks(tracks);
    ASSERT_EQ(model.audioTracks()->count(), 4);

    model.selectAudio(2);
    ASSERT_TRUE(waitUntil([&] {
        const TrackPrefs *saved = trackPrefsProvider().state().valueOrNull();
        return saved && saved->audioTitle == QStringLiteral("English Stereo");
    }));
    model.selectAudio(3);
    EXPECT_TRUE(waitUntil([&] {
        const TrackPrefs *saved = trackPrefsProvider().state().valueOrNull();
        return saved && saved->audioLang == QStringLiteral("tur");
    }));
    EXPECT_EQ(trackPrefsProvider().state().valueOrNull()->toJson(),
              QJsonObject({{QStringLiteral("audioLang"), QStringLiteral("tur")}}));
}
