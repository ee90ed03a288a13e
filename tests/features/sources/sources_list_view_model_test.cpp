// The source screens through their view models: the add page closes once the
// source is stored, the list shows its first load and marks a failed one,
// and the tile's refresh and delete with their notices.
#include "features/sources/sources_list_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/state/scheduler.h"
#include "features/sources/add_source_view_model.h"
#include "features/sources/source_providers.h"

#include "core/db/app_database.h"
#include "features/sources/iptv_source.h"

#include "support/fake_xtream_panel.h"
#include "support/library_fixture.h"
#include "support/log_capture.h"
#include "support/model_tester.h"
#include "support/test_http_server.h"

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

using Row = SourceTileModel::Row;

// Drives the source view models against a real local HTTP server and a clock that moves only when
// a test advances it. A test picks the outcome of the next load by assigning m_playlist: empty
// gives a 404, anything else is served as the playlist. Sources therefore keep one address while
// their loads fail, succeed or bring other channels.
class SourceScreens : public morvet::test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // The override has to be in place before a test builds its view models, so that timed work
        // such as hiding a notice runs on the manual clock. The scope takes ownership of the
        // scheduler; the fixture keeps only a plain pointer to it.
        m_scheduler = &static_cast<ManualScheduler &>(
            AppScope::current().override<Scheduler>(std::make_unique<ManualScheduler>()));
        m_server = std::make_unique<test::TestHttpServer>();
        // The handler reads m_playlist at each request, not when the route is set up, so a later
        // assignment changes the next answer for an address that is already stored.
        m_server->route("/list.m3u", [this](const test::TestRequest &) {
            return m_playlist.isEmpty() ? test::TestResponse::text("not here", 404) : test::TestResponse::text(m_playlist);
        });
        // The tests compare whole sentences, so the locale has to be settled before the first text
        // is built.
        await(localeProvider().future());
    }
    void TearDown() override {
        // The scope goes first, while the server that its loads talk to and the base fixture still
        // exist. m_scheduler must not be used after this line.
        AppScope::resetForTesting();
        m_server.reset();
        LibraryTest::TearDown();
    }

    // Saves an M3U source through the add page; true once the page asked to
    // close.
    bool addThroughThePage(const QString &name, const QString &address) {
        // The page lives only as long as this call, so the first load has to carry on without it.
        // Tests then follow that load through the list.
        AddSourceViewModel page;
        page.setTab(static_cast<int>(SourceFormTab::M3u));
        page.setProperty("m3uName", name);
        page.setProperty("m3uAddress", address);
        bool closed = false;
        // The loading state is sampled inside the signal handler, because by the time waitUntil
        // returns the load may already have ended.
        QObject::connect(&page, &AddSourceViewModel::saved, [&] {
            closed = true;
            m_loadingWhenClosed = !sourcesProvider().loads().adding().isEmpty();
        });
        page.save();
        // save() raises saving() before it returns if the input passes its checks. Input that is
        // refused at once would fail here, so this helper is only for well-formed sources.
        EXPECT_TRUE(page.saving());
        return waitUntil([&] { return closed; });
    }

    ManualScheduler &scheduler() { return *m_scheduler; }

    // Returns the first tile with this name, or null while there is none. The pointer leads into
    // the model's own rows, so look it up again after events have run, and copy the Row to keep
    // its values over a refresh. The const_cast is there because tiles() cannot be called on a
    // const view model.
    static const Row *rowNamed(const SourcesListViewModel &vm, const QString &name) {
        for (const Row &row : const_cast<SourcesListViewModel &>(vm).tiles()->rows()) {
            if (row.name == name)
                return &row;
        }
        return nullptr;
    }

    // Not owned: it points at the scheduler handed to the scope in SetUp.
    ManualScheduler *m_scheduler = nullptr;
    std::unique_ptr<test::TestHttpServer> m_server;
    // Body served at /list.m3u; while it is empty, that address answers 404.
    QByteArray m_playlist;
    // Whether a first load was still under way at the moment the page asked to close; set by
    // addThroughThePage.
    bool m_loadingWhenClosed = false;
};

} // namespace

