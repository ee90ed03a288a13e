/*
 * Checks how a person's credits are matched to the library, sorted into a timeline and turned into
 * facts, first through free functions and then through the view model. The page tests run against
 * a local fake TMDB server and, where a library is needed, a fake panel. The fixture writes
 * settings that point at the fake server before a view model exists. Results arrive
 * asynchronously, so those tests start the view model and then wait on its state before reading
 * the lists.
 */
#include "features/tmdb/person_view_model.h"

#include "core/config/app_paths.h"
#include "core/l10n/locale_notifier.h"
#include "core/platform/secret_store.h"
#include "core/router/nav_throttle.h"
#include "core/router/router.h"
#include "features/sources/source_providers.h"

#include "support/fake_tmdb.h"
#include "support/fake_xtream_panel.h"
#include "support/library_fixture.h"
#include "tmdb_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::FakeTmdb;
using morvet::test::waitUntil;

namespace {

MediaItem item(const QString &streamId, const QString &name, MediaKind kind, const QString &sourceId = "s1") {
    MediaItem::Fields f;
    f.sourceId = sourceId;
    f.streamId = streamId;
    f.name = name;
    f.kind = kind;
    return MediaItem(std::move(f));
}

// Sets title, date and character and leaves the other fields at their defaults, so the expected
// matches below cannot depend on a media type or an id.
TmdbPersonCredit credit(const QString &title, const QString &date = {}, const QString &character = {}) {
    TmdbPersonCredit c;
    c.title = title;
    c.date = date;
    c.character = character;
    return c;
}

// The source id is part of each entry because the same film name occurs in more than one source,
// and the order is kept so that tests can check it too.
QStringList names(const MediaItemList &items) {
    QStringList out;
    for (const MediaItem &i : items)
        out.append(i.sourceId() + ":" + i.name());
    return out;
}

class PersonPageTest : public morvet::test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here before files are written.
        if (HasFatalFailure())
            return;
        // The locale is fixed to English because the tests compare translated labels such as
        // "Known for". Both base URLs lead to the fake server, so lookups do not reach the real
        // service.
        QJsonObject settings{{"locale", "en"}, {"tmdb_api_base", tmdb.baseUrl()}, {"tmdb_image_base", tmdb.baseUrl()}};
        writeFile(AppPaths::userSettingsFile(), QJsonDocument(settings).toJson());
        await(localeProvider().future());
    }
    void TearDown() override {
        // The scope goes first, while the panel is still alive, so that nothing it holds outlives
        // the server it talks to.
        AppScope::resetForTesting();
        m_panel.reset();
        LibraryTest::TearDown();
    }

    FakeTmdb tmdb{QStringLiteral("tmdb-person-key")};
    std::unique_ptr<test::FakeXtreamPanel> m_panel;
};

// A key is lower case, with runs of other characters turned into one space and a separate
// four-digit year dropped. "Léon" becomes "l on" because é counts as a separator, while "Heat2000"
// keeps its digits because they are part of a word. A title that is just a number, such as "1917",
// has an empty key.
TEST(PersonMatch, MatchKeys) {
    const std::pair<const char *, const char *> cases[] = {
        {"Heat (1995)", "heat"},
        {"HEAT 1995", "heat"},
        {"TR: Heat", "tr heat"},
        {"Léon", "l on"},
        {"Blade Runner 2049", "blade runner"},
        {"1917", ""},
        {"Heat2000", "heat2000"},
        {"  Se7en  [4K] ", "se7en 4k"},
        {"(2001)", ""},
    };
    for (const auto &[title, key] : cases)
        EXPECT_EQ(personMatchKey(QString::fromUtf8(title)), QString::fromUtf8(key)) << title;
}

