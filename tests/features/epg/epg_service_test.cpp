/*
 * Runs the guide service, its notifier and the database behind them against a local HTTP server,
 * from the address asked to the rows stored and the snapshot shown. A test sets replies by path,
 * then either fetches one source through the service or lets the notifier load and refresh its
 * sources. Fetched guides, stored rows and the shown snapshot are checked apart, because a failed
 * or empty reply must leave the older guide in place. Others check that downloads leave no file
 * behind, that failures reach the log and the source's tile, and that the refresh keeps its time.
 */
#include "features/epg/epg_providers.h"

#include "background_activities.h"
#include "core/config/app_paths.h"
#include "core/l10n/locale_notifier.h"
#include "core/db/app_database.h"
#include "core/state/scheduler.h"
#include "features/epg/gzip_reader.h"
#include "features/epg/guide_download.h"
#include "features/sources/source_providers.h"
#include "features/sources/sources_list_view_model.h"

#include "support/library_fixture.h"
#include "support/gzip.h"
#include "support/source_rows.h"
#include "support/log_capture.h"
#include "support/test_http_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

// m3u() adds its age to this in seconds, so a test can give its sources different creation times.
const QDateTime kCreated = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// One programme element of a served guide. The texts go into the XML unescaped, so a bare "&" or
// "<" in a title would make the guide malformed; extra must itself be markup.
struct Entry {
    const char *channel;
    const char *title;
    const char *start; // XMLTV time
    const char *stop;
    const char *extra = ""; // more children of the programme
};

// An empty list still gives a well-formed guide, one with no programme in it. The lines before the
// first programme take 56 bytes, which matters to the test that cuts a guide short.
QByteArray guide(const QList<Entry> &entries) {
    QByteArray text = "<?xml version=\"1.0\"?>\n<!-- served for the test -->\n<tv>\n";
    for (const Entry &e : entries)
        text += QByteArray("<programme channel=\"") + e.channel + "\" start=\"" + e.start + "\" stop=\"" + e.stop +
                "\"><title>" + e.title + "</title>" + e.extra + "</programme>\n";
    return text + "</tv>\n";
}

QStringList titlesOf(const EpgSnapshot &snapshot, const QString &source, const QString &channel) {
    QStringList list;
    for (const EpgProgram &p : snapshot.programs(source, channel))
        list << p.title();
    return list;
}

class EpgServiceTest : public morvet::test::LibraryTest {
protected:
    // The reply is looked up when a request arrives, so a test can change what a path answers
    // between two fetches.
    void SetUp() override {
        LibraryTest::SetUp();
        m_server = std::make_unique<test::TestHttpServer>();
        // m_failing is asked first: a path in it answers 500 even if it also has a reply. A path
        // with neither gets an empty playlist, which is what /list.m3u gets in these tests.
        m_server->setFallback([this](const test::TestRequest &request) {
            if (m_failing.contains(request.path))
                return test::TestResponse::text("down", 500);
            const auto found = m_replies.constFind(request.path);
            return found != m_replies.constEnd() ? *found : test::TestResponse::text("#EXTM3U\n");
        });
    }
    // The app's objects go before the server, so a fetch still under way does not outlive the
    // address it talks to.
    void TearDown() override {
        AppScope::resetForTesting();
        m_server.reset();
        LibraryTest::TearDown();
    }

