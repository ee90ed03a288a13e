/*
 * Checks that the catalogue's snapshot in memory holds what a fresh read of the table gives, row
 * for row and in the same order. Loads go through SourceRepository, which writes the table;
 * expectSnapshotEqualsTable() then reads both sides and compares them as text, along with the
 * lists derived from them. Because a snapshot may be kept and updated or built from scratch, the
 * long run of changes is done both ways. Further cases cover when the same snapshot object is
 * handed out again, the order of a first read, callers that arrive during it, and a read that
 * fails.
 */
#include "features/sources/catalogue.h"

#include "core/network/http_client.h"
#include "features/library/adult_content.h"
#include "features/sources/source_providers.h"
#include "features/sources/source_repository.h"

#include "support/fake_xtream_panel.h"
#include "support/library_fixture.h"
#include "support/source_rows.h"
#include "support/test_http_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>

#include <cmath>
#include <functional>
#include <limits>

using namespace morvet;
using morvet::test::await;

namespace {

// A whole second in UTC, so adding 1234 milliseconds below gives a time whose fraction is lost
// when it is stored in seconds.
const QDateTime kT0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// The id is left unset and comes from the item itself: source "a" and stream "3" give "a|3" for
// live items and films. A null name becomes "Item 3", while an empty one that is not null is kept.
MediaItem item(const QString &sourceId, const QString &streamId, MediaKind kind, QString name = {}) {
    MediaItem::Fields f;
    f.sourceId = sourceId;
    f.streamId = streamId;
    f.name = name.isNull() ? QStringLiteral("Item ") + streamId : name;
    f.streamUrl = QStringLiteral("http://cdn.example/") + streamId + QStringLiteral(".ts");
    f.kind = kind;
    return MediaItem(std::move(f));
}

// Qt compares a null string equal to an empty one, so a plain comparison would miss a difference
// between the two.
QString text(const QString &value) { return value.isNull() ? QStringLiteral("<null>") : QLatin1Char('"') + value + '"'; }

// Every field of an item, with null texts and the time's zone told apart.
QString described(const MediaItem &i) {
    const MediaItem::Fields &f = i.fields();
    // Comparing texts instead of items makes two NaN ratings comparable and lets a failed check
    // print the fields that differ.
    QStringList parts{text(f.id),           text(f.sourceId),     text(f.streamId),   text(f.name),
                      text(f.logoUrl),      text(f.backdropUrl),  text(f.streamUrl),  text(f.categoryId),
                      text(f.categoryName), mediaKindName(f.kind), text(f.plot),       text(f.epgChannelId)};
    parts << (f.year ? QString::number(*f.year) : QStringLiteral("-"));
    parts << (f.rating ? QString::number(*f.rating) : QStringLiteral("-"));
    // The time's spec is added as a number, so the same clock reading in UTC and in local time
    // gives two different texts.
    parts << (f.addedAt.isValid() ? f.addedAt.toString(Qt::ISODateWithMs) + QString::number(int(f.addedAt.timeSpec()))
                                  : QStringLiteral("-"));
    return parts.join(QLatin1Char(' '));
}

QStringList described(const MediaItemList &items) {
    QStringList out;
    for (const MediaItem &i : items)
        out << described(i);
    return out;
}

// The password "pl#1" becomes "pl%231". Left as it is, the # would start the fragment and cut the
// address short.
QString encoded(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// A playlist behind a panel's "get.php" whose stream and logo addresses spell
// the account, so the stored rows hold templates of both.
struct AccountPlaylist {
    // The route below captures this object's address, so it has to stay where it was made while
    // the server runs.
    test::TestHttpServer server;
    QString password = QStringLiteral("pl#1");

    AccountPlaylist() {
        server.route("/get.php", [this](const test::TestRequest &) {
            // Built at the time of the request, when the server's address is known. The account is
            // spelled here in the same encoding as in source(), so it can be recognised in the
            // addresses.
            const QString base = server.baseUrl();
            const QString account = "/bob/" + encoded(password) + "/";
            const QString body = "#EXTM3U\n#EXTINF:-1 tvg-id=\"one\" tvg-logo=\"" + base + "/images" + account +
                                 "1.png\" group-title=\"News\",One\n" + base + "/live" + account +
                                 "1.ts\n#EXTINF:-1 tvg-id=\"two\" group-title=\"XXX Night\",Two\n" + base + "/movie" +
                                 account + "2.mkv\n";
            return test::TestResponse::text(body.toUtf8());
        });
    }
    // A new object on each call, but with the same id and address, so loading it twice counts as a
    // refresh of one source.
    IptvSourcePtr source() const {
        return std::make_shared<M3uSource>("m", "Playlist", kT0,
                                           server.baseUrl() + "/get.php?username=bob&password=" + encoded(password));
    }
};

// The snapshot against what a fresh read of the table gives, for the whole
// list and for every derived list.
class CatalogueTest : public test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // Made after the base SetUp, whose database, client and secrets it works with.
        m_repo = std::make_unique<SourceRepository>(db(), httpClient(), secrets());
        // The sources whose rows the cases write (only listed sources' rows are).
        test::listSources(db(), {"a", "b", "c", "p", "q", "r"});
    }
    void TearDown() override {
        // Released first, because the base TearDown takes apart what the repository uses.
        m_repo.reset();
        LibraryTest::TearDown();
    }
    SourceRepository &repo() { return *m_repo; }