// Tenths are cut, never rounded up: 3457 ms holds 34 whole tenths and shows as 3.4s, where
// rounding would give 3.5s. In the same way 999 ms stays at 0.9s and does not become a full
// second.
TEST_F(SourceScreens, TheRefreshTimeShowsWholeSecondsAndCutTenths) {
    const std::pair<qint64, const char *> cases[] = {
        {3457, "News refreshed (3.4s)"}, {1050, "News refreshed (1.0s)"}, {999, "News refreshed (0.9s)"},
        {12000, "News refreshed (12.0s)"}, {0, "News refreshed (0.0s)"},
    };
    for (const auto &[ms, text] : cases)
        EXPECT_EQ(SourcesListViewModel::refreshedNotice("News", ms), text) << ms;
}

// m_playlist is still empty here, so the first load and the first refresh both get a 404; only the
// second refresh finds a playlist.
TEST_F(SourceScreens, AFailedFirstLoadMarksItsTileUntilALoadSucceeds) {
    SourcesListViewModel list;
    test::ModelTester tester(list.tiles());
    // The list must have settled as empty before recording starts, so that the states in seen
    // belong to the new source from its first appearance.
    EXPECT_TRUE(waitUntil([&] { return list.empty(); }));

    // Every state a tile of the new source has been in.
    QList<Row> seen;
    // Copies the row on each signal, since the row in the model is overwritten as the load moves
    // on. The first copy later proves that the tile began as loading and without a failure.
    const auto record = [&] {
        if (const Row *row = rowNamed(list, "Films"))
            seen.append(*row);
    };
    QObject::connect(list.tiles(), &QAbstractItemModel::modelReset, record);
    QObject::connect(list.tiles(), &QAbstractItemModel::dataChanged, record);

    ASSERT_TRUE(addThroughThePage("Films", m_server->baseUrl() + "/list.m3u"));
    EXPECT_TRUE(m_loadingWhenClosed); // the page closes while the first load runs
    // The tile may not exist yet when the page closes, so the null check comes before the loading
    // flag is read.
    ASSERT_TRUE(waitUntil([&] { return rowNamed(list, "Films") && !rowNamed(list, "Films")->loading; }));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(seen.first().loading);
    EXPECT_TRUE(seen.first().failure.isEmpty());

    // A copy, because the refreshes below change the row while its sourceId is still needed.
    const Row failed = *rowNamed(list, "Films");
    EXPECT_EQ(failed.failure, "Last load failed: Nothing was found at this address (HTTP 404).");
    EXPECT_TRUE(failed.failureDetail.contains("404"));
    EXPECT_EQ(failed.updated, "Not loaded yet");
    EXPECT_TRUE(list.notice()->shown());
    EXPECT_TRUE(list.notice()->isError());
    EXPECT_TRUE(list.notice()->text().startsWith("“Films” was saved but could not be loaded"));
    EXPECT_EQ(await(sourcesProvider().future()).size(), 1); // the source stays registered

    // The mark stays through a failing refresh and goes with a good one.
    list.refresh(failed.sourceId);
    // The flag is up as soon as refresh() returns. The wait on the next line relies on that: were
    // it raised later, the wait could end before the refresh had begun.
    EXPECT_TRUE(rowNamed(list, "Films")->refreshing);
    EXPECT_TRUE(waitUntil([&] { return !rowNamed(list, "Films")->refreshing; }));
    EXPECT_FALSE(rowNamed(list, "Films")->failure.isEmpty());
    EXPECT_TRUE(list.notice()->text().startsWith("Refresh failed: Nothing was found at this address (HTTP 404). ("))
        << list.notice()->text().toStdString(); // then the error itself

    // The same address now answers with two entries, which is where the count in "Live TV 2" below
    // comes from.
    m_playlist = "#EXTM3U\n#EXTINF:-1,One\nhttp://cdn.example/1.ts\n#EXTINF:-1,Two\nhttp://cdn.example/2.ts\n";
    list.refresh(failed.sourceId);
    ASSERT_TRUE(waitUntil([&] { return !rowNamed(list, "Films")->refreshing; }));
    EXPECT_TRUE(rowNamed(list, "Films")->failure.isEmpty());
    EXPECT_FALSE(list.notice()->isError());
    EXPECT_EQ(list.notice()->text(), "Films refreshed (0.0s)"); // the manual clock stands still
    // The counts get a wait of their own, as they may reach the tile after refreshing has dropped.
    EXPECT_TRUE(waitUntil([&] { return rowNamed(list, "Films")->counts == "Live TV 2"; }));
    EXPECT_TRUE(rowNamed(list, "Films")->updated.startsWith("Last updated "));

    // A success notice hides itself after kRefreshedMs; moving the clock by exactly that span is
    // enough, with no real waiting.
    scheduler().advance(SourcesListViewModel::kRefreshedMs);
    EXPECT_FALSE(list.notice()->shown());
}

