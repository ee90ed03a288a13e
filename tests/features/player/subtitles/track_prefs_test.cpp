/*
 * Checks how a remembered audio and subtitle choice is stored as JSON, rewritten when a track is
 * picked, and matched against the track lists of the next item. The fixture writes a "tracks"
 * section to a temporary settings file, the notifier loads it, the applier gets lists by hand, and
 * the results are read back from the file, the fake player's recorded calls and the captured log.
 * The file has to be written before prefs() first builds the notifier, or before the next call
 * after m_prefs is reset, because a notifier already built is reused.
 */
#include "features/player/subtitles/track_prefs.h"
#include "features/player/subtitles/track_prefs_applier.h"

#include "core/prefs/app_prefs_store.h"
#include "core/utils/app_error.h"
#include "features/player/engine/fake_player.h"

#include "support/async.h"
#include "support/log_capture.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::LogCapture;
using morvet::test::waitUntil;

namespace {

// Malformed JSON comes back as an empty object, not as an error, so a typo in a literal shows up
// as a comparison with {}.
QJsonObject object(const char *json) { return QJsonDocument::fromJson(json).object(); }

// A null lang or title leaves that field at its default, which is how the tests make untitled
// tracks and tracks with no language.
PlayerTrack track(const char *id, const char *lang = nullptr, const char *title = nullptr) {
    PlayerTrack t{QString::fromUtf8(id), {}, {}};
    if (title)
        t.title = QString::fromUtf8(title);
    if (lang)
        t.language = QString::fromUtf8(lang);
    return t;
}

// Lists as the player reports them: the two pseudo-tracks first.
PlayerTracks lists(QList<PlayerTrack> audio, QList<PlayerTrack> subtitles = {}) {
    // A default PlayerTracks already holds the two pseudo-tracks in each list. Appending keeps
    // them in front, so the first real track sits at index 2.
    PlayerTracks tracks;
    tracks.audio.append(audio);
    tracks.subtitle.append(subtitles);
    return tracks;
}

class TrackPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("settings.json"));
    }
    // Replaces the whole file, not just the section. The file is closed on return, so a store
    // built afterwards reads the complete text.
    void saveSection(const QByteArray &tracksJson) {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"tracks\": " + tracksJson + "}");
    }
    // Built on first use so that a test can write the file beforehand. After m_prefs.reset() the
    // next call makes a new store and a new notifier, which read the file as it is then.
    TrackPrefsNotifier &prefs() {
        if (!m_prefs) {
            m_store = std::make_unique<AppPrefsStore>(m_path);
            m_prefs = std::make_unique<TrackPrefsNotifier>(*m_store);
        }
        return *m_prefs;
    }
    // Reads the file itself and not the notifier's state, so it proves what was really saved. A
    // missing file and a missing section both give an empty object.
    QJsonObject section() const {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("tracks")).toObject();
    }
    // Hands lists to the applier and waits until it has picked (or declined).
    void apply(TrackPrefsApplier &applier, const PlayerTracks &tracks, LogCapture &logs) {
        // The capture may hold pick lines from earlier applications, so the wait is for one more
        // than there are now. A declined pick is logged too, as "audio pick=null", and ends the
        // wait as well. The drain afterwards gives the subtitle selection time to finish.
        const int picks = logs.lines().filter(QStringLiteral("audio pick=")).size();
        applier.handleTracks(tracks);
        waitUntil([&] { return logs.lines().filter(QStringLiteral("audio pick=")).size() > picks; }, 1000);
        test::drainEvents();
    }

    QTemporaryDir m_dir;
    QString m_path;
    // The notifier is built on a reference to the store, so it is declared after it and destroyed
    // before it.
    std::unique_ptr<AppPrefsStore> m_store;
    std::unique_ptr<TrackPrefsNotifier> m_prefs;
};

// Gives the first argument of each call with this name, in call order. Repeats are kept, so a
// second application shows up as a second entry.
QStringList selected(const FakePlayer &player, const QString &call) {
    QStringList ids;
    for (const FakePlayer::Call &c : player.calls())
        if (c.name == call)
            ids.append(c.args.value(0));
    return ids;
}

} // namespace

