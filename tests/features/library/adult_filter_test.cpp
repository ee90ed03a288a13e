/*
 * Checks two things: how an item's name and category decide whether it is adult, and how the adult
 * filter keeps its switch and PIN in the "adultFilter" section of the settings file. The filter
 * tests act through the notifier, then compare its in-memory state with the JSON read straight
 * from disk. Both sides share one settings file and one application scope, so a restart is played
 * by resetting the scope and asking for the provider again. The notifier's future is awaited
 * before the state is first read, unless an awaited change has come before.
 */
#include "features/library/adult_content.h"
#include "features/library/library_providers.h"

#include "core/prefs/app_prefs_store.h"

#include "support/library_fixture.h"
#include "support/log_capture.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;

namespace {

// A catalogue record as the pattern sees it.
struct Item {
    // The order matters: the tests fill this aggregate by position, name first, and a null QString
    // stands for an absent category. The accessors return references into the item, so it has to
    // outlive their use.
    QString itemName, itemCategory;
    const QString &name() const { return itemName; }
    const QString &categoryName() const { return itemCategory; }
};

TEST(IsAdultTest, NamesAndCategories) {
    // Name and category are judged separately and one match is enough: "News" with "Kids +++" is
    // adult, with "Kids ++" it is not, since two plus signs fall short of three. Some words need
    // only a word start ("Adulthood", "Pornhub", "onlyfansclub"), others a word end too ("hentais"
    // and "Naughtyboy" fail). Keep rows of both kinds when the pattern changes.
    struct Case {
        const char16_t *name;
        const char16_t *category; // null: the item has none
        bool adult;
    } cases[] = {
        {u"Kanal 18+", nullptr, true},
        {u"+18 Gece", nullptr, true},
        {u"Film +18", nullptr, true},
        {u"X18+", nullptr, false},          // no word start before 18
        {u"A+18B", nullptr, false},         // no word end after +18
        {u"Club 21+", nullptr, true},
        {u"Gece +21", nullptr, true},
        {u"Gece +21a", nullptr, false},     // no word end after +21
        {u"ADULT Movies", nullptr, true},
        {u"Adulthood", nullptr, true},      // no boundary after adult
        {u"Grown adults", nullptr, true},
        {u"Erotik", nullptr, true},
        {u"Pornhub", nullptr, true},
        {u"hentai", nullptr, true},
        {u"hentais", nullptr, false},
        {u"NSFW clips", nullptr, true},
        {u"XXX", nullptr, true},
        {u"Sexxxy", nullptr, false},        // xxx inside a word
        {u"xxx_1", nullptr, false},         // the underscore is a word character
        {u"Yeti\u015Fkin Filmler", nullptr, true},
        {u"YETISKIN", nullptr, true},
        {u"YET\u0130\u015EK\u0130N", nullptr, false}, // dotted capital I is not an i
        {u"yet\u0131\u015Fk\u0131n", nullptr, false}, // nor is the dotless i
        {u"YET\u0130\u015EK\u0130N", u"YET\u0130\u015EK\u0130N +++", true}, // adult by its category
        {u"JAV", nullptr, true},
        {u"Java Tutorials", nullptr, false},
        {u"Brazzers TV", nullptr, true},
        {u"onlyfansclub", nullptr, true},
        {u"Naughty", nullptr, true},
        {u"Naughtyboy", nullptr, false},
        {u"+++", nullptr, true},
        {u"C++ tutorials", nullptr, false},
        {u"News", u"Kids +++", true},       // a harmless name, an adult category
        {u"News", u"Kids ++", false},
        {u"News", u"", false},
        {u"News", nullptr, false},
        {u"\u00E9adult", nullptr, true},    // letters beyond ASCII are not word characters
        {u"na\u212Aed", nullptr, false},    // the Kelvin sign is not a k
        {u"yeti\u017Fkin", nullptr, false}, // the long s is not an s
        {u"N\u212ASFW", nullptr, false},
        {u"Tiny \u212A nsfw", nullptr, true},
        {u"Documentary", u"Wildlife", false},
        {u"Porto vs Benfica", u"Sports", false},
        {u"Sports 18", nullptr, false},
    };
    for (const Case &c : cases) {
        // The category pointer is tested first so that a row without one yields a null QString,
        // the same form an item without a category has here.
        const Item item{QString::fromUtf16(c.name), c.category ? QString::fromUtf16(c.category) : QString()};
        EXPECT_EQ(isAdult(item), c.adult) << item.itemName.toStdString() << " / " << item.itemCategory.toStdString();
    }
}

class AdultFilterTest : public morvet::test::LibraryTest {
protected:
    QString settingsFile() const { return AppPaths::sectionedSettingsFile(); }
    // Parses the file afresh on each call, bypassing the store, so it shows what was really
    // written. A missing section, or text that is not valid JSON, comes back as an empty object
    // and not as an error; tests therefore compare whole objects or definite values.
    QJsonObject fileSection() const {
        return QJsonDocument::fromJson(readFile(settingsFile())).object().value(QStringLiteral("adultFilter")).toObject();
    }
    // Builds the stored form of a PIN independently of the code under test: SHA-256 over the UTF-8
    // bytes, written as lower-case hex. The 32-byte digest gives 64 characters.
    static QString sha256(const QString &text) {
        return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
    }
    // Dereferences without a check, so a value must already be loaded. The fields run: adult items
    // shown, PIN set, PIN unreadable; the last may be left out and then counts as false.
    AdultFilterState state() { return *adultFilterProvider().state().valueOrNull(); }
};

TEST_F(AdultFilterTest, NoSectionMeansHiddenWithoutPin) {
    AdultFilterNotifier &filter = adultFilterProvider();
    EXPECT_EQ(await(filter.future()), (AdultFilterState{false, false}));
    // With no PIN stored, an empty entry must not pass as equal to the absent one.
    EXPECT_FALSE(await(filter.verifyPin(QString())));
    EXPECT_FALSE(await(filter.verifyPin(QStringLiteral("1234"))));
}

TEST_F(AdultFilterTest, SetCheckAndClearThePin) {
    AdultFilterNotifier &filter = adultFilterProvider();
    await(filter.future());

    await(filter.setShowAdult(true));
    EXPECT_EQ(state(), (AdultFilterState{true, false}));
    EXPECT_EQ(fileSection(), (QJsonObject{{QStringLiteral("showAdult"), true}})) << "no pinHash without a PIN";

    await(filter.setPin(QStringLiteral("1234")));
    EXPECT_EQ(state(), (AdultFilterState{true, true})) << "the switch stays";
    EXPECT_EQ(fileSection().value(QStringLiteral("pinHash")).toString(), sha256(QStringLiteral("1234")));
    EXPECT_EQ(fileSection().value(QStringLiteral("pinHash")).toString().size(), 64);
    EXPECT_TRUE(await(filter.verifyPin(QStringLiteral("1234"))));
    EXPECT_FALSE(await(filter.verifyPin(QStringLiteral("1235"))));
    EXPECT_FALSE(await(filter.verifyPin(QStringLiteral(" 1234")))) << "nothing is trimmed";

    await(filter.setShowAdult(false));
    EXPECT_TRUE(await(filter.verifyPin(QStringLiteral("1234")))) << "the PIN stays";
    // Switched on again so that the next step proves something: clearing the PIN must also turn
    // the switch off, which would go unnoticed if it were off already.
    await(filter.setShowAdult(true));

    await(filter.clearPin());
    EXPECT_EQ(state(), (AdultFilterState{false, false}));
    EXPECT_EQ(fileSection(), (QJsonObject{{QStringLiteral("showAdult"), false}}));
    EXPECT_FALSE(await(filter.verifyPin(QStringLiteral("1234"))));
}

TEST_F(AdultFilterTest, TheStoredSectionIsReadAtTheNextStart) {
    // The file has to be in place before the provider is asked for, because the section is read
    // when the notifier loads.
    writeFile(settingsFile(), QJsonDocument(QJsonObject{{QStringLiteral("adultFilter"),
                                                         QJsonObject{{QStringLiteral("showAdult"), true},
                                                                     {QStringLiteral("pinHash"), sha256(QStringLiteral("0000"))}}}})
                                  .toJson());
    EXPECT_EQ(await(adultFilterProvider().future()), (AdultFilterState{true, true}));
    EXPECT_TRUE(await(adultFilterProvider().verifyPin(QStringLiteral("0000"))));
}

// A PIN that cannot be read back (a hash of the wrong form, a section that is
// not an object, a file that is not settings at all) counts as set: adult
// items hidden, no PIN matches.
TEST_F(AdultFilterTest, SectionValues) {
    // The state shared by the unreadable rows. Even where the file says "showAdult": true, the
    // switch reads as off. An empty "pinHash" is different: it means no PIN, so that row keeps its
    // switch on.
    const AdultFilterState lost{false, true, true};
    const QByteArray hash = sha256(QStringLiteral("0000")).toLatin1();
    struct Case {
        QByteArray file;
        AdultFilterState state;
    } cases[] = {
        {R"({"adultFilter":{"showAdult":"true"}})", {false, false}},
        {R"({"adultFilter":{"showAdult":1}})", {false, false}},
        {R"({"adultFilter":{"showAdult":true,"pinHash":""}})", {true, false}},
        {R"({"adultFilter":{}})", {false, false}},
        {R"({"subtitle":{}})", {false, false}},
        {R"({"adultFilter":{"showAdult":true,"pinHash":")" + hash + R"("}})", {true, true}},
        {R"({"adultFilter":{"showAdult":true,"pinHash":5}})", lost},
        {R"({"adultFilter":{"pinHash":["a"]}})", lost},
        {R"({"adultFilter":{"showAdult":true,"pinHash":")" + hash.left(63) + R"("}})", lost},
        {R"({"adultFilter":{"showAdult":true,"pinHash":")" + hash.toUpper() + R"("}})", lost},
        {R"({"adultFilter":"on"})", lost},
        {R"({"adultFilter":{"showAdult":false,"pinUnreadable":true}})", lost},
        {R"({"adultFilter":{"showAdult":true,"pinHash":"0a)", lost}, // cut short
        {"", lost},
        {"<html>", lost},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.constData());
        // Without the reset, later rows would see the state loaded for the first one. The provider
        // is fetched again inside the loop for the same reason.
        AppScope::resetForTesting(); // a new run reading the file
        writeFile(settingsFile(), c.file);
        AdultFilterNotifier &filter = adultFilterProvider();
        EXPECT_EQ(await(filter.future()), c.state);
        // "0000" is right only for the row holding its full lower-case hash. A lost row has a PIN
        // set but unreadable, so true && !false becomes true && !true and the check must fail.
        EXPECT_EQ(await(filter.verifyPin(QStringLiteral("0000"))), c.state.hasPin && !c.state.pinUnreadable);
    }
}