TEST_F(SourceScreens, OnlyAYesDeletes) {
    m_playlist = "#EXTM3U\n#EXTINF:-1,One\nhttp://cdn.example/1.ts\n";
    ASSERT_TRUE(addThroughThePage("Films", m_server->baseUrl() + "/list.m3u"));
    SourcesListViewModel list;
    ASSERT_TRUE(waitUntil([&] { return rowNamed(list, "Films") != nullptr; }));
    // The id is copied out, since the row pointer does not outlast changes to the model.
    const QString id = rowNamed(list, "Films")->sourceId;

    list.askDelete(id);
    EXPECT_TRUE(list.deleteAsked());
    EXPECT_EQ(list.deleteQuestion(),
              "All channels, watch history, favorites, ratings and watchlist entries linked to \"Films\" will be "
              "removed. Continue?");
    list.answerDelete(false);
    EXPECT_FALSE(list.deleteAsked());
    EXPECT_FALSE(rowNamed(list, "Films")->deleting);
    // Lets queued work run first, so that a delete started in spite of the "no" would show in the
    // count below.
    test::drainEvents();
    // Asks the repository and not the list, so the check covers what is stored and not merely what
    // is displayed.
    EXPECT_EQ(await(sourceRepository().listSources()).size(), 1);
    EXPECT_FALSE(list.notice()->shown());

    list.askDelete(id);
    list.answerDelete(true);
    EXPECT_TRUE(waitUntil([&] { return list.empty(); }));
    EXPECT_TRUE(await(sourceRepository().listSources()).isEmpty());
    EXPECT_FALSE(list.notice()->shown()); // the tile went at once: nothing left to tell
}

// Covers two kinds of failure: a missing user name, refused before save() returns, and a key store
// error, which arrives later and has to be waited for.
TEST_F(SourceScreens, TheAddPageStaysOpenWithWhatWasTypedWhenASaveFails) {
    test::LogCapture log;
    AddSourceViewModel page;
    // No tab is chosen, so this also relies on the page opening on the Xtream form.
    page.setProperty("xtreamServer", "http://panel.example");
    bool closed = false;
    QObject::connect(&page, &AddSourceViewModel::saved, [&] { closed = true; });
    page.save();
    EXPECT_FALSE(page.saving());
    EXPECT_EQ(page.error(), "Enter the server address and the user name.");
    EXPECT_TRUE(log.contains("[Morvet] addSource error: Enter the server address and the user name."));

    // The key store refuses the password: nothing is stored, the error shows.
    page.setProperty("xtreamUsername", "alice");
    page.setProperty("xtreamPassword", "s3cret");
    // From here on storing a password fails, although the form itself is now complete and passes
    // the input checks.
    secrets().setFailing(true);
    page.save();
    EXPECT_TRUE(waitUntil([&] { return !page.saving(); }));
    EXPECT_FALSE(closed);
    EXPECT_FALSE(page.error().isEmpty());
    // The error text is shown on screen, so it must not repeat the password that could not be
    // stored.
    EXPECT_FALSE(page.error().contains("s3cret"));
    EXPECT_EQ(page.property("xtreamServer").toString(), "http://panel.example");
    EXPECT_TRUE(await(sourceRepository().listSources()).isEmpty());

    // Another tab's save starts with a clear error line.
    page.setTab(static_cast<int>(SourceFormTab::Direct));
    EXPECT_TRUE(page.error().isEmpty());
}