// Fields that are not set are left out of the JSON altogether, and reading the result back gives
// an equal value.
TEST(TrackPrefs, JsonHoldsOnlyThePresentFields) {
    EXPECT_EQ(TrackPrefs{}.toJson(), QJsonObject());
    TrackPrefs prefs;
    prefs.audioLang = QStringLiteral("tur");
    prefs.subtitleId = QStringLiteral("no");
    prefs.subtitleIndex = 3;
    EXPECT_EQ(prefs.toJson(), object(R"({"audioLang": "tur", "subtitleId": "no", "subtitleIndex": 3})"));
    EXPECT_EQ(TrackPrefs::fromJson(prefs.toJson()), prefs);

    // Fractions are cut towards zero: 2.7 reads as 2 and -1.5 as -1, not -2. A null counts as
    // absent.
    const TrackPrefs read = TrackPrefs::fromJson(object(R"({"audioIndex": 2.7, "subtitleIndex": -1.5,
                                                           "audioTitle": null})"));
    EXPECT_EQ(read.audioIndex, 2);
    EXPECT_EQ(read.subtitleIndex, -1);
    EXPECT_FALSE(read.audioTitle.has_value());

    // A wrong type is an error, not an absent field. Even "2" as a string is not converted to an
    // index.
    for (const char *json : {R"({"audioLang": 5})", R"({"audioIndex": "2"})", R"({"subtitleId": true})",
                             R"({"subtitleTitle": ["x"]})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(TrackPrefs::fromJson(object(json)), AppError);
    }
}

TEST_F(TrackPrefsTest, SavingAudioKeepsExactlyLanguageAndTitle) {
    // The comparison is with the whole section, so it would also catch the track's id "2" or an
    // index being saved.
    await(prefs().setAudio(track("2", "tur", "Türkçe")));
    EXPECT_EQ(section(), object(R"({"audioLang": "tur", "audioTitle": "Türkçe"})"));
    // "auto" and "no" have neither: the saved audio choice stays.
    await(prefs().setAudio(PlayerTrack::autoTrack()));
    await(prefs().setAudio(PlayerTrack::noTrack()));
    EXPECT_EQ(section(), object(R"({"audioLang": "tur", "audioTitle": "Türkçe"})"));
}

// Picking the untitled Turkish track after the titled "English Stereo" once
// stored lang=tur with the English title, which elsewhere picks an English
// track: the saved choice is exactly the track picked.
TEST_F(TrackPrefsTest, AnUntitledOrUnnamedPickKeepsNothingOfTheTrackBefore) {
    await(prefs().setAudio(track("1", "eng", "English Stereo")));
    await(prefs().setAudio(track("2", "tur")));
    await(prefs().setSubtitle(track("5", "eng", "English SDH")));
    await(prefs().setSubtitle(track("6", "tur")));
    EXPECT_EQ(section(), object(R"({"audioLang": "tur", "subtitleLang": "tur"})"));

    // The next item starts on the Turkish tracks, not on the English ones
    // that carry the old titles.
    LogCapture logs;
    FakePlayer player;
    TrackPrefsApplier applier(player, prefs());
    apply(applier,
          lists({track("1", "eng", "English Stereo"), track("2", "tur")},
                {track("5", "eng", "English SDH"), track("6", "tur")}),
          logs);
    EXPECT_EQ(selected(player, QStringLiteral("setAudioTrack")), QStringList{"2"});
    EXPECT_EQ(selected(player, QStringLiteral("setSubtitleTrack")), QStringList{"6"});

    // A track with a title and no language keeps no language either.
    await(prefs().setAudio(track("3", nullptr, "Commentary")));
    // Only the audio fields are replaced: the Turkish audio language goes, while the subtitle
    // language saved earlier stays.
    EXPECT_EQ(section(), object(R"({"audioTitle": "Commentary", "subtitleLang": "tur"})"));
}

// Unlike audio, subtitles do remember the "no" track. It is stored as an id beside the language,
// which stays until a real track replaces it and clears the id.
TEST_F(TrackPrefsTest, SubtitleOffIsForgottenWhenARealTrackIsChosen) {
    saveSection(R"({"audioIndex": 2.7, "subtitleLang": "eng"})");
    await(prefs().future());
    await(prefs().setSubtitle(PlayerTrack::noTrack()));
    // The save writes the whole record as it was read, so the untouched audioIndex goes from 2.7
    // to 2.
    EXPECT_EQ(section(), object(R"({"audioIndex": 2, "subtitleLang": "eng", "subtitleId": "no"})"));
    await(prefs().setSubtitle(track("4", "tur", "Türkçe")));
    EXPECT_EQ(section(), object(R"({"audioIndex": 2, "subtitleLang": "tur", "subtitleTitle": "Türkçe"})"));
}

// The bad audioLang makes the whole section unreadable. The save then starts from an empty record,
// so the well-formed subtitleId is dropped along with it.
TEST_F(TrackPrefsTest, ABrokenSectionIsRepairedByTheFirstSave) {
    saveSection(R"({"audioLang": 5, "subtitleId": "no"})");
    EXPECT_THROW(await(prefs().future()), AppError);
    await(prefs().setAudio(track("1", "eng", "English")));
    EXPECT_EQ(section(), object(R"({"audioLang": "eng", "audioTitle": "English"})"));
}

// A saved language is tried first. It matches when one code starts with the other, ignoring case
// and outer spaces, and the first such track wins: "tu" takes track 4 and not 5. The title is used
// when no language matches. An index counts the pseudo-tracks, so with two real tracks 2 is the
// first of them and 9 is past the end. A saved subtitle id counts only as "no" or "auto", and then
// goes before the language.
TEST_F(TrackPrefsTest, PicksTheSameKindOfTrack) {
    struct Row {
        const char *name;
        // The text of the "tracks" section, written to the file as it stands.
        QByteArray saved;
        PlayerTracks tracks;
        // An empty list means the player must not be called at all, which leaves its own choice in
        // place.
        QStringList audio;    // the selected audio track, if any
        QStringList subtitle; // the selected subtitle track, if any
    };
    const QList<PlayerTrack> engTur{track("1", "eng", "English"), track("2", "tur", "Türkçe")};
    const Row rows[] = {
        {"nothing saved selects nothing", "{}", lists(engTur), {}, {}},
        {"en matches eng", R"({"audioLang": "en"})", lists({track("1", "eng"), track("2", "fre")}), {"1"}, {}},
        {"eng matches en", R"({"audioLang": "eng"})", lists({track("1", "fre"), track("2", "en")}), {"2"}, {}},
        {"tur matches tur", R"({"audioLang": "tur"})", lists(engTur), {"2"}, {}},
        // One must start with the other: "tr" is no prefix of "tur".
        {"tr does not match tur", R"({"audioLang": "tr"})", lists(engTur), {}, {}},
        {"case and spaces do not count", R"({"audioLang": " EN "})", lists(engTur), {"1"}, {}},
        {"de does not match ger", R"({"audioLang": "de"})", lists({track("1", "ger"), track("2", "eng")}), {}, {}},
        {"an empty language matches nothing", R"({"audioLang": ""})", lists(engTur), {}, {}},
        {"title when no language matches", R"({"audioLang": "fr", "audioTitle": "  TÜRKÇE "})", lists(engTur),
         {"2"}, {}},
        {"index 2 is the first real track", R"({"audioIndex": 2})", lists(engTur), {"1"}, {}},
        {"index past the list selects nothing", R"({"audioIndex": 9})", lists(engTur), {}, {}},
        {"language before index", R"({"audioLang": "tur", "audioIndex": 2})", lists(engTur), {"2"}, {}},
        {"subtitles off stays off", R"({"subtitleId": "no", "subtitleLang": "tur"})",
         lists(engTur, {track("3", "tur")}), {}, {"no"}},
        {"subtitles back to the player", R"({"subtitleId": "auto"})", lists(engTur, {track("3", "tur")}), {},
         {"auto"}},
        {"subtitle by language", R"({"subtitleLang": "tu"})",
         lists(engTur, {track("3", "eng"), track("4", "tur"), track("5", "tur")}), {}, {"4"}},
        {"an unknown saved id falls back to the language", R"({"subtitleId": "7", "subtitleLang": "en"})",
         lists(engTur, {track("3", "eng")}), {}, {"3"}},
        {"subtitle by title", R"({"subtitleTitle": "forced"})",
         lists(engTur, {track("3", "eng", "Full"), track("4", "eng", "Forced")}), {}, {"4"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Without this, prefs() would hand out the notifier of the row before, with that row's
        // choice. The earlier applier is already gone, since it lives inside the loop body.
        m_prefs.reset();
        saveSection(row.saved);
        LogCapture logs;
        FakePlayer player;
        TrackPrefsApplier applier(player, prefs());
        apply(applier, row.tracks, logs);
        EXPECT_EQ(selected(player, QStringLiteral("setAudioTrack")), row.audio);
        EXPECT_EQ(selected(player, QStringLiteral("setSubtitleTrack")), row.subtitle);
    }
}

TEST_F(TrackPrefsTest, LogsWhatItAppliesEvenWithNothingSaved) {
    LogCapture logs;
    FakePlayer player;
    TrackPrefsApplier applier(player, prefs());
    apply(applier, lists({track("1", "eng", "English")}), logs);
    // Three audio entries are the two pseudo-tracks and one real one. The line is written before
    // anything is applied, hence applied=false.
    EXPECT_TRUE(logs.contains(QStringLiteral("[Tracks] event audio=3 (real=1) subs=2 (real=0) applied=false")));
    EXPECT_TRUE(logs.contains(QStringLiteral("[Tracks] apply prefs(lang=null, title=null, idx=null)")));
    EXPECT_TRUE(logs.contains(QStringLiteral("[Tracks] audio pick=null")));

    saveSection(R"({"audioLang": "en", "audioIndex": 4})");
    m_prefs.reset();
    TrackPrefsApplier second(player, prefs());
    // The same capture goes on, so it already holds the first "audio pick=null", and apply() waits
    // for a second pick line.
    apply(second, lists({track("1", "eng", "English"), track("2")}), logs);
    EXPECT_TRUE(logs.contains(QStringLiteral("[Tracks] apply prefs(lang=en, title=null, idx=4)")));
    // The pick reads id:language/title. Index 4 is past a list of four entries, so the track comes
    // from "en" matching "eng".
    EXPECT_TRUE(logs.contains(QStringLiteral("[Tracks] audio pick=1:eng/English")));
    EXPECT_TRUE(logs.contains(QStringLiteral("[Tracks] setAudioTrack ok id=1")));
}

TEST_F(TrackPrefsTest, AppliesOncePerItemOnTheFirstListsWithARealTrack) {
    saveSection(R"({"audioLang": "tur", "subtitleLang": "eng"})");
    LogCapture logs;
    FakePlayer player;
    TrackPrefsApplier applier(player, prefs());

    // Lists without a real track must not use up the item's one application, or the real lists
    // that follow would be ignored.
    applier.handleTracks(PlayerTracks{}); // pseudo-tracks only
    test::drainEvents();
    EXPECT_FALSE(applier.applied());
    EXPECT_TRUE(logs.contains(QStringLiteral("[Tracks] event audio=2 (real=0) subs=2 (real=0) applied=false")));

    const QList<PlayerTrack> engTur{track("1", "eng"), track("2", "tur")};
    apply(applier, lists(engTur), logs);
    EXPECT_TRUE(applier.applied());
    EXPECT_EQ(selected(player, QStringLiteral("setAudioTrack")), QStringList({"2"}));

    // Subtitles that turn up after the application are left to the player.
    applier.handleTracks(lists(engTur, {track("3", "eng")}));
    test::drainEvents();
    EXPECT_TRUE(logs.contains(QStringLiteral("[Tracks] event audio=4 (real=2) subs=3 (real=1) applied=true")));
    EXPECT_TRUE(selected(player, QStringLiteral("setSubtitleTrack")).isEmpty());

    // A choice saved during the screen counts from the next screen only.
    await(prefs().setAudio(track("1", "eng")));
    // Allows one more application by the same applier, which keeps the preferences it has already
    // read.
    applier.resetForNextItem(); // the next episode
    apply(applier, lists(engTur, {track("3", "eng")}), logs);
    // The first "2" is from before the reset. The second shows that "tur" still decides, although
    // "eng" has been saved since.
    EXPECT_EQ(selected(player, QStringLiteral("setAudioTrack")), QStringList({"2", "2"}));
    // The English subtitle was passed over while the item counted as applied. After the reset the
    // same list gets it selected.
    EXPECT_EQ(selected(player, QStringLiteral("setSubtitleTrack")), QStringList({"3"}));
}

TEST_F(TrackPrefsTest, AFailedAudioSelectionIsLoggedAndSubtitlesStillApply) {
    saveSection(R"({"audioLang": "tur", "subtitleId": "no"})");
    LogCapture logs;
    FakePlayer player;
    // Makes the fake's setAudioTrack fail with "fake setAudioTrack failed". The applier has to log
    // that and go on to the subtitles.
    player.failingCalls.insert(QStringLiteral("setAudioTrack"));
    TrackPrefsApplier applier(player, prefs());
    apply(applier, lists({track("1", "tur")}), logs);
    EXPECT_TRUE(logs.contains(QStringLiteral("[Tracks] setAudioTrack FAILED: fake setAudioTrack failed")));
    EXPECT_EQ(selected(player, QStringLiteral("setSubtitleTrack")), QStringList({"no"}));
}

TEST_F(TrackPrefsTest, ABrokenRecordSelectsNothing) {
    saveSection(R"({"audioLang": 7})");
    LogCapture logs;
    FakePlayer player;
    TrackPrefsApplier applier(player, prefs());
    // Called directly and not through apply(), because this test waits for the load error and not
    // for a pick line.
    applier.handleTracks(lists({track("1", "eng")}));
    waitUntil([&] { return prefs().state().hasError(); }, 1000);
    test::drainEvents();
    // A failed load still counts as the application for this item, even though no track was
    // selected.
    EXPECT_TRUE(applier.applied());
    EXPECT_FALSE(logs.contains(QStringLiteral("apply prefs")));
    EXPECT_TRUE(player.calls().isEmpty());
}