// The lost PIN stays lost across writes of other sections and starts, until a
// new PIN is set; switching adult items on fails meanwhile.
TEST_F(AdultFilterTest, ALostPinStaysSetUntilANewOneIsChosen) {
    // The text breaks off inside "true", so the whole document fails to parse, the intact "tracks"
    // section included.
    writeFile(settingsFile(), R"({"tracks":{"audio":"tur"},"adultFilter":{"showAdult":tr)");
    AdultFilterNotifier &filter = adultFilterProvider();
    EXPECT_EQ(await(filter.future()), (AdultFilterState{false, true, true}));
    EXPECT_THROW(await(filter.setShowAdult(true)), AppError);
    EXPECT_EQ(state(), (AdultFilterState{false, true, true}));

    // This write replaces the broken text with valid JSON. The evidence of damage would vanish
    // with it, so the loss has to be recorded explicitly as "pinUnreadable" in the same write.
    await(appPrefsStore().writeSection(QStringLiteral("subtitle"), QJsonObject{{QStringLiteral("fontSize"), 40}}));
    EXPECT_EQ(fileSection().value(QStringLiteral("pinUnreadable")), QJsonValue(true)) << "the file keeps the state";
    // From here the provider is asked for anew each time; the reference taken above belongs to the
    // scope that is being reset.
    AppScope::resetForTesting();
    EXPECT_EQ(await(adultFilterProvider().future()), (AdultFilterState{false, true, true})) << "and so does the next start";

    await(adultFilterProvider().setShowAdult(false));
    EXPECT_EQ(state(), (AdultFilterState{false, true, true})) << "switching off keeps it";
    await(adultFilterProvider().setPin(QStringLiteral("4321")));
    EXPECT_EQ(state(), (AdultFilterState{false, true, false}));
    // Comparing the whole object also proves that "pinUnreadable" is gone; left behind, it would
    // make the new PIN count as lost at the next start.
    EXPECT_EQ(fileSection(), (QJsonObject{{QStringLiteral("showAdult"), false},
                                          {QStringLiteral("pinHash"), sha256(QStringLiteral("4321"))}}));
    await(adultFilterProvider().setShowAdult(true));
    EXPECT_TRUE(await(adultFilterProvider().verifyPin(QStringLiteral("4321"))));
}

