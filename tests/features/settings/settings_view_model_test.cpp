// The settings page through its view model: the language names, the adult
// switch behind its PIN (a wrong PIN, a cancelled prompt), the TMDB key
// checked before it is stored, and the cache clearing that says when it
// failed.
#include "features/settings/settings_view_model.h"

#include "core/config/app_paths.h"
#include "core/l10n/locale_notifier.h"
#include "core/state/scheduler.h"
#include "features/library/adult_filter_notifier.h"
#include "features/library/tmdb_api_key_notifier.h"
#include "features/sources/media_item.h"
#include "features/sources/source_providers.h"

#include "shared/widgets/notices/save_notice.h"

#include "core/prefs/app_prefs_store.h"
#include "core/prefs/user_preferences.h"
#include "shared/settings_failure.h"
#include "shared/widgets/notices/window_notice.h"

#include "support/failing_disk.h"
#include "support/fake_tmdb.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

// The key the fake TMDB server is built with, so a request carrying it is accepted. Its last four
// characters are the tail the masked texts below expect.
const QString kKey = QStringLiteral("0123456789abcdef0123456789abWXYZ");

// Gives a case its own settings files, a fake TMDB server and a clock moved by hand. Cases drive a
// page from openPage() and then look past it, at the providers, the secret store or the files, to
// see what was really stored.
class SettingsScreen : public morvet::test::LibraryTest {
protected:
    SettingsScreen() : tmdb(kKey) {}

    void SetUp() override {
        LibraryTest::SetUp();
        // A failed ASSERT in the base SetUp leaves that function alone, so without this check the
        // lines below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        // The roots are moved under m_root before the first path is asked for, so the settings
        // written below and the caches cleared later lie in the test's own folder.
        AppPaths::setRootsForTesting(m_root.filePath(QStringLiteral("support")), m_root.filePath(QStringLiteral("docs")),
                                     m_root.filePath(QStringLiteral("cache")));
        // Notices are timed by the scheduler, so with the manual one a notice stays until a case
        // calls advance(). The scope owns the scheduler; m_scheduler is a borrowed pointer to it.
        m_scheduler = &static_cast<ManualScheduler &>(
            AppScope::current().override<Scheduler>(std::make_unique<ManualScheduler>()));
        // English is fixed because several cases compare literal texts, and both TMDB addresses
        // lead to the fake server, so a key check stays on this machine.
        QJsonObject settings{{"locale", "en"}, {"tmdb_api_base", tmdb.baseUrl()}, {"tmdb_image_base", tmdb.baseUrl()}};
        QDir().mkpath(AppPaths::dataDir());
        writeFile(AppPaths::userSettingsFile(), QJsonDocument(settings).toJson());
        // The file has to be written before this wait, since the locale is read from it. Once it
        // is done, tr() answers in English.
        await(localeProvider().future());
    }

    // A page whose first read of the stored key has finished.
    std::unique_ptr<SettingsViewModel> openPage() {
        auto page = std::make_unique<SettingsViewModel>(folders());
        await(tmdbApiKeyProvider().future());
        await(adultFilterProvider().future());
        // A finished provider does not mean the page has taken its value in yet. Draining the
        // queued events lets the page catch up before a case looks at it.
        test::drainEvents();
        return page;
    }

    CacheFolders folders() const {
        // Two paths are spelled out and two are asked of AppPaths, whose roots SetUp has already
        // moved.
        return {m_root.filePath(QStringLiteral("cache/morvet/images")), m_root.filePath(QStringLiteral("cache")),
                AppPaths::playerCacheDir(), AppPaths::cacheDir()};
    }

    // Sets a PIN through the page.
    void setPinThrough(SettingsViewModel &page, const QString &pin) {
        // Works while no PIN is set: the first prompt then takes the new PIN. With a PIN in place
        // the first prompt would ask for the current one. An ASSERT that fails in here ends this
        // helper, not the case that called it.
        page.setPin();
        ASSERT_TRUE(page.pinPrompt()->isOpen());
        EXPECT_TRUE(page.pinPrompt()->submit(pin));
        ASSERT_TRUE(waitUntil([&] { return !page.adultBusy(); }));
        ASSERT_TRUE(adultFilterProvider().peek().valueOrNull()->hasPin);
    }