// Matching compares whole keys and returns items in library order. The credits give "heat" and "am
// lie": "TR: Heat" fails as "tr heat", "Amelie" fails as "amelie", and the live channel is left
// out although its key is "heat". The series does match, as do copies of one film in two sources.
TEST(PersonMatch, CatalogueMatchTable) {
    const MediaItemList library{
        item("1", "HEAT 1995", MediaKind::Movie),
        item("2", "TR: Heat", MediaKind::Movie),
        item("3", "Heat", MediaKind::Live),
        item("4", "Amelie", MediaKind::Movie),
        item("5", "Amélie (2001)", MediaKind::Movie),
        item("6", "Heat", MediaKind::Series, "s2"),
        item("7", "Collateral", MediaKind::Movie),
        item("8", "Heat (1995)", MediaKind::Movie, "s2"),
    };
    // The keys belong to one library list and are shared; the later checks compare the pointers,
    // not the contents.
    const std::shared_ptr<const CatalogueMatchKeys> keys = catalogueMatchKeys(library);
    EXPECT_EQ(names(matchCatalog({credit("Heat (1995)"), credit("Amélie")}, *keys)),
              QStringList({"s1:HEAT 1995", "s1:Amélie (2001)", "s2:Heat", "s2:Heat (1995)"}));
    // Nothing to match: no credits, or only titles that normalise to nothing.
    EXPECT_TRUE(matchCatalog({}, *keys).isEmpty());
    EXPECT_TRUE(matchCatalog({credit(""), credit("(1995)")}, *keys).isEmpty());
    // The keys are made once per snapshot.
    EXPECT_EQ(catalogueMatchKeys(library), keys);
    MediaItemList other = library;
    // Changing the copy makes it a different snapshot, so it must get its own keys rather than the
    // cached ones.
    other.append(item("9", "Heat", MediaKind::Movie));
    EXPECT_NE(catalogueMatchKeys(other), keys);
}

// Dates without a four-digit year at the start count as undated. B, D and F therefore follow C
// from 1999 and stay in their input order, while A precedes E because May is later than January
// within 2021.
TEST(PersonMatch, TimelineNewestFirstUndatedLast) {
    const QList<TmdbPersonCredit> credits{credit("A", "2021-05-01"), credit("B"), credit("C", "1999"),
                                          credit("D", "19"), credit("E", "2021-01-01"), credit("F", "abcd-01")};
    QStringList order;
    for (const TmdbPersonCredit &c : actingTimeline(credits))
        order.append(c.title);
    EXPECT_EQ(order, QStringList({"A", "E", "C", "B", "D", "F"}));
    EXPECT_EQ(creditYear("2021-05-01"), 2021);
    EXPECT_FALSE(creditYear("19"));
    EXPECT_FALSE(creditYear("abcd"));
}

TEST_F(PersonPageTest, BirthLineAndFacts) {
    EXPECT_EQ(formatBirthLine("1963-12-18", 61), "1963-12-18 (61 years)");
    EXPECT_EQ(formatBirthLine("1963-12-18", std::nullopt), "1963-12-18");

    // The age is taken at death, not today: 2001 minus 1940 is 61, but 3 February comes before the
    // birthday on 25 April, which leaves 60.
    TmdbPerson person;
    person.knownForDepartment = "Acting";
    person.birthday = "1940-04-25";
    person.deathday = "2001-02-03";
    person.placeOfBirth = "New York";
    person.alsoKnownAs = {"Al", "Alfredo"};
    person.gender = 3;
    person.credits = {credit("Heat")};
    QStringList facts;
    for (const TmdbRowModel::Row &row : personFacts(person))
        facts.append(row.title + "=" + row.detail);
    EXPECT_EQ(facts, QStringList({"Known for=Acting", "Known credits=1", "Gender=Non-binary",
                                  "Born=1940-04-25 (60 years)", "Died=2001-02-03", "Place of birth=New York",
                                  "Also known as=Al\nAlfredo"}));

    // A birthday that cannot be parsed is shown as it stands, without an age, and empty fields
    // produce no row.
    TmdbPerson bare;
    bare.birthday = "unknown";
    facts.clear();
    for (const TmdbRowModel::Row &row : personFacts(bare))
        facts.append(row.title + "=" + row.detail);
    // Gender 0: no entry; no credits: no count of them.
    EXPECT_EQ(facts, QStringList({"Born=unknown"}));
}