    // Reads the snapshot and the table separately and compares them in full, then compares the
    // derived lists for four kinds, adult shown or hidden, and with or without details: sixteen
    // comparisons. A failed ASSERT ends this helper, while the case goes on to its next step.
    void expectSnapshotEqualsTable(const std::string &step) {
        SCOPED_TRACE(step);
        const CatalogueSnapshotPtr snapshot = await(repo().catalogue().snapshot());
        const MediaItemList table = await(repo().cachedItems());
        ASSERT_EQ(described(snapshot->items), described(table));
        // The loop below indexes the flags by the table's rows, so a difference in length has to
        // stop here.
        ASSERT_EQ(snapshot->adult.size(), size_t(table.size()));
        for (qsizetype i = 0; i < table.size(); ++i)
            EXPECT_EQ(snapshot->adult[size_t(i)] != 0, isAdult(table[i])) << i;

        // The last item gets a cover and the first one a backdrop alone, so both sorts of artwork
        // are merged in. With a single row both entries fall on the same id, and the backdrop
        // replaces the cover.
        DetailsById details;
        if (!table.isEmpty()) {
            MediaDetail artwork;
            artwork.coverUrl = QStringLiteral("http://img.example/cover.jpg");
            details.insert(table.last().id(), artwork);
            MediaDetail backdropOnly;
            backdropOnly.backdropUrl = QStringLiteral("http://img.example/back.jpg");
            details.insert(table.first().id(), backdropOnly);
        }
        const std::optional<MediaKind> kinds[] = {std::nullopt, MediaKind::Live, MediaKind::Movie, MediaKind::Series};
        for (const std::optional<MediaKind> kind : kinds) {
            // The expected side is queried by kind, while the snapshot's side is picked from its
            // whole list, so this also checks the order after filtering.
            const MediaItemList ofKind = kind ? await(repo().cachedItems(kind)) : table;
            for (const bool showAdult : {false, true}) {
                for (const DetailsById &map : {DetailsById(), details}) {
                    SCOPED_TRACE(QStringLiteral("kind %1, adult %2, details %3")
                                     .arg(kind ? mediaKindName(*kind) : QStringLiteral("all"))
                                     .arg(showAdult)
                                     .arg(map.size())
                                     .toStdString());
                    EXPECT_EQ(described(libraryItemsOf(snapshot, kind, showAdult, map)),
                              described(filteredLibraryItems(ofKind, showAdult, map)));
                }
            }
        }
    }

    std::unique_ptr<SourceRepository> m_repo;
};