    // Reads the provider rather than the page, so a case can tell what is in force from what the
    // page shows. The value is dereferenced unchecked, so the filter must have loaded, which
    // openPage() waits for.
    static bool adultShown() { return adultFilterProvider().peek().valueOrNull()->showAdult; }

    // Lives as long as the fixture, so the address SetUp writes into the settings file stays good
    // for the whole case.
    test::FakeTmdb tmdb;
    ManualScheduler *m_scheduler = nullptr;
};

} // namespace

TEST(SettingsTexts, LanguagesAreListedByTheirOwnNamesAndUnknownCodesAsGiven) {
    // "DE" gives "Deutsch", so the case of the letters does not matter. "pt-BR" comes back whole
    // rather than cut to "pt", and an unlisted "sv" is returned unchanged.
    const std::pair<const char *, const char *> cases[] = {
        {"tr", "Türkçe"}, {"en", "English"}, {"DE", "Deutsch"}, {"ar", "العربية"},
        {"zh", "中文"},    {"sv", "sv"},      {"pt-BR", "pt-BR"},
    };
    for (const auto &[code, name] : cases)
        EXPECT_EQ(SettingsViewModel::languageNativeName(QString::fromUtf8(code)), QString::fromUtf8(name)) << code;
}

TEST(SettingsTexts, AKeyIsMaskedToItsLastFourCharacters) {
    // The tail is shown when something stays hidden: five characters "abcde" give "bcde", while
    // four would be the whole key, so "abcd" gives the dots alone, as an empty key does.
    const std::pair<const char *, const char *> cases[] = {
        {"0123456789abcdef0123456789abWXYZ", "•••• WXYZ"}, {"abcde", "•••• bcde"}, {"abcd", "••••"}, {"", "••••"},
    };
    for (const auto &[key, masked] : cases)
        EXPECT_EQ(SettingsViewModel::maskTail(QString::fromUtf8(key)), QString::fromUtf8(masked)) << key;
}

TEST_F(SettingsScreen, ThePinFieldKeepsEightDigitsAndOkNeedsTheMinimumLength) {
    // Nine digits are cut to eight, and letters and spaces are dropped rather than refused. The
    // last row holds Arabic-Indic digits, which Unicode counts as digits too; the field keeps 0 to
    // 9.
    const std::pair<const char *, const char *> cases[] = {
        {"1234", "1234"}, {"12a3 4", "1234"}, {"123456789", "12345678"}, {"abc", ""}, {"١٢٣", ""},
    };
    for (const auto &[typed, kept] : cases)
        EXPECT_EQ(PinPrompt::sanitized(QString::fromUtf8(typed)), QString::fromUtf8(kept)) << typed;

    PinPrompt prompt;
    // The outer optional tells whether the question has ended, the inner one is the answer itself.
    // One level could not tell "still waiting" from "ended without a PIN".
    std::optional<std::optional<QString>> answer;
    // The coroutine uses prompt and answer by reference, through the captures held in this lambda
    // object, so all three have to outlive the task kept in running.
    auto asking = [&]() -> QCoro::Task<> {
        auto question = prompt.ask(QStringLiteral("New PIN"), 4);
        answer = co_await question;
    };
    auto running = asking();
    // A QCoro task runs at once up to its first suspension, so the prompt is open here without a
    // turn of the event loop.
    ASSERT_TRUE(prompt.isOpen());
    // Three digits against the minimum of four: submit() returns false, the prompt stays open, and
    // the error names the minimum that was passed to ask().
    EXPECT_FALSE(prompt.submit(QStringLiteral("123")));
    EXPECT_TRUE(prompt.isOpen());
    EXPECT_EQ(prompt.error(), QStringLiteral("At least 4 digits"));
    // The language changes while the prompt is open, so the next refusal has to be worded in
    // Turkish although the question was asked in English.
    await(localeProvider().setLocale(QStringLiteral("tr")));
    EXPECT_FALSE(prompt.submit(QStringLiteral("12")));
    EXPECT_EQ(prompt.error(), QStringLiteral("En az 4 rakam"));
    EXPECT_TRUE(prompt.submit(QStringLiteral("1234")));
    EXPECT_FALSE(prompt.isOpen());
    // The prompt closes inside submit(), but the waiting coroutine may resume later, so the answer
    // is waited for.
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::optional<QString>(QStringLiteral("1234")));
}