TEST_F(SourceScreens, InputThatIsNoSourceIsRefusedWithAClearMessage) {
    AddSourceViewModel page;
    bool closed = false;
    QObject::connect(&page, &AddSourceViewModel::saved, [&] { closed = true; });
    page.setTab(static_cast<int>(SourceFormTab::M3u));
    // Each address breaks the rule in its own way: a bare name with no such file, a scheme in
    // capitals, a scheme without a host, and a host without a scheme. All are refused within
    // save(), so no wait is needed.
    for (const char *address : {"my list.m3u", "HTTP://example.com/list.m3u", "http://", "www.example.com/list.m3u"}) {
        page.setProperty("m3uAddress", address);
        page.save();
        EXPECT_FALSE(page.saving());
        EXPECT_EQ(page.error(), "The playlist is neither a web address (http:// or https://) nor a file on this "
                                "computer.")
            << address;
    }
    // With a valid playlist address in place, the next error can only come from the guide field.
    page.setProperty("m3uAddress", m_server->baseUrl() + "/list.m3u");
    page.setProperty("m3uGuide", "guide.xml");
    page.save();
    EXPECT_EQ(page.error(), "The guide is neither a web address (http:// or https://) nor a file on this computer.");

    // A direct stream needs an explicit scheme, so a host and path alone are refused with a
    // message of their own.
    page.setTab(static_cast<int>(SourceFormTab::Direct));
    page.setProperty("directUrl", "stream.example.com/live/1.ts");
    page.save();
    EXPECT_EQ(page.error(), "Enter the stream address with its scheme, such as https:// or rtmp://.");
    EXPECT_FALSE(closed);
    EXPECT_TRUE(await(sourceRepository().listSources()).isEmpty());
}

// The server does deliver this page, so the failure comes from reading the body and not from the
// request, unlike the 404 case.
TEST_F(SourceScreens, APageThatIsNoPlaylistFailsItsLoadAndItsRefresh) {
    m_server->route("/page", test::TestResponse::html("<!DOCTYPE html>\n<html>\n<body>Welcome</body>\n</html>\n"));
    SourcesListViewModel list;
    ASSERT_TRUE(addThroughThePage("Page", m_server->baseUrl() + "/page"));
    ASSERT_TRUE(waitUntil([&] { return rowNamed(list, "Page") && !rowNamed(list, "Page")->loading; }));
    const Row failed = *rowNamed(list, "Page");
    EXPECT_EQ(failed.failure,
              "Last load failed: This is not an M3U playlist: it holds neither #EXTINF entries nor stream addresses.");
    EXPECT_EQ(failed.updated, "Not loaded yet");

    list.refresh(failed.sourceId);
    ASSERT_TRUE(waitUntil([&] { return !rowNamed(list, "Page")->refreshing; }));
    EXPECT_TRUE(list.notice()->isError());
    EXPECT_TRUE(list.notice()->text().startsWith("Refresh failed: This is not an M3U playlist"))
        << list.notice()->text().toStdString();
}