class CatalogueChangesTest : public CatalogueTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CatalogueChangesTest, TheSnapshotEqualsAFreshReadOfTheTableAfterEveryChange) {
    // Kept from the start (every change goes into the snapshot), or read
    // only after all of them.
    const bool keptFromTheStart = GetParam();
    if (keptFromTheStart) {
        // Asking once while the table is empty makes the catalogue hold a snapshot, so the later
        // loads have to be worked into it.
        EXPECT_TRUE(await(repo().catalogue().snapshot())->items.isEmpty());
    }

    test::FakeXtreamPanel panel;
    // Both # and / have a meaning in an address, so the password has to be encoded in the stream
    // addresses and found again there.
    panel.setCredentials(QStringLiteral("alice"), QStringLiteral("s#cret/1"));
    // The steps capture this pointer by reference. The password step replaces it, and the failed
    // load after it then runs with the new account.
    auto xtream = std::make_shared<XtreamSource>(panel.source(QStringLiteral("x")));
    AccountPlaylist playlist;

    // Fields a read gives back otherwise than they were loaded: a null name
    // and stream address ("" when read), a NaN rating (NULL), a time with
    // milliseconds in UTC (whole seconds, local), another source's id.
    MediaItem::Fields odd = item("elsewhere", "odd", MediaKind::Movie).fields();
    odd.name = QString();
    odd.streamUrl = QString();
    odd.rating = std::numeric_limits<double>::quiet_NaN();
    odd.addedAt = kT0.addMSecs(1234);
    odd.categoryName = QStringLiteral("Adults only");
    MediaItem::Fields taken = item("b", "2", MediaKind::Live).fields();
    // Ids of live items and films are spelled alike, so this live id is also that of a's film "2".
    taken.id = MediaItem::makeId(QStringLiteral("a"), QStringLiteral("2"), MediaKind::Live); // replaces a's row of that id

    // The order matters, as each step starts from the table the last one left. Worked example:
    // with b as x, y and a as 1, 4, the rows read b|x, a|1, b|y, a|4; once b is written again they
    // read a|1, b|x, a|4, b|y, although b's items are the same.
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"a first load",
         [&] {
             await(repo().cacheItems("a", {item("a", "1", MediaKind::Live), item("a", "2", MediaKind::Movie),
                                           item("a", "3", MediaKind::Series, "Naughty nights"), MediaItem(odd)}));
         }},
        {"b interleaves by position", [&] {
             await(repo().cacheItems("b", {item("b", "x", MediaKind::Live), item("b", "y", MediaKind::Movie)}));
         }},
        {"a again comes after b at equal positions",
         [&] { await(repo().cacheItems("a", {item("a", "1", MediaKind::Live, "One"), item("a", "4", MediaKind::Movie)})); }},
        {"b written again unchanged comes after a at equal positions", [&] {
             await(repo().cacheItems("b", {item("b", "x", MediaKind::Live), item("b", "y", MediaKind::Movie)}));
         }},
        {"repeated ids keep the last one at its own position", [&] {
             // The load has three entries and leaves two rows: "2" at position 1 and "Later" at
             // position 2. The first "1" goes, and its position stays empty.
             await(repo().cacheItems("a", {item("a", "1", MediaKind::Live), item("a", "2", MediaKind::Movie),
                                           item("a", "1", MediaKind::Live, "Later")}));
         }},
        {"the same repeated ids again", [&] {
             await(repo().cacheItems("a", {item("a", "1", MediaKind::Live), item("a", "2", MediaKind::Movie),
                                           item("a", "1", MediaKind::Live, "Later")}));
         }},
        {"an id taken over from another source",
         [&] { await(repo().cacheItems("b", {item("b", "x", MediaKind::Live), MediaItem(taken)})); }},
        {"the id taken over again", [&] { await(repo().cacheItems("b", {item("b", "x", MediaKind::Live), MediaItem(taken)})); }},
        {"a panel with stream templates", [&] {
             await(repo().upsertSource(xtream));
             await(repo().loadSource(xtream));
         }},
        {"a playlist with stream and logo templates", [&] {
             await(repo().upsertSource(playlist.source()));
             await(repo().loadSource(playlist.source()));
         }},
        {"the panel and the playlist loaded again unchanged", [&] {
             await(repo().loadSource(xtream));
             await(repo().loadSource(playlist.source()));
         }},
        {"the panel's password changes", [&] {
             // The source is saved but not loaded again. The stored rows hold templates, so their
             // addresses must show the new password at once, in the snapshot as in the table.
             panel.setCredentials(QStringLiteral("alice"), QStringLiteral("n3w?pass"));
             xtream = std::make_shared<XtreamSource>(panel.source(QStringLiteral("x")));
             await(repo().upsertSource(xtream));
         }},
        {"a failed load changes nothing", [&] {
             // One of the panel's lists answers with a web page, so the load throws. What was
             // stored before must still be there in full.
             panel.setFault(test::FakeXtreamPanel::Fault::HtmlPage, QStringLiteral("get_vod_streams"));
             EXPECT_ANY_THROW(await(repo().loadSource(xtream)));
             panel.clearFaults();
         }},
        {"a removed source leaves", [&] { await(repo().deleteSource(QStringLiteral("x"))); }},
        {"an empty load empties its source", [&] { await(repo().cacheItems("a", {})); }},
    };
    for (const auto &[name, step] : steps) {
        step();
        // In the other run nothing asks for the snapshot until the end, so the single check there
        // is a true first read.
        if (keptFromTheStart)
            expectSnapshotEqualsTable(name);
    }
    expectSnapshotEqualsTable("at the end");
    // The last two steps remove rows. This makes sure the final comparison was not between two
    // empty lists.
    EXPECT_FALSE(await(repo().catalogue().snapshot())->items.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(ReadWhen, CatalogueChangesTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             // These names become part of the test's name, where GoogleTest takes
                             // letters, digits and underscores.
                             return info.param ? "KeptFromTheStart" : "ReadAtTheEnd";
                         });