TEST_F(SettingsScreen, AWrongPinLeavesAdultItemsHiddenAndACancelledPromptSaysNothing) {
    auto page = openPage();
    setPinThrough(*page, QStringLiteral("2468"));
    // Setting a PIN does not turn adult items on. The checks below rely on starting from off.
    ASSERT_FALSE(adultShown());

    page->toggleShow(true);
    ASSERT_TRUE(page->pinPrompt()->isOpen());
    EXPECT_EQ(page->pinPrompt()->title(), morvet::tr(QStringLiteral("settings.pinCurrent")));
    page->pinPrompt()->submit(QStringLiteral("1357"));
    // adultBusy() covers the whole action, the question and the PIN check after it, so its end is
    // the moment when the outcome can be read.
    ASSERT_TRUE(waitUntil([&] { return !page->adultBusy(); }));
    EXPECT_FALSE(adultShown());
    EXPECT_EQ(page->adultMessage(), morvet::tr(QStringLiteral("settings.pinWrong")));

    page->toggleShow(true);
    EXPECT_TRUE(page->adultMessage().isEmpty()) << "the message goes when the next action starts";
    // A cancel ends the action as an answer does, so busy has to clear here too, but it is not a
    // wrong PIN and leaves no message.
    page->pinPrompt()->cancel();
    ASSERT_TRUE(waitUntil([&] { return !page->adultBusy(); }));
    EXPECT_FALSE(adultShown());
    EXPECT_TRUE(page->adultMessage().isEmpty());

    page->toggleShow(true);
    page->pinPrompt()->submit(QStringLiteral("2468"));
    // Both conditions are waited for: the filter may already have changed while the action is
    // still finishing, and the next toggle starts from an idle page.
    ASSERT_TRUE(waitUntil([&] { return adultShown() && !page->adultBusy(); }));

    page->toggleShow(false);
    EXPECT_FALSE(page->pinPrompt()->isOpen()) << "turning adult items off asks for nothing";
    ASSERT_TRUE(waitUntil([&] { return !adultShown() && !page->adultBusy(); }));
}

TEST_F(SettingsScreen, ChangingOrRemovingThePinAsksForTheCurrentOne) {
    auto page = openPage();
    setPinThrough(*page, QStringLiteral("2468"));

    // A cancelled question for the current PIN changes nothing and says nothing.
    page->setPin();
    page->pinPrompt()->cancel();
    ASSERT_TRUE(waitUntil([&] { return !page->adultBusy(); }));
    EXPECT_TRUE(page->adultMessage().isEmpty());
    // Asked of the provider, because the page could look unchanged while the stored PIN was gone.
    EXPECT_TRUE(await(adultFilterProvider().verifyPin(QStringLiteral("2468"))));

    // Changing: the current PIN, then the new one.
    page->setPin();
    page->pinPrompt()->submit(QStringLiteral("2468"));
    // One prompt object serves both questions, and the current PIN is checked between them. The
    // title tells when the second question is up; isOpen() could still mean the first.
    ASSERT_TRUE(waitUntil([&] { return page->pinPrompt()->title() == morvet::tr(QStringLiteral("settings.pinNew")); }));
    page->pinPrompt()->submit(QStringLiteral("97531"));
    ASSERT_TRUE(waitUntil([&] { return !page->adultBusy(); }));
    // The new PIN has five digits, so a length between the minimum of four and the maximum of
    // eight is stored whole.
    EXPECT_TRUE(await(adultFilterProvider().verifyPin(QStringLiteral("97531"))));
    EXPECT_EQ(page->notice()->text(), morvet::tr(QStringLiteral("settings.pinUpdated")));

    // Removing after the right PIN also turns adult items off.
    await(adultFilterProvider().setShowAdult(true));
    page->clearPin();
    page->pinPrompt()->submit(QStringLiteral("97531"));
    ASSERT_TRUE(waitUntil([&] { return !page->adultBusy(); }));
    EXPECT_FALSE(page->hasPin());
    EXPECT_FALSE(adultShown());
}