    // A null guidePath makes a source without a guide address; an empty one that is not null would
    // give the server's bare address instead. The name, "List a" for the id "a", is what the log
    // lines show.
    IptvSourcePtr m3u(const QString &id, const QString &guidePath, qint64 age = 0) {
        return std::make_shared<M3uSource>(id, "List " + id, kCreated.addSecs(age), m_server->baseUrl() + "/list.m3u",
                                           guidePath.isNull() ? QString() : m_server->baseUrl() + guidePath);
    }
    // Replaces an earlier reply for the path but does not take the path out of m_failing.
    void serve(const QString &path, const QByteArray &body) { m_replies.insert(path, test::TestResponse::withType("application/xml", body)); }
    // Counts from the start of the test, so a second fetch of one path is expected as 2, not as 1
    // more.
    int requestsTo(const QString &path) const {
        int n = 0;
        for (const test::TestRequest &r : m_server->requests())
            n += r.path == path;
        return n;
    }
    // Reads the guide back through the service, apart from what the notifier holds in its state.
    EpgSnapshot stored() { return await(epgService().loadCached()); }
    // The snapshot once the guide holds a programme with this title.
    EpgSnapshot snapshotWith(const QString &source, const QString &channel, const QString &title) {
        EpgNotifier &epg = epgProvider();
        // The state is asked again on each turn, since both the first load and a later fetch may
        // still be under way.
        EXPECT_TRUE(waitUntil([&] {
            const EpgSnapshot *s = epg.state().valueOrNull();
            return s && titlesOf(*s, source, channel).contains(title);
        })) << title.toStdString();
        const EpgSnapshot *s = epg.state().valueOrNull();
        // After a timeout the test has already failed; an empty snapshot lets it go on to its
        // other checks without following a null pointer.
        return s ? *s : EpgSnapshot();
    }

    std::unique_ptr<test::TestHttpServer> m_server;
    // Keyed by the path without its query, so "/xmltv.php" answers a panel's request whatever
    // credentials that carries.
    QHash<QString, test::TestResponse> m_replies;
    QSet<QString> m_failing;
};

} // namespace

TEST_F(EpgServiceTest, GuideAddressOfEachSourceKind) {
    // The slash at the end of the address must not be doubled before xmltv.php. The password holds
    // "&" and "#" because, unescaped, the first would begin another parameter and the second would
    // cut off the rest as a fragment.
    const XtreamSource panel("x", "Panel", kCreated, "http://panel.example:8080/", "us er", "p&ss#1");
    EXPECT_EQ(EpgService::endpointFor(panel), "http://panel.example:8080/xmltv.php?username=us%20er&password=p%26ss%231");
    EXPECT_EQ(EpgService::endpointFor(M3uSource("m", "M", kCreated, "list.m3u", "  http://epg.example/g.xml ")),
              "http://epg.example/g.xml");
    // An address of spaces only counts as none, like one that was not given.
    EXPECT_EQ(EpgService::endpointFor(M3uSource("m", "M", kCreated, "list.m3u", "   ")), std::nullopt);
    EXPECT_EQ(EpgService::endpointFor(M3uSource("m", "M", kCreated, "list.m3u")), std::nullopt);
    EXPECT_EQ(EpgService::endpointFor(DirectUrlSource("d", "D", kCreated, "http://cdn.example/1.ts")), std::nullopt);

    // The panel's guide request carries the credentials as they are.
    test::listSources(db(), {"x"});
    serve("/xmltv.php", guide({}));
    auto live = std::make_shared<XtreamSource>("x", "Panel", kCreated, m_server->baseUrl() + "/", "us er", "p&ss#1");
    await(epgService().fetchFor(live));
    // The server gives the values decoded, so this also shows that they were escaped once and not
    // twice.
    EXPECT_EQ(m_server->lastRequest().queryValue("username"), "us er");
    EXPECT_EQ(m_server->lastRequest().queryValue("password"), "p&ss#1");
}