TEST_F(PersonPageTest, ShowsThePersonWithLibraryCardsAndOpensThem) {
    // The key has to be stored before start(), since without one no request is made at all.
    await(secrets().write(QStringLiteral("tmdb_api_key"), tmdb.apiKey()));
    // The view model is given just a name, so it searches first and then loads the details with
    // the id 1158 from the result.
    tmdb.setReply("/3/search/person", R"({"results":[{"id":1158,"name":"Al Pacino"}]})");
    tmdb.setReply("/3/person/1158", R"({"id":1158,"name":"Al Pacino","biography":"  An actor.  ","gender":2,
        "combined_credits":{"cast":[
          {"id":949,"media_type":"movie","title":"Heat","release_date":"1995-12-15","character":"Hanna","popularity":9},
          {"id":1,"media_type":"tv","name":"Angels in America","first_air_date":"2003-12-07","popularity":5},
          {"id":2,"media_type":"movie","title":"Untitled Project","popularity":1}]}})");
    // The panel offers a live channel called "Heat" and an unrelated film next to the one that
    // should match, so a wrong match would show up as an extra card.
    m_panel = std::make_unique<test::FakeXtreamPanel>();
    m_panel->setList("get_live_streams", QJsonArray{QJsonObject{{"num", 1}, {"name", "Heat"}, {"stream_id", 5}}});
    m_panel->setList("get_series", {});
    m_panel->setList("get_vod_streams",
                     QJsonArray{QJsonObject{{"num", 1}, {"name", "Heat (1995)"}, {"stream_id", 1000}, {"container_extension", "mp4"}},
                                QJsonObject{{"num", 2}, {"name", "Up"}, {"stream_id", 1001}, {"container_extension", "mp4"}}});
    await(sourcesProvider().addSource(std::make_shared<XtreamSource>(m_panel->source("p"))));

    NavThrottle throttle(clock());
    Router router(throttle);
    PersonViewModel vm;
    vm.setName("Al Pacino");
    vm.setRouter(&router);
    QSignalSpy matched(&vm, &PersonViewModel::libraryMatched);
    vm.start();
    EXPECT_TRUE(vm.loading());
    // Waits for both conditions, since a found person alone does not mean that the library cards
    // are filled.
    ASSERT_TRUE(waitUntil([&] { return vm.found() && vm.library()->count() > 0; }));
    EXPECT_EQ(vm.personName(), "Al Pacino");
    EXPECT_EQ(vm.biography(), "An actor.");
    EXPECT_EQ(names(vm.library()->items()), QStringList({"p:Heat (1995)"}));
    EXPECT_EQ(vm.knownFor()->count(), 3);
    QStringList years;
    for (const TmdbRowModel::Row &row : vm.timeline()->rows())
        years.append(row.year + " " + row.title + (row.detail.isEmpty() ? "" : " / " + row.detail));
    // The undated project gets "-" for its year and comes last. A credit without a character has
    // no detail text.
    EXPECT_EQ(years, QStringList({"2003 Angels in America", "1995 Heat / as Hanna", "- Untitled Project"}));

    // Opening a card goes through the router that was set above; the route is made of the kind,
    // the source id and the stream id.
    vm.openLibraryItem(0);
    EXPECT_EQ(router.location(), "/movie/p/1000");

    // The breakpoint.
    vm.setWidth(899);
    // The limit is inclusive: 899 is still narrow and 900 is wide.
    EXPECT_FALSE(vm.wide());
    vm.setWidth(900);
    EXPECT_TRUE(vm.wide());
}

// A missing key ends the loading as "not found" with an empty error text, and the request count
// proves that the server was never asked.
TEST_F(PersonPageTest, WithoutAKeyThePersonIsNotFound) {
    PersonViewModel vm;
    vm.setName("Nobody");
    vm.start();
    ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
    EXPECT_FALSE(vm.found());
    EXPECT_EQ(vm.error(), "");
    EXPECT_EQ(tmdb.requestCount(), 0);
}

} // namespace