// A full disk, found out only when the bytes are flushed: the language and
// the adult switch each stay as the files hold them, byte for byte, the
// change of language holds for the run, the window's notice says why in the
// user's (new) language, and at the next start the PIN is still asked for.
TEST_F(SettingsScreen, ASettingsChangeTheDiskRefusesKeepsBothFilesAndThePin) {
    // Carries failures of the two settings stores to the window's notice. It has to exist before
    // the failing writes below.
    SettingsNotices notices(userPreferences(), appPrefsStore(), windowNotice());
    auto page = openPage();
    setPinThrough(*page, QStringLiteral("2468"));
    // A notice left over from setting the PIN would make the later check that the page shows none
    // fail for the wrong reason.
    page->notice()->dismiss(); // "PIN updated"
    const QByteArray flatBefore = test::readFile(AppPaths::userSettingsFile());
    const QByteArray sectionsBefore = test::readFile(AppPaths::sectionedSettingsFile());
    // Makes sure the PIN had reached the file before its bytes were taken. Otherwise the
    // comparison at the end could hold with no PIN to lose.
    ASSERT_TRUE(sectionsBefore.contains("pinHash"));

    {
        // The fault lasts as long as this object, so the closing brace gives back a working disk
        // before the files are compared.
        test::FailingSettingsDisk disk(test::FailingSettingsDisk::Fault::LostBuffer);
        // The position of a code in the locale's list of languages is the row chooseLanguage()
        // takes.
        const int turkish = int(localeProvider().peek().valueOrNull()->available.indexOf(QStringLiteral("tr")));
        page->chooseLanguage(turkish);
        ASSERT_TRUE(waitUntil([] { return windowNotice().notice()->shown(); }));
        EXPECT_EQ(localeProvider().peek().valueOrNull()->code, QStringLiteral("tr")) << "the language holds for the run";
        EXPECT_EQ(windowNotice().notice()->text(), QStringLiteral("Ayarlar kaydedilemedi: disk dolu."));
        EXPECT_TRUE(windowNotice().notice()->isError());
        EXPECT_FALSE(page->notice()->shown()) << "told once, in plain words, not as the store's error";

        // Hidden again so that the second failure has to raise it anew. With the first notice
        // still up, the check below would prove nothing.
        windowNotice().notice()->dismiss();
        page->toggleShow(true);
        page->pinPrompt()->submit(QStringLiteral("2468"));
        // The PIN is right, so the action gets as far as the write, and the write is what fails.
        // That is why the page has no "wrong PIN" message.
        ASSERT_TRUE(waitUntil([&] { return !page->adultBusy(); }));
        EXPECT_TRUE(windowNotice().notice()->shown());
        EXPECT_FALSE(page->showAdult()) << "the switch shows what is stored";
        EXPECT_TRUE(page->adultMessage().isEmpty());
    }
    EXPECT_EQ(test::readFile(AppPaths::userSettingsFile()), flatBefore);
    EXPECT_EQ(test::readFile(AppPaths::sectionedSettingsFile()), sectionsBefore);

    // The refused write must not have left "shown" in memory either. If it had, this toggle would
    // have nothing to ask for.
    page->toggleShow(true);
    EXPECT_TRUE(page->pinPrompt()->isOpen()) << "the PIN is still asked for in this run";
    page->pinPrompt()->cancel();
    ASSERT_TRUE(waitUntil([&] { return !page->adultBusy(); }));

    // The next start reads what the files hold.
    UserPreferences nextPrefs(AppPaths::userSettingsFile(), secrets());
    EXPECT_EQ(await(nextPrefs.getString(UserPreferences::kLocale)), QStringLiteral("en"));
    AppPrefsStore nextSections(AppPaths::sectionedSettingsFile());
    AdultFilterNotifier nextFilter(nextSections);
    // Adult items off, PIN set.
    EXPECT_EQ(await(nextFilter.future()), (AdultFilterState{false, true}));
    EXPECT_TRUE(await(nextFilter.verifyPin(QStringLiteral("2468"))));
}