TEST_F(SourceScreens, ALibraryThatCannotBeWrittenIsNamedPlainlyOnTheTile) {
    // The first load is small and must succeed, so that the failures below hit a source that
    // already has content.
    m_playlist = "#EXTM3U\n#EXTINF:-1,One\nhttp://cdn.example/1.ts\n";
    ASSERT_TRUE(addThroughThePage("Films", m_server->baseUrl() + "/list.m3u"));
    SourcesListViewModel list;
    ASSERT_TRUE(waitUntil([&] { return rowNamed(list, "Films") && !rowNamed(list, "Films")->loading; }));
    const QString id = rowNamed(list, "Films")->sourceId;
    // The next playlist needs room the file does not have.
    m_playlist = "#EXTM3U\n";
    for (int i = 0; i < 3000; ++i)
        m_playlist += "#EXTINF:-1 group-title=\"News\",Channel " + QByteArray::number(i) + "\nhttp://cdn.example/" +
                      QByteArray::number(i) + ".ts\n";

    // One way to make the library unwritable: the statement that causes it, the one that lifts it,
    // and the plain reason the tile should give.
    struct Case {
        const char *what;
        const char *on;
        const char *off;
        const char *reason;
    };
    // SQLite does not lower max_page_count below the pages already in use, so asking for 1 freezes
    // the file at its present size and the 3000 channels find no room. query_only makes the
    // connection refuse writes whatever their size.
    const Case cases[] = {
        // The file may not grow: SQLite says "database or disk is full".
        {"disk full", "PRAGMA max_page_count = 1", "PRAGMA max_page_count = 1073741823", "The disk is full."},
        {"read-only", "PRAGMA query_only = ON", "PRAGMA query_only = OFF", "The library folder cannot be written."},
    };
    for (const Case &c : cases) {
        await(db().customStatement(QString::fromLatin1(c.on)));
        list.refresh(id);
        ASSERT_TRUE(waitUntil([&] { return !rowNamed(list, "Films")->refreshing; })) << c.what;
        const Row row = *rowNamed(list, "Films");
        EXPECT_EQ(row.failure, QStringLiteral("Last load failed: ") + c.reason) << c.what;
        // A failed download may carry its detail, such as the 404 in the earlier test, but a
        // database error must leave this field empty.
        EXPECT_EQ(row.failureDetail, "") << c.what << ": no SQLite text on a screen";
        EXPECT_TRUE(list.notice()->isError()) << c.what;
        EXPECT_FALSE(list.notice()->text().contains("SQLite")) << list.notice()->text().toStdString();
        // Lifted before the next round, so that each case fails for its own reason and the last
        // refresh can write again.
        await(db().customStatement(QString::fromLatin1(c.off)));
    }
    list.refresh(id);
    ASSERT_TRUE(waitUntil([&] { return !rowNamed(list, "Films")->refreshing; }));
    EXPECT_EQ(rowNamed(list, "Films")->failure, "");
}

// A failed category list is a warning, not a failure: the movies still load and keep the
// categories known from before.
TEST_F(SourceScreens, APanelWhoseCategoriesCannotBeReadSaysSoOnItsTile) {
    test::FakeXtreamPanel panel;
    panel.setBody("get_vod_categories", R"([{"category_id":"2","category_name":"Drama"}])");
    panel.setBody("get_vod_streams", R"([{"stream_id":20,"name":"Heat","category_id":"2"}])");
    const auto source = std::make_shared<XtreamSource>(panel.source(QStringLiteral("p1")));
    // Goes straight to the provider, since the add page plays no part in this test.
    await(sourcesProvider().addSource(source));
    SourcesListViewModel list;
    // Any first row will do here; its actual name is read below and used for the later lookups.
    ASSERT_TRUE(waitUntil([&] { return rowNamed(list, "Panel") || !list.tiles()->rows().isEmpty(); }));
    const QString name = list.tiles()->rows().first().name;
    EXPECT_EQ(list.tiles()->rows().first().warning, "");

    // Only the category request fails; the stream list is still served, so the load as a whole
    // succeeds.
    panel.setFault(test::FakeXtreamPanel::Fault::ServerError, "get_vod_categories");
    list.refresh(QStringLiteral("p1"));
    ASSERT_TRUE(waitUntil([&] { return !rowNamed(list, name)->refreshing; }));
    const Row warned = *rowNamed(list, name);
    EXPECT_EQ(warned.failure, "") << "the load itself went well";
    EXPECT_EQ(warned.warning, "Categories could not be read (Movies); the categories of the last good load are kept.");
    const QList<MediaItem> movies = await(sourceRepository().cachedItems(MediaKind::Movie));
    ASSERT_EQ(movies.size(), 1);
    // "Drama" can only come from the earlier load, as this refresh could not read the category
    // list.
    EXPECT_EQ(movies[0].categoryName(), "Drama");

    // Each kind whose list failed is named.
    panel.setFault(test::FakeXtreamPanel::Fault::ServerError, "get_series_categories");
    list.refresh(QStringLiteral("p1"));
    ASSERT_TRUE(waitUntil([&] { return !rowNamed(list, name)->refreshing; }));
    EXPECT_EQ(rowNamed(list, name)->warning,
              "Categories could not be read (Movies · Series); the categories of the last good load are kept.");

    // Clears both faults; one good refresh is then enough to take the warning off the tile.
    panel.clearFaults();
    list.refresh(QStringLiteral("p1"));
    ASSERT_TRUE(waitUntil([&] { return !rowNamed(list, name)->refreshing; }));
    EXPECT_EQ(rowNamed(list, name)->warning, "");
}