TEST_F(CatalogueTest, SnapshotsAreImmutableAndAnUnchangedCatalogueGivesTheSameOne) {
    await(repo().cacheItems("a", {item("a", "1", MediaKind::Live), item("a", "2", MediaKind::Movie)}));
    const CatalogueSnapshotPtr first = await(repo().catalogue().snapshot());
    // The pointers are compared, not the contents: an unchanged catalogue gives back the same
    // object, so a screen can see cheaply that nothing is new.
    EXPECT_EQ(await(repo().catalogue().snapshot()), first);
    // A load of equal items (a refresh where nothing changed) keeps it.
    await(repo().cacheItems("a", {item("a", "1", MediaKind::Live), item("a", "2", MediaKind::Movie)}));
    EXPECT_EQ(await(repo().catalogue().snapshot()), first);
    // Any field that differs does not, nor does another order.
    MediaItem::Fields rated = item("a", "2", MediaKind::Movie).fields();
    rated.rating = 7.5;
    // The loads run one after another and are compared with the one before: a rating added, a name
    // changed, the order turned round, an item gone.
    const QList<QList<MediaItem>> changed = {
        {item("a", "1", MediaKind::Live), MediaItem(rated)},
        {item("a", "1", MediaKind::Live), item("a", "2", MediaKind::Movie, "Renamed")},
        {item("a", "2", MediaKind::Movie), item("a", "1", MediaKind::Live)},
        {item("a", "1", MediaKind::Live)},
    };
    CatalogueSnapshotPtr before = first;
    for (const QList<MediaItem> &load : changed) {
        await(repo().cacheItems("a", load));
        const CatalogueSnapshotPtr after = await(repo().catalogue().snapshot());
        // The older snapshot is still held here, so a new one cannot be given its address and pass
        // for it by chance.
        EXPECT_NE(after, before);
        EXPECT_EQ(described(after->items), described(load));
        before = after;
    }
    await(repo().cacheItems("a", {item("a", "1", MediaKind::Live), item("a", "2", MediaKind::Movie)}));
    // The contents equal those of first again, but changes lie between, so a new object is given.
    // Being the same is judged against the latest snapshot, not against earlier ones.
    ASSERT_NE(await(repo().catalogue().snapshot()), first);

    // With an id that repeats in the load (two entries of one playlist
    // that are the same, say), as the table keeps it: the last one at its
    // place.
    const QList<MediaItem> repeated = {item("a", "1", MediaKind::Live), item("a", "2", MediaKind::Movie),
                                       item("a", "1", MediaKind::Live, "Again")};
    await(repo().cacheItems("a", repeated));
    const CatalogueSnapshotPtr collapsed = await(repo().catalogue().snapshot());
    // The load has three entries and the snapshot two. Compared before the repeated id is
    // collapsed, they would look different and an equal refresh would give a new snapshot.
    await(repo().cacheItems("a", repeated));
    EXPECT_EQ(await(repo().catalogue().snapshot()), collapsed);
    await(repo().cacheItems("a", {item("a", "3", MediaKind::Live)}));
    const CatalogueSnapshotPtr second = await(repo().catalogue().snapshot());
    EXPECT_NE(second, first);
    EXPECT_EQ(first->items.size(), 2); // what a screen holds stays as it was
    ASSERT_EQ(second->items.size(), 1);
    EXPECT_EQ(second->items[0].id(), "a|3");
}