// A settings file that lost the PIN (cut short by an earlier full disk): the
// PIN counts as set, the switch stays off and says a new PIN comes first,
// and the PIN button sets a new one without asking for the lost one.
TEST_F(SettingsScreen, APinTheFileLostIsResetThroughThePage) {
    // The text breaks off inside the word true, so it is not valid JSON. It is written before
    // openPage(), which waits for the filter to be read.
    writeFile(AppPaths::sectionedSettingsFile(), R"({"subtitle":{"fontSize":40},"adultFilter":{"showAdult":tr)");
    auto page = openPage();
    // Counting a lost PIN as set keeps the switch shut: taken as "no PIN", a damaged file would
    // let adult items be turned on without a question.
    EXPECT_TRUE(page->hasPin());
    EXPECT_TRUE(page->pinUnreadable());
    EXPECT_FALSE(page->showAdult());

    page->toggleShow(true);
    // Asking would be a dead end, as there is nothing left to compare an answer with. The toggle
    // ends by itself and leaves the message instead.
    EXPECT_FALSE(page->pinPrompt()->isOpen()) << "no PIN could match";
    ASSERT_TRUE(waitUntil([&] { return !page->adultBusy(); }));
    EXPECT_EQ(page->adultMessage(), morvet::tr(QStringLiteral("settings.adultPinResetFirst")));
    EXPECT_FALSE(page->showAdult());
    page->clearPin();
    EXPECT_FALSE(page->pinPrompt()->isOpen()) << "nothing to remove without the PIN";

    page->setPin();
    ASSERT_TRUE(page->pinPrompt()->isOpen());
    // With a readable PIN the first question is for the current one; here it goes straight to the
    // new one.
    EXPECT_EQ(page->pinPrompt()->title(), morvet::tr(QStringLiteral("settings.pinNew")));
    page->pinPrompt()->submit(QStringLiteral("97531"));
    ASSERT_TRUE(waitUntil([&] { return !page->adultBusy(); }));
    EXPECT_FALSE(page->pinUnreadable());
    EXPECT_TRUE(page->hasPin());

    // After the reset the PIN behaves like one set the usual way: it is asked for, and the right
    // answer turns the switch on.
    page->toggleShow(true);
    ASSERT_TRUE(page->pinPrompt()->isOpen()) << "the new PIN guards the switch";
    page->pinPrompt()->submit(QStringLiteral("97531"));
    ASSERT_TRUE(waitUntil([&] { return page->showAdult() && !page->adultBusy(); }));
}

TEST_F(SettingsScreen, AnEmptyKeyIsClearedWithoutARequest) {
    // Put into the store directly, before the page opens, so the page finds it on its first read.
    await(secrets().write(QStringLiteral("tmdb_api_key"), kKey));
    auto page = openPage();
    EXPECT_TRUE(page->tmdbActive());
    EXPECT_EQ(page->keyText(), kKey) << "the field holds the key, shown obscured";
    EXPECT_TRUE(page->keyObscured());

    // Spaces alone count as no key once trimmed, so this is a removal and not a check of a blank
    // key.
    page->setKeyText(QStringLiteral("   "));
    page->saveKey();
    ASSERT_TRUE(waitUntil([&] { return !page->tmdbBusy(); }));
    EXPECT_EQ(tmdb.requestCount(), 0);
    // The entry itself is gone, not replaced by an empty text.
    EXPECT_FALSE(secrets().contents().contains(QStringLiteral("tmdb_api_key")));
    EXPECT_FALSE(page->tmdbActive());
    EXPECT_EQ(page->notice()->text(), morvet::tr(QStringLiteral("settings.tmdbCleared")));
    EXPECT_FALSE(page->notice()->isError());
}