TEST_F(AdultFilterTest, AChangeIsSeenBeforeItsWriteCompletes) {
    AdultFilterNotifier &filter = adultFilterProvider();
    await(filter.future());
    // The result is held without awaiting it, so the state below is read while the change is still
    // pending. Awaiting it afterwards lets the write finish before the test ends.
    auto change = filter.setShowAdult(true);
    EXPECT_EQ(state(), (AdultFilterState{true, false}));
    await(std::move(change));
}

TEST_F(AdultFilterTest, AFailedWriteIsReportedAndNotShownAsSaved) {
    AdultFilterNotifier &filter = adultFilterProvider();
    // Gives a known saved state, switch off and PIN set, to which both failed changes below must
    // return.
    await(filter.setPin(QStringLiteral("1234")));
    // The file must go first, since a folder cannot be created under a name that a file still
    // holds.
    ASSERT_TRUE(QFile::remove(settingsFile()));
    ASSERT_TRUE(QDir().mkpath(settingsFile())); // a folder where the file should be
    morvet::test::LogCapture log;

    EXPECT_THROW(await(filter.setShowAdult(true)), AppError);
    EXPECT_EQ(state(), (AdultFilterState{false, true}));
    EXPECT_THROW(await(filter.clearPin()), AppError);
    EXPECT_EQ(state(), (AdultFilterState{false, true}));
    EXPECT_TRUE(await(filter.verifyPin(QStringLiteral("1234")))) << "the PIN the file holds still counts";
    EXPECT_TRUE(log.contains(QStringLiteral("appPrefs.write FAILED")));

    // Once the file can be written again, another section's write does not
    // carry the unsaved change with it.
    ASSERT_TRUE(QDir(settingsFile()).removeRecursively());
    // The old file was deleted above, so the PIN hash expected below can come only from what the
    // store holds in memory. That copy must therefore be the last saved one, without the failed
    // switch-on or the failed clearing.
    await(appPrefsStore().writeSection(QStringLiteral("subtitle"), QJsonObject{{QStringLiteral("size"), 40}}));
    EXPECT_EQ(fileSection(), (QJsonObject{{QStringLiteral("showAdult"), false},
                                          {QStringLiteral("pinHash"), sha256(QStringLiteral("1234"))}}));
}

} // namespace