// The first read of a table that several loads wrote, against the table read
// in position order: sources interleave by position, and at equal positions
// the rows come in the order they were written.
struct FirstReadCase {
    const char *name;
    // Written in this order, which decides between rows at equal positions. A source named twice
    // has its first rows replaced, and an id with a bar in it is taken as it stands.
    std::vector<std::pair<QString, QStringList>> loads; // source, stream ids
    QStringList ids; // the snapshot's ids, in order (none given: only compared with the table)
};

// Without this, GoogleTest would print the parameter as raw bytes. It is found because it stands
// in the type's own namespace.
void PrintTo(const FirstReadCase &c, std::ostream *os) { *os << c.name; }

class CatalogueFirstReadTest : public CatalogueTest, public ::testing::WithParamInterface<FirstReadCase> {};

// streams("p", 3) gives p0, p1, p2.
QStringList streams(const QString &prefix, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << prefix + QString::number(i);
    return out;
}

TEST_P(CatalogueFirstReadTest, TheSnapshotFollowsThePositionsThenTheWriteOrder) {
    // Kinds whose ids are "<source>|<stream id>" (a series' is marked).
    const MediaKind kinds[] = {MediaKind::Live, MediaKind::Movie};
    for (const auto &[source, ids] : GetParam().loads) {
        QList<MediaItem> load;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            // The part after the last bar is the stream id: "a|2" gives "2", and a plain "x" stays
            // "x". The kinds alternate, so the lists by kind have rows too.
            MediaItem::Fields f = item(source, ids[i].section(u'|', -1), kinds[i % 2]).fields();
            if (ids[i].contains(u'|'))
                f.id = ids[i]; // an id of another source's, taken over
            load.append(MediaItem(std::move(f)));
        }
        await(repo().cacheItems(source, load));
    }
    if (!GetParam().ids.isEmpty()) {
        // Nothing has asked for the snapshot before this point, so it is built from the rows of
        // all the loads at once.
        QStringList ids;
        for (const MediaItem &i : await(repo().catalogue().snapshot())->items)
            ids << i.id();
        EXPECT_EQ(ids, GetParam().ids);
    }
    expectSnapshotEqualsTable(GetParam().name);
}