TEST_F(SettingsScreen, AKeyIsStoredOnlyWhenTmdbAcceptsIt) {
    struct Case {
        const char *name;
        QString key;
        test::FakeTmdb::Fault fault;
        bool stored;
        QString notice;
        bool error;
    };
    const QString saved = morvet::tr(QStringLiteral("settings.tmdbSaved")) + QStringLiteral(" (•••• WXYZ)");
    // The accepted key is typed with spaces around it and must be stored without them. "Refused"
    // is an answer from a working server, "unreachable" is no usable answer even though the key is
    // right, and the two have different notices.
    const Case cases[] = {
        {"accepted", QStringLiteral("  ") + kKey + QStringLiteral(" "), test::FakeTmdb::Fault::None, true, saved, false},
        {"refused", QStringLiteral("not-the-key"), test::FakeTmdb::Fault::None, false,
         morvet::tr(QStringLiteral("settings.tmdbInvalid")), true},
        {"unreachable", kKey, test::FakeTmdb::Fault::Unavailable, false,
         morvet::tr(QStringLiteral("settings.tmdbNetworkError")), true},
    };
    auto page = openPage();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from no stored key. Otherwise the one accepted in the first case would still be
        // there and the later "not stored" checks would fail.
        await(tmdbApiKeyProvider().clear());
        tmdb.setFault(c.fault);
        page->setKeyText(c.key);
        page->saveKey();
        // Busy is set inside saveKey() itself. If it came later, the wait below could end before
        // the check had begun.
        EXPECT_TRUE(page->tmdbBusy());
        ASSERT_TRUE(waitUntil([&] { return !page->tmdbBusy(); }));
        // A missing entry reads as a null string, which equals QString(), so one comparison serves
        // both outcomes.
        EXPECT_EQ(secrets().contents().value(QStringLiteral("tmdb_api_key")), c.stored ? kKey : QString());
        EXPECT_EQ(page->tmdbActive(), c.stored);
        EXPECT_EQ(page->notice()->text(), c.notice);
        EXPECT_EQ(page->notice()->isError(), c.error);
        tmdb.clearFaults();
    }
    // The clock has stood still through the loop, so the last notice is still up until this step
    // moves it past its time.
    m_scheduler->advance(SettingsViewModel::kTmdbNoticeMs);
    EXPECT_FALSE(page->notice()->shown());
    EXPECT_FALSE(readFile(AppPaths::userSettingsFile()).contains(kKey.toUtf8())) << "the key never enters a file";
}

// The texts the page's model makes (the key's status, the adult filter's
// message, the language choice) are read again when the language changes.
TEST_F(SettingsScreen, ItsTextsFollowTheLanguage) {
    await(tmdbApiKeyProvider().setKey(kKey));
    auto page = openPage();
    ASSERT_TRUE(waitUntil([&] { return page->tmdbActive(); }));
    // The spies are made after the page has settled, so what they count comes from the change of
    // language and not from the first load.
    QSignalSpy keyTexts(page.get(), &SettingsViewModel::tmdbChanged);
    QSignalSpy adultTexts(page.get(), &SettingsViewModel::adultChanged);
    QSignalSpy languageTexts(page.get(), &SettingsViewModel::languageChanged);
    await(localeProvider().setLocale(QStringLiteral("ar")));
    ASSERT_TRUE(waitUntil([&] { return !keyTexts.isEmpty() && !adultTexts.isEmpty() && !languageTexts.isEmpty(); }))
        << keyTexts.count() << " " << adultTexts.count() << " " << languageTexts.count();
    EXPECT_EQ(page->tmdbStatus(), morvet::tr(QStringLiteral("settings.tmdbActiveKey"),
                                             {{QStringLiteral("key"), QStringLiteral("•••• WXYZ")}}));
    // The comparison above would also hold if both sides had stayed in English. This rules that
    // out.
    EXPECT_FALSE(page->tmdbStatus().startsWith(QStringLiteral("TMDB key")));
}