TEST_F(EpgServiceTest, AFetchReplacesTheStoredRowsOfItsSourceOnly) {
    test::listSources(db(), {"a", "b"});
    EpgService &service = epgService();
    serve("/a.xml", guide({{"one", "Old", "20240501100000 +0000", "20240501110000 +0000"}}));
    serve("/b.xml", guide({{"two", "Other", "20240501100000 +0000", "20240501110000 +0000"}}));
    await(service.fetchFor(m3u("a", "/a.xml")));
    await(service.fetchFor(m3u("b", "/b.xml")));

    // Two programmes with one start, categories with "|" in them.
    serve("/a.xml", guide({{"one", "First", "20240501100000 +0000", "20240501103000 +0000"},
                           {"one", "Second", "20240501100000 +0000", "20240501110000 +0000",
                            "<desc>Text</desc><category>News|Live</category><category>|Edge</category>"},
                           {"zwei", "Elsewhere", "20240501090000 +0000", "20240501100000 +0000"}}));
    test::LogCapture log;
    const EpgFetch fetched = await(service.fetchFor(m3u("a", "/a.xml")));
    // The log counts programmes as they were read: three, although First gives way to Second in
    // the stored rows.
    EXPECT_TRUE(log.contains("[Morvet] EPG persisted source=a programs=3"));
    ASSERT_EQ(fetched.outcome, EpgFetch::Outcome::Replaced);
    const EpgSnapshot fresh = EpgSnapshot::fromGuides({fetched.guide});
    EXPECT_EQ(fresh.channelIds("a"), QStringList({"one", "zwei"}));
    EXPECT_EQ(titlesOf(fresh, "a", "one").size(), 2); // both, in no given order
    // At 10:45 First has ended (10:30) and Second still runs (until 11:00), so the answer does not
    // depend on the order of the two.
    EXPECT_EQ(fresh.nowPlaying("a", "one", QDateTime(QDate(2024, 5, 1), QTime(10, 45), Qt::UTC))->title(), "Second");

    // Stored: the later of the two with one start; categories split at "|".
    const EpgSnapshot back = stored();
    EXPECT_EQ(back.sourceIds(), QStringList({"b", "a"}));
    EXPECT_EQ(titlesOf(back, "a", "one"), QStringList({"Second"}));
    const EpgProgram second = back.programs("a", "one").first();
    EXPECT_EQ(second.description(), "Text");
    // Joined with "|", the two categories read "News|Live||Edge"; splitting that gives four parts,
    // the third of them empty.
    EXPECT_EQ(second.categories(), QStringList({"News", "Live", "", "Edge"}));
    EXPECT_EQ(second.start(), QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
    EXPECT_EQ(titlesOf(back, "b", "two"), QStringList({"Other"}));
}

TEST_F(EpgServiceTest, BadRepliesKeepTheStoredRows) {
    test::listSources(db(), {"s"});
    // What runs killed in the middle of their fetches left, however recent,
    // goes when the guide service starts; a download that a fetch holds
    // (another run's, say) stays.
    const QDir downloads(AppPaths::guideDownloadDir());
    // Opening a QFile for writing does not make its directory, so it has to exist first.
    ASSERT_TRUE(QDir().mkpath(downloads.path()));
    for (const char *name : {"left.xml", "older.xml"}) {
        QFile left(downloads.filePath(name));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write("<tv>");
        left.close();
    }
    // Made before the service, so that its cleaning meets a file in use next to the two left ones.
    std::unique_ptr<GuideDownload> held = GuideDownload::create();
    const QString heldName = QFileInfo(held->path()).fileName();
    // The first call in this test, and the one that starts the service: the files above must be
    // there before it.
    EpgService &service = epgService();
    // Waits, since the left files need not be gone yet when the service is returned.
    EXPECT_TRUE(waitUntil([&] { return downloads.entryList(QDir::Files) == QStringList({heldName}); }))
        << downloads.entryList(QDir::Files).join(' ').toStdString();
    held.reset();
    EXPECT_TRUE(downloads.entryList(QDir::Files).isEmpty());

    serve("/g.xml", guide({{"one", "Kept", "20240501100000 +0000", "20240501110000 +0000"}}));
    await(service.fetchFor(m3u("s", "/g.xml")));
    EXPECT_TRUE(downloads.entryList(QDir::Files).isEmpty());

    // An empty body is an outcome, the others are errors. The well-formed HTML shows that being
    // readable as XML is not enough. The guide cut at 60 bytes ends in "<pro", inside its first
    // programme tag. The 503 carries a well-formed guide, so only its status speaks against it.
    const struct {
        const char *what;
        test::TestResponse reply;
        bool fails;
    } cases[] = {
        {"empty body", test::TestResponse::text(""), false},
        {"HTML page", test::TestResponse::html("<html><body><p>Blocked<br></p></body></html>"), true},
        {"well-formed HTML", test::TestResponse::html("<html><body>Blocked</body></html>"), true},
        {"cut short", test::TestResponse::text(guide({{"one", "New", "20240501100000", "20240501110000"}}).left(60)), true},
        {"server error", test::TestResponse::text("<tv></tv>", 503), true},
    };
    for (const auto &c : cases) {
        m_replies.insert("/g.xml", c.reply);
        if (c.fails) {
            EXPECT_THROW(await(service.fetchFor(m3u("s", "/g.xml"))), AppError) << c.what;
        } else {
            EXPECT_EQ(await(service.fetchFor(m3u("s", "/g.xml"))).outcome, EpgFetch::Outcome::EmptyBody) << c.what;
        }
        // The row comes from the one good fetch before the loop, so it has to outlast each case in
        // turn.
        EXPECT_EQ(titlesOf(stored(), "s", "one"), QStringList({"Kept"})) << c.what;
        // The downloaded reply went before the fetch ended, whatever it was.
        EXPECT_TRUE(downloads.entryList(QDir::Files).isEmpty()) << c.what;
    }
    // A guide without a readable programme is a guide: it empties the rows.
    serve("/g.xml", guide({{"one", "", "20240501100000", "20240501110000"}}));
    // The empty title is what makes the programme unreadable. Replaced with a null guide means
    // that the old rows went and nothing came instead, unlike EmptyBody, which keeps them.
    const EpgFetch emptied = await(service.fetchFor(m3u("s", "/g.xml")));
    EXPECT_EQ(emptied.outcome, EpgFetch::Outcome::Replaced);
    EXPECT_EQ(emptied.guide, nullptr);
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(EpgServiceTest, TheGuideShowsTheStoredOneAtOnceThenTheFetchedOne) {
    await(sourceRepository().upsertSource(m3u("a", "/a.xml")));
    // A programme in the first minute of 1970, put into the store without any request, so it can
    // only come from there.
    await(epgService().replaceForSource("a", {EpgProgram("one", "Stored", {}, 0, 60'000)}));
    serve("/a.xml", guide({{"one", "Fetched", "20240501100000", "20240501110000"}}));

    // The future ends with the stored guide and does not wait for the fetch; the fetched one comes
    // through the state later.
    const EpgSnapshot first = await(epgProvider().future());
    EXPECT_EQ(titlesOf(first, "a", "one"), QStringList({"Stored"}));
    snapshotWith("a", "one", "Fetched");

    // A new source: the guide is built again and fetches both.
    serve("/b.xml", guide({{"two", "Added", "20240501100000", "20240501110000"}}));
    // Added through the sources provider, not the repository as above, because the guide is
    // already built and has to learn of the change.
    await(sourcesProvider().addSource(m3u("b", "/b.xml", 10)));
    const EpgSnapshot both = snapshotWith("b", "two", "Added");
    EXPECT_EQ(both.sourceIds(), QStringList({"a", "b"}));
}

TEST_F(EpgServiceTest, ARefreshKeepsWhatFailingSourcesHadAndDropsWhatHasNoGuide) {
    serve("/a.xml", guide({{"one", "A old", "20240501100000", "20240501110000"}}));
    serve("/b.xml", guide({{"two", "B old", "20240501100000", "20240501110000"}}));
    serve("/c.xml", guide({{"three", "C old", "20240501100000", "20240501110000"}}));
    int age = 0;
    for (const char *id : {"a", "b", "c"})
        await(sourceRepository().upsertSource(m3u(id, QStringLiteral("/%1.xml").arg(id), age++)));
    await(sourceRepository().upsertSource(m3u("none", {}, age)));
    EpgNotifier &epg = epgProvider();
    snapshotWith("c", "three", "C old");

    // a: a new guide; b: down; c: an empty reply.
    serve("/a.xml", guide({{"one", "A new", "20240501100000", "20240501110000"}}));
    m_failing.insert("/b.xml");
    m_replies.insert("/c.xml", test::TestResponse::text(""));
    test::LogCapture log;
    await(epg.refreshNow());
    // A copy, kept to be compared with the state after the second refresh.
    const EpgSnapshot after = *epg.state().valueOrNull();
    EXPECT_EQ(after.sourceIds(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(titlesOf(after, "a", "one"), QStringList({"A new"}));
    EXPECT_EQ(titlesOf(after, "b", "two"), QStringList({"B old"}));
    // An empty reply counts as no news, not as an empty guide.
    EXPECT_EQ(titlesOf(after, "c", "three"), QStringList({"C old"}));
    // One programme for each of a, b and c: "A new" took the place of "A old" and was not added to
    // it.
    EXPECT_EQ(stored().programCount(), 3);
    EXPECT_TRUE(log.contains("[Morvet] EPG fetched source=List a channels=1"));
    EXPECT_TRUE(log.contains("[Morvet] EPG fetch failed for List b: "));
    EXPECT_TRUE(log.contains("[Morvet] EPG fetched source=List c channels=0"));
    EXPECT_TRUE(log.contains("[Morvet] EPG fetched source=List none channels=0"));

    // Nothing replaced at all: the very same snapshot stays.
    m_failing.insert("/a.xml");
    // b still fails and c still answers with nothing, so with a down as well no source has a new
    // guide.
    await(epg.refreshNow());
    EXPECT_TRUE(epg.state().valueOrNull()->isSameAs(after));
}

// A compressed guide that inflates without end (a gzip bomb) stops at its
// bound; the source's tile says why on its guide line until a fetch works.
TEST_F(EpgServiceTest, AGuideThatInflatesBeyondItsBoundFailsOnTheSourcesGuideLine) {
    const QByteArray good = guide({{"one", "Morning", "20240501100000", "20240501110000"}});
    QByteArray padded = good;
    // Spaces before the closing tag leave the guide well-formed, so only its size once inflated
    // can be the reason to refuse it.
    padded.insert(padded.indexOf("</tv>"), QByteArray(8 << 20, ' '));
    const QByteArray bomb = test::gzipped(padded, 9);
    // Makes sure that the reply really crosses the bound: its compressed size times the allowed
    // ratio must stay below the inflated size.
    ASSERT_LT(qint64(bomb.size()) * GuideFile::kMaxInflateRatio, padded.size());
    m_replies.insert("/a.xml", test::TestResponse::withType("application/gzip", bomb));
    await(sourceRepository().upsertSource(m3u("a", "/a.xml")));
    SourcesListViewModel tiles;
    test::LogCapture log;
    EpgNotifier &epg = epgProvider();
    await(epg.future()); // the stored guide, then every source fetched
    // The future has ended with the stored guide by now; the failure of the fetch behind it
    // arrives later.
    ASSERT_TRUE(waitUntil([&] { return sourcesProvider().loads().guideFailure("a").has_value(); }));
    const std::optional<SourceFailure> failure = sourcesProvider().loads().guideFailure("a");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, SourceFailure::Kind::GuideTooLarge);
    EXPECT_TRUE(log.contains("EPG fetch failed for List a: "));
    ASSERT_EQ(tiles.tiles()->rows().size(), 1);
    EXPECT_EQ(tiles.tiles()->rows()[0].guideFailure,
              morvet::tr(QStringLiteral("sources.guideFailed"),
                         {{QStringLiteral("reason"), morvet::tr(QStringLiteral("sources.failure.guideTooLarge"))}}));
    EXPECT_TRUE(tiles.tiles()->rows()[0].failure.isEmpty()) << "the catalogue's load did not fail";
    EXPECT_TRUE(QDir(AppPaths::guideDownloadDir()).entryList(QDir::Files).isEmpty());

    // The same guide compressed as guides are: it reads, and the line goes.
    m_replies.insert("/a.xml", test::TestResponse::withType("application/gzip", test::gzipped(good)));
    await(epg.refreshNow());
    EXPECT_FALSE(sourcesProvider().loads().guideFailure("a").has_value());
    EXPECT_TRUE(tiles.tiles()->rows()[0].guideFailure.isEmpty());
    EXPECT_EQ(titlesOf(*epg.state().valueOrNull(), "a", "one"), QStringList({"Morning"}));
}

// A guide download whose source is deleted ends at once, leaves no file and
// says nothing about the source.
TEST_F(EpgServiceTest, DeletingASourceEndsItsGuideDownloadAtOnce) {
    // Long and slow, so that the download is still running when the source is deleted. Spaces
    // after the root element keep the XML well-formed.
    m_replies.insert("/a.xml", test::TestResponse::withType("application/xml", guide({}) + QByteArray(20000, ' '))
                                   .slowBody(1, 20));
    const IptvSourcePtr a = m3u("a", "/a.xml");
    await(sourceRepository().upsertSource(a));
    // Held and not awaited yet, so the test can delete the source while the download runs.
    QCoro::Task<EpgFetch> fetching = epgService().fetchFor(a);
    // Without this wait the source could go before the download began, and the test would not show
    // that a running one is ended.
    ASSERT_TRUE(waitUntil([&] { return requestsTo("/a.xml") == 1 && m_server->openConnectionCount() == 1; }));
    await(sourceRepository().deleteSource("a"));
    try {
        await(std::move(fetching));
        ADD_FAILURE() << "the download went on";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::Cancelled);
    }
    EXPECT_TRUE(QDir(AppPaths::guideDownloadDir()).entryList(QDir::Files).isEmpty());
    // The server may notice the closed connection a little after the fetch has ended.
    EXPECT_TRUE(waitUntil([&] { return m_server->openConnectionCount() == 0; }));
}

// A fetch whose service goes (the run ends) while its download file is made
// ends with an error, asks nothing and leaves no file. Before, it went on
// into the freed service and its client.
TEST_F(EpgServiceTest, AFetchWhoseServiceWentWhileItsFileWasMadeEndsWithoutTouchingIt) {
    serve("/a.xml", guide({{"c1", "News", "20240101000000 +0000", "20240101010000 +0000"}}));
    QCoro::Task<EpgFetch> fetching = epgService().fetchFor(m3u("a", "/a.xml"));
    // Destroys the service while the task is still held. TearDown resets the scope a second time,
    // which has to be harmless.
    AppScope::resetForTesting();
    EXPECT_THROW(await(std::move(fetching)), AppError);
    EXPECT_EQ(requestsTo("/a.xml"), 0);
    EXPECT_TRUE(waitUntil([] { return QDir(AppPaths::guideDownloadDir()).entryList(QDir::Files).isEmpty(); }));
}

TEST_F(EpgServiceTest, APanelPasswordNeverReachesTheLog) {
    // The password has no character that a URL would escape, so a search for it as written would
    // also find it inside a logged address.
    auto panel = std::make_shared<XtreamSource>("x", "Panel", kCreated, m_server->baseUrl(), "user", "s3cr3t-pass");
    await(sourceRepository().upsertSource(panel));
    m_failing.insert("/xmltv.php");
    test::LogCapture log;
    await(epgProvider().future());
    // The failure has to be logged first, or the check below would pass on a log that says nothing
    // yet.
    ASSERT_TRUE(waitUntil([&] { return log.contains("EPG fetch failed for Panel: "); }));
    EXPECT_FALSE(log.lines().join('\n').contains("s3cr3t-pass"));
}

TEST_F(EpgServiceTest, TheRootViewLoadsTheGuideAndRefreshesItEverySixHours) {
    serve("/a.xml", guide({{"one", "Morning", "20240501100000", "20240501110000"}}));
    await(sourceRepository().upsertSource(m3u("a", "/a.xml")));
    // Its time moves only by advance(), so the hours pass at once and the count is exact to the
    // millisecond.
    ManualScheduler scheduler;
    BackgroundActivities activities(scheduler, BackgroundActivities::guideHooks());
    activities.start();
    snapshotWith("a", "one", "Morning");
    EXPECT_EQ(requestsTo("/a.xml"), 1);

    serve("/a.xml", guide({{"one", "Evening", "20240501180000", "20240501190000"}}));
    // One millisecond short of the interval must ask nothing; the next one completes it and brings
    // the second request.
    scheduler.advance(BackgroundActivities::kEpgRefreshMs - 1);
    EXPECT_EQ(requestsTo("/a.xml"), 1);
    scheduler.advance(1);
    snapshotWith("a", "one", "Evening");
    EXPECT_EQ(requestsTo("/a.xml"), 2);
}