// Third case traced: b's second load drops z and puts x and y behind the others. Position 0 then
// holds a|1, c|k, b|x and position 1 holds a|2, b|y. The last case leaves 2500 rows of p, 3000 of
// q and 4000 of r, 9500 in all, too many to list, so it is checked against the table alone.
INSTANTIATE_TEST_SUITE_P(
    Loads, CatalogueFirstReadTest,
    ::testing::Values(
        FirstReadCase{"one source", {{"a", {"1", "2", "3"}}}, {"a|1", "a|2", "a|3"}},
        FirstReadCase{"two sources interleave",
                      {{"b", {"x", "y", "z"}}, {"a", {"1", "2", "3", "4", "5"}}},
                      {"b|x", "a|1", "b|y", "a|2", "b|z", "a|3", "a|4", "a|5"}},
        FirstReadCase{"a source written again comes last among equals",
                      {{"b", {"x", "y", "z"}}, {"a", {"1", "2"}}, {"c", {"k"}}, {"b", {"x", "y"}}},
                      {"a|1", "c|k", "b|x", "a|2", "b|y"}},
        FirstReadCase{"a repeated id keeps its last position", {{"a", {"1", "2", "1"}}}, {"a|2", "a|1"}},
        FirstReadCase{"an id taken over from another source moves to its new position",
                      {{"a", {"1", "2", "3"}}, {"b", {"x", "a|2"}}},
                      {"a|1", "b|x", "a|2", "a|3"}},
        FirstReadCase{"three sources over several chunks, one written twice",
                      {{"p", streams("p", 5000)},
                       {"q", streams("q", 3000)},
                       {"r", streams("r", 4000)},
                       {"p", streams("n", 2500)}},
                      {}}),
    [](const ::testing::TestParamInfo<FirstReadCase> &info) {
        // The same text serves as the trace message and as the test's name. For the name, spaces
        // become underscores and commas go.
        QString name = QString::fromUtf8(info.param.name);
        name.replace(u' ', u'_');
        name.remove(u',');
        return name.toStdString();
    });

// Screens ask for the snapshot while the first read's rows are still being
// made into it: they all get that snapshot, and the table is read once (each
// read asks for the accounts once).
TEST_F(CatalogueTest, CallersDuringTheFirstReadShareItsSnapshot) {
    // Many rows, so that building the snapshot lasts long enough for further callers to arrive
    // while it is going on.
    QList<MediaItem> items;
    for (int i = 0; i < 20000; ++i)
        items.append(item("a", QString::number(i), MediaKind::Movie));
    await(repo().cacheItems("a", items));
    int reads = 0;
    // A catalogue of its own beside the repository's, so that its first read has not happened yet
    // and the accounts it asks for can be counted.
    Catalogue catalogue(db(), [&reads]() -> QCoro::Task<StreamAccounts> {
        ++reads;
        co_return StreamAccounts();
    });
    std::vector<CatalogueSnapshotPtr> got;
    int asked = 0;
    const auto ask = [&]() -> QCoro::Task<> {
        ++asked;
        auto waiting = catalogue.snapshot();
        got.push_back(co_await waiting);
    };
    // The tasks are kept until the end of the case, as they are still waiting when the next caller
    // comes.
    std::vector<QCoro::Task<>> callers;
    QElapsedTimer clock;
    clock.start();
    // One more caller joins on each turn, and the event loop gets about a millisecond in between,
    // until the first answer is in. The limit of 30 seconds keeps a read that does not finish from
    // hanging the run.
    while (got.empty() && clock.elapsed() < 30'000) {
        callers.push_back(ask());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // The first answer ends the loop, but others may still be waiting. Once this holds there is at
    // least one snapshot, so front() below is valid.
    ASSERT_TRUE(test::waitUntil([&] { return int(got.size()) == asked; }, 30'000));
    for (const CatalogueSnapshotPtr &snapshot : got)
        EXPECT_EQ(snapshot, got.front());
    EXPECT_EQ(got.front()->items.size(), items.size());
    EXPECT_EQ(reads, 1);
}

TEST_F(CatalogueTest, AnUnreadableTableFailsTheSnapshotAndALaterCallReadsAgain) {
    await(repo().cacheItems("a", {item("a", "1", MediaKind::Live)}));
    // Renaming makes the query fail and keeps the row, so the table can be put back just as it
    // was.
    await(db().customStatement("ALTER TABLE cached_channels RENAME TO cached_channels_away"));
    EXPECT_ANY_THROW(await(repo().catalogue().snapshot()));
    await(db().customStatement("ALTER TABLE cached_channels_away RENAME TO cached_channels"));
    // The failure must not be remembered: the next call starts a new read and finds the row.
    EXPECT_EQ(await(repo().catalogue().snapshot())->items.size(), 1);
}

} // namespace