// After a key that was not taken, the card tells the truth: the field
// holds the stored key again (or nothing), the status names the key in use,
// and why the typed key was refused stays until the field changes.
TEST_F(SettingsScreen, TheKeyCardAfterARejectionShowsTheKeyInUse) {
    struct Case {
        const char *name;
        bool stored;
        test::FakeTmdb::Fault fault;
        const char *messageKey;
    };
    const Case cases[] = {
        {"refused, a key stored", true, test::FakeTmdb::Fault::None, "settings.tmdbInvalid"},
        {"unreachable, a key stored", true, test::FakeTmdb::Fault::Unavailable, "settings.tmdbNetworkError"},
        {"refused, no key stored", false, test::FakeTmdb::Fault::None, "settings.tmdbInvalid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The store is set up before the page opens, so the field and the status start from the
        // key of this case.
        if (c.stored)
            await(tmdbApiKeyProvider().setKey(kKey));
        else
            await(tmdbApiKeyProvider().clear());
        auto page = openPage();
        const QString inUse = c.stored ? morvet::tr(QStringLiteral("settings.tmdbActiveKey"),
                                                    {{QStringLiteral("key"), QStringLiteral("•••• WXYZ")}})
                                       : morvet::tr(QStringLiteral("settings.tmdbInactive"));
        EXPECT_EQ(page->tmdbStatus(), inUse);
        EXPECT_EQ(page->tmdbMessage(), QString());

        tmdb.setFault(c.fault);
        // A wrong key in all three cases; with the server unreachable it is the fault that decides
        // the message, not the key.
        page->setKeyText(QStringLiteral("badkey"));
        page->saveKey();
        ASSERT_TRUE(waitUntil([&] { return !page->tmdbBusy(); }));
        // Cleared before the checks, so a failing one cannot hand the fault on to the next case.
        tmdb.clearFaults();
        EXPECT_EQ(page->keyText(), c.stored ? kKey : QString()) << "the field shows what is stored";
        EXPECT_EQ(page->tmdbStatus(), inUse);
        EXPECT_EQ(page->tmdbActive(), c.stored);
        EXPECT_EQ(secrets().contents().value(QStringLiteral("tmdb_api_key")), c.stored ? kKey : QString());
        const QString message = morvet::tr(QString::fromLatin1(c.messageKey));
        EXPECT_EQ(page->tmdbMessage(), message);
        EXPECT_TRUE(page->notice()->isError());

        // The notice goes; the message stays on the card until the field
        // changes.
        m_scheduler->advance(SettingsViewModel::kTmdbNoticeMs);
        EXPECT_FALSE(page->notice()->shown());
        EXPECT_EQ(page->tmdbMessage(), message);
        // Adding one character changes the field whether it holds the stored key or nothing.
        page->setKeyText(page->keyText() + QStringLiteral("x"));
        EXPECT_EQ(page->tmdbMessage(), QString());
    }
}

TEST_F(SettingsScreen, AKeyStoreThatRefusesIsReportedAndKeepsNothing) {
    auto page = openPage();
    // Turned on after the page has opened, so its first read works and the write of the accepted
    // key is what fails.
    secrets().setFailing(true);
    page->setKeyText(kKey);
    page->saveKey();
    ASSERT_TRUE(waitUntil([&] { return !page->tmdbBusy(); }));
    EXPECT_TRUE(page->notice()->isError());
    EXPECT_TRUE(page->notice()->text().startsWith(QStringLiteral("TMDB: "))) << page->notice()->text().toStdString();
    // The rest of the text comes from the failure, so it is checked that the key is not quoted in
    // it.
    EXPECT_FALSE(page->notice()->text().contains(kKey));
    EXPECT_FALSE(page->tmdbActive());
    EXPECT_FALSE(readFile(AppPaths::userSettingsFile()).contains(kKey.toUtf8()));
}

TEST_F(SettingsScreen, ACheckThatEndsAfterThePageWentStillStoresTheKey) {
    auto page = openPage();
    page->setKeyText(kKey);
    page->saveKey();
    // The page goes while its request is still running. Storing the key must therefore not depend
    // on the page being alive, and the store is the one place left to watch.
    page.reset();
    ASSERT_TRUE(waitUntil([&] { return secrets().contents().value(QStringLiteral("tmdb_api_key")) == kKey; }));
}

TEST_F(SettingsScreen, ClearingTheCachesEmptiesBothFoldersOrSaysItFailed) {
    const CacheFolders dirs = folders();
    ASSERT_TRUE(QDir().mkpath(dirs.images));
    // A folder inside the player cache, so emptying it means removing whole subfolders and not
    // just files.
    ASSERT_TRUE(QDir().mkpath(dirs.player + QStringLiteral("/segments")));
    writeFile(dirs.images + QStringLiteral("/poster.img"), "image");
    writeFile(dirs.player + QStringLiteral("/segments/a.ts"), "ts");

    auto page = openPage();
    page->clearCaches();
    // Busy is already set when clearCaches() returns, so the wait below really waits for the
    // clearing.
    EXPECT_TRUE(page->cacheBusy());
    ASSERT_TRUE(waitUntil([&] { return !page->cacheBusy(); }));
    EXPECT_EQ(page->notice()->text(), morvet::tr(QStringLiteral("settings.cacheCleared")));
    EXPECT_FALSE(page->notice()->isError());
    EXPECT_TRUE(QDir(dirs.images).isEmpty());
    EXPECT_TRUE(QDir(dirs.player).isEmpty());
    EXPECT_TRUE(QDir(dirs.images).exists()) << "the folders themselves stay";

    // The image folder replaced by a link elsewhere: nothing behind it is
    // touched, the player cache is emptied all the same, and the notice says
    // it failed.
    const QString elsewhere = m_root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    writeFile(elsewhere + QStringLiteral("/keep.txt"), "keep");
    ASSERT_TRUE(QDir(dirs.images).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere, dirs.images));
    // The first clearing left this folder empty. A new file makes its emptiness below prove that
    // the second clearing got here despite the failure on the images.
    writeFile(dirs.player + QStringLiteral("/b.ts"), "ts");
    page->clearCaches();
    ASSERT_TRUE(waitUntil([&] { return !page->cacheBusy(); }));
    EXPECT_TRUE(page->notice()->isError());
    // Compared by its beginning, since more text may follow the sentence.
    EXPECT_TRUE(page->notice()->text().startsWith(morvet::tr(QStringLiteral("settings.cacheClearFailed"))));
    EXPECT_TRUE(QFile::exists(elsewhere + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QDir(dirs.player).isEmpty());
}

TEST_F(SettingsScreen, ASettingThatCannotBeSavedSaysSoInTheUsersWords) {
    auto page = openPage();
    SettingsNotices notices(userPreferences(), appPrefsStore(), windowNotice());
    PageNotice &notice = *windowNotice().notice();
    // One of the plain reasons, in the language in use; never the file
    // system's own words, which go to the log.
    const auto plain = [] {
        return QStringList{morvet::tr(QStringLiteral("settings.saveFailedDiskFull")),
                           morvet::tr(QStringLiteral("settings.saveFailedNotWritable")),
                           morvet::tr(QStringLiteral("settings.saveFailed"))};
    };
    // Neither settings file can be replaced: a folder stands where each is.
    for (const QString &path : {AppPaths::userSettingsFile(), AppPaths::sectionedSettingsFile()}) {
        QFile::remove(path);
        // The folder has something in it, so it cannot be replaced by a file or removed as an
        // empty one. Its name is also the word looked for at the end, to catch a path in the
        // notice.
        ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/taken")));
    }

    // The page stays silent; the window's notice tells it.
    page->toggleShow(true);
    ASSERT_TRUE(waitUntil([&] { return !page->adultBusy(); }));
    EXPECT_EQ(page->adultMessage(), QString());
    ASSERT_TRUE(waitUntil([&] { return notice.shown(); }));
    EXPECT_TRUE(notice.isError());
    EXPECT_TRUE(plain().contains(notice.text())) << notice.text().toStdString();
    // The language change below has to raise the notice again for its wait to mean anything.
    notice.dismiss();

    int turkish = -1;
    for (int row = 0; row < page->languages()->count(); ++row) {
        // Found by label, so the case does not depend on the order of the list. If it is missing,
        // the row stays -1 and the ASSERT stops before that is used.
        if (page->languages()->at(row).label == QStringLiteral("Türkçe"))
            turkish = row;
    }
    ASSERT_GE(turkish, 0);
    page->chooseLanguage(turkish);
    ASSERT_TRUE(waitUntil([&] { return notice.shown(); }));
    EXPECT_TRUE(notice.isError());
    EXPECT_TRUE(plain().contains(notice.text())) << notice.text().toStdString();
    EXPECT_FALSE(notice.text().contains(QStringLiteral("taken")));
}
