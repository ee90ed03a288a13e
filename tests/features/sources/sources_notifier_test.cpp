/*
 * Runs the source list's notifier, and the providers built on it, against a test HTTP server:
 * adding, refreshing, removing and automatic refreshing. The fixture serves playlists by path and
 * can make a path fail, answer late or drip its body; tests change these tables between calls to
 * steer the next load. Loaded items end up in the repository and are read back through the library
 * providers. Those providers rebuild in the background, so results are awaited or polled before
 * they are compared. Scoped services are overridden before the objects that use them are first
 * asked for.
 */
#include "features/sources/source_providers.h"

#include "core/db/app_database.h"
#include "core/l10n/locale_notifier.h"
#include "core/network/http_client.h"
#include "core/state/scheduler.h"
#include "features/library/library_providers.h"

#include "support/library_fixture.h"
#include "support/log_capture.h"
#include "support/test_http_server.h"

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

// A fixed base time, so the creation dates of the sources do not depend on when the tests run;
// m3u() adds its offset to it.
const QDateTime kT0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// Each name gives one entry whose address repeats it: "One" leads to /movie/One.mp4, which the
// tests read back as a movie. A name starting with "adult" goes into the group "Adult" and any
// other into "Films"; that is how a test gets an entry for the adult filter to hide.
QByteArray playlist(const QStringList &names) {
    QByteArray text = "#EXTM3U\n";
    for (const QString &n : names)
        text += "#EXTINF:-1 group-title=\"" + QByteArray(n.startsWith("adult") ? "Adult" : "Films") + "\"," +
                n.toUtf8() + "\nhttp://cdn.example/movie/" + n.toUtf8() + ".mp4\n";
    return text;
}

template <class T>
const T &dataOf(const std::shared_ptr<AsyncProvider<T>> &provider) {
    // Having data is not enough: during a rebuild a provider can still show its previous value.
    // Waiting for the end of loading as well keeps a test from comparing the list from before a
    // change.
    EXPECT_TRUE(waitUntil([&] { return provider->state().hasData() && !provider->state().isLoading(); }));
    // The result is a reference into the provider's state. A provider that lives only as long as
    // its holder takes the value with it, so use the result within the same expression or keep the
    // provider.
    return *provider->state().valueOrNull();
}

QStringList namesOf(const QList<MediaItem> &items) {
    QStringList names;
    for (const MediaItem &i : items)
        names << i.name();
    return names;
}

// The server's handler reads the tables below at each request, so a change to them takes effect
// with the next load and needs no restart of the server.
class SourcesNotifierTest : public morvet::test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        m_server = std::make_unique<test::TestHttpServer>();
        m_server->setFallback([this](const test::TestRequest &request) {
            const QString path = request.path;
            // Failure is checked first, so a path listed here answers 500 even when it also has a
            // playlist. That lets a test break a source that loaded well before without touching
            // its list.
            if (m_failing.contains(path))
                return test::TestResponse::text("down", 500);
            // A path without an entry gets a bare header, which is a valid playlist with no items;
            // a source can thus be added without preparing a list for it.
            test::TestResponse response = test::TestResponse::text(m_lists.value(path, "#EXTM3U\n"));
            if (m_slow.contains(path))
                response.delayed(300);
            if (m_dripping.contains(path))
                response.slowBody(1, 20); // never silent, done only after minutes
            return response;
        });
    }
    void TearDown() override {
        // The scope goes before the server, so the application's objects are taken down while the
        // server their requests go to still exists. The base fixture is taken down last, mirroring
        // SetUp.
        AppScope::resetForTesting();
        m_server.reset();
        LibraryTest::TearDown();
    }
    // Despite its name, age moves the creation date forward: m3u("b", path, 10) is created ten
    // seconds after a source made with the default.
    IptvSourcePtr m3u(const QString &id, const QString &path, qint64 age = 0) {
        return std::make_shared<M3uSource>(id, "List " + id, kT0.addSecs(age), m_server->baseUrl() + path);
    }

    std::unique_ptr<test::TestHttpServer> m_server;
    // Playlist bodies by request path, with the leading slash, as in "/a.m3u".
    QHash<QString, QByteArray> m_lists;
    QSet<QString> m_failing;
    QSet<QString> m_slow;
    QSet<QString> m_dripping;
};

// A failed download and a failed save are different matters: the first leaves the source in the
// list without a date of its last update, the second throws and lists nothing.
TEST_F(SourcesNotifierTest, AddsASourceEvenWhenItsFirstLoadFails) {
    m_lists.insert("/a.m3u", playlist({"One", "Two"}));
    m_failing.insert("/down.m3u");
    SourcesNotifier &sources = sourcesProvider();
    await(sources.addSource(m3u("a", "/a.m3u")));
    await(sources.addSource(m3u("b", "/down.m3u", 10)));
    const QList<IptvSourcePtr> list = await(sources.future());
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1]->id(), "b");
    EXPECT_EQ(namesOf(dataOf(libraryItemsProvider({MediaKind::Movie}))), QStringList({"One", "Two"}));
    EXPECT_EQ(dataOf(sourceByIdProvider("b"))->id(), "b");
    // An unknown id is an answer and not an error: the lookup finishes with a null source.
    EXPECT_EQ(dataOf(sourceByIdProvider("zzz")), nullptr);
    EXPECT_FALSE(dataOf(sourceLastUpdatedProvider("b")).has_value());
    EXPECT_TRUE(dataOf(sourceLastUpdatedProvider("a")).has_value());
    // An item's identifier is the source's id, a "|" and the stream id, so the expected key can be
    // put together from the item that the library lists.
    EXPECT_EQ(dataOf(mediaItemByIdProvider("a|" + dataOf(libraryItemsProvider({}))[0].streamId())).value().name(), "One");

    // A save that fails ends the call: nothing listed.
    secrets().setFailing(true);
    // Unlike the playlist sources above, this one carries a user name and password, so saving it
    // runs into the failing secret store.
    auto panel = std::make_shared<XtreamSource>("x", "Panel", kT0.addSecs(20), m_server->baseUrl(), "u", "p");
    EXPECT_THROW(await(sources.addSource(panel)), AppError);
    EXPECT_EQ(await(sources.future()).size(), 2);
}

// Checks both sides of the lookup cache: while a provider is held, equal arguments give the same
// object, and once the last holder lets go the object is destroyed. A cache that kept strong
// references would fail the expired() checks.
TEST_F(SourcesNotifierTest, ThePerItemLookupsLiveOnlyWhileSomeoneHoldsThem) {
    m_lists.insert("/a.m3u", playlist({"One"}));
    await(sourcesProvider().addSource(m3u("a", "/a.m3u")));
    auto source = sourceByIdProvider("a");
    auto updated = sourceLastUpdatedProvider("a");
    const QString itemId = "a|" + dataOf(libraryItemsProvider({}))[0].streamId();
    auto item = mediaItemByIdProvider(itemId);
    EXPECT_EQ(dataOf(source)->id(), "a");
    EXPECT_TRUE(dataOf(item).has_value());
    EXPECT_EQ(sourceByIdProvider("a"), source) << "held: one provider per argument";
    EXPECT_EQ(sourceLastUpdatedProvider("a"), updated);
    EXPECT_EQ(mediaItemByIdProvider(itemId), item);

    // Weak references watch the three objects without keeping them alive; the resets below then
    // drop the last owners in this test.
    std::weak_ptr<AsyncProvider<IptvSourcePtr>> sourceGone = source;
    std::weak_ptr<AsyncProvider<std::optional<QDateTime>>> updatedGone = updated;
    std::weak_ptr<AsyncProvider<std::optional<MediaItem>>> itemGone = item;
    source.reset();
    updated.reset();
    item.reset();
    EXPECT_TRUE(sourceGone.expired());
    EXPECT_TRUE(updatedGone.expired());
    EXPECT_TRUE(itemGone.expired());
    EXPECT_EQ(dataOf(sourceByIdProvider("a"))->id(), "a") << "a new holder gets a fresh one";
}

TEST_F(SourcesNotifierTest, ARefreshMarksItsDependentsForRebuildingAndAFailedOneDoesNot) {
    m_lists.insert("/a.m3u", playlist({"One"}));
    SourcesNotifier &sources = sourcesProvider();
    const IptvSourcePtr a = m3u("a", "/a.m3u");
    await(sources.addSource(a));
    auto movies = libraryItemsProvider({MediaKind::Movie});
    auto all = libraryItemsProvider({});
    auto updated = sourceLastUpdatedProvider("a");
    // All five providers are brought to a finished state before the first count. A first build
    // still under way could otherwise change a generation and be mistaken for the effect of the
    // refresh.
    dataOf(movies);
    dataOf(all);
    dataOf(updated);
    await(favoritesProvider().future());
    await(historyProvider().future());
    // The order is fixed, so the index printed by a failing comparison tells which provider it
    // was: 0 movies, 1 all items, 2 the last update, 3 favorites, 4 history.
    auto generations = [&] {
        return std::vector<quint64>{movies->generation(), all->generation(), updated->generation(),
                                    favoritesProvider().generation(),
                                    historyProvider().generation()};
    };
    const std::vector<quint64> before = generations();

    m_lists.insert("/a.m3u", playlist({"One", "Two"}));
    await(sources.refreshSource(a));
    const std::vector<quint64> after = generations();
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_GT(after[i], before[i]) << i;
    EXPECT_EQ(namesOf(dataOf(movies)), QStringList({"One", "Two"}));
    EXPECT_EQ(libraryItemsProvider({MediaKind::Movie}), movies); // equal arguments, one provider

    test::LogCapture log;
    m_failing.insert("/a.m3u");
    EXPECT_THROW(await(sources.refreshSource(a)), AppError);
    // Compared with the counts after the good refresh: a failed one must not add a single
    // invalidation, as nothing stored has changed.
    EXPECT_EQ(generations(), after);
    EXPECT_TRUE(log.contains("[Morvet] refreshSource error: "));
    EXPECT_EQ(namesOf(dataOf(movies)), QStringList({"One", "Two"}));
}

// At exit the notifier goes while a load may still run; the load ends on its
// own and touches neither the notifier's loads nor its invalidations.
TEST_F(SourcesNotifierTest, ALoadThatOutlivesItsNotifierEndsWithoutIt) {
    m_lists.insert("/a.m3u", playlist({"One"}));
    m_slow.insert("/a.m3u");
    // One counter shared by all three callbacks, so a call to any of them shows. The callbacks
    // hold shared ownership, which keeps the counter valid for as long as a copy of them exists.
    const auto marked = std::make_shared<int>(0);
    const SourcesNotifier::Invalidations invalidations{
        [marked] { ++*marked; }, [marked] { ++*marked; }, [marked](const QString &) { ++*marked; }};
    const IptvSourcePtr a = m3u("a", "/a.m3u");

    // Built by hand instead of through sourcesProvider(), so the test can destroy the notifier
    // while its load is running.
    auto first = std::make_unique<SourcesNotifier>(sourceRepository(), invalidations);
    QCoro::Task<> adding = first->addSource(a);
    ASSERT_TRUE(waitUntil([&] { return !first->loads().adding().isEmpty(); })); // saved, loading
    first.reset();
    ASSERT_TRUE(waitUntil([&] { return adding.isReady(); }));
    // The load finished its work without the notifier: the item it fetched is stored and shows up
    // in the library.
    EXPECT_EQ(namesOf(dataOf(libraryItemsProvider({MediaKind::Movie}))), QStringList({"One"}));

    auto second = std::make_unique<SourcesNotifier>(sourceRepository(), invalidations);
    // The same check for a refresh, which reaches the network by another call than an add. The
    // slow path keeps it waiting while the notifier is destroyed on the next line.
    QCoro::Task<> refreshing = second->refreshSource(a);
    second.reset();
    ASSERT_TRUE(waitUntil([&] { return refreshing.isReady(); }));
    EXPECT_EQ(*marked, 0);
}

// A playlist that arrives a byte at a time never lets the receive time-out
// run out: the deadline of a big list ends its load, told as a time-out.
TEST_F(SourcesNotifierTest, AListThatNeverEndsFailsAtItsDeadline) {
    HttpClientDefaults hurried = HttpClientDefaults::standard();
    hurried.bulkDeadlineMs = 400;
    // The override has to come before sourcesProvider() is first asked for, so that what is built
    // for it picks up the client with the 400 ms deadline.
    AppScope::current().override<HttpClient>(std::make_unique<HttpClient>(hurried));
    m_lists.insert("/drip.m3u", playlist({"One", "Two", "Three"}));
    m_dripping.insert("/drip.m3u");
    SourcesNotifier &sources = sourcesProvider();
    // The add itself succeeds although its load runs into the deadline; the failure has to be
    // looked up in loads() under the source's id.
    await(sources.addSource(m3u("d", "/drip.m3u")));
    const std::optional<SourceFailure> failure = sources.loads().failure("d");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind, SourceFailure::Kind::Timeout);
    EXPECT_EQ(failure->reason(), morvet::tr(QStringLiteral("sources.failure.timeout")));
    EXPECT_TRUE(failure->detail.contains("400 ms")) << failure->detail.toStdString();
    // Giving up must also close the connection, or the server would go on dripping to a client
    // that no longer reads.
    EXPECT_TRUE(waitUntil([&] { return m_server->openConnectionCount() == 0; }));
}

// Deleting a source ends the loads it has running at once (the client's own
// deadline here is ten minutes), says nothing about them, and no request of
// it starts again.
TEST_F(SourcesNotifierTest, DeletingASourceEndsItsRunningLoadAtOnce) {
    m_lists.insert("/drip.m3u", playlist({"One", "Two", "Three"}));
    m_dripping.insert("/drip.m3u");
    SourcesNotifier &sources = sourcesProvider();
    const IptvSourcePtr d = m3u("d", "/drip.m3u");
    QCoro::Task<> adding = sources.addSource(d);
    // Both conditions are needed: the request has arrived and its connection is still open, so the
    // removal below really meets a running load.
    ASSERT_TRUE(waitUntil([&] { return m_server->requestCount() == 1 && m_server->openConnectionCount() == 1; }));

    await(sources.removeSource("d"));
    ASSERT_TRUE(waitUntil([&] { return adding.isReady(); }));
    await(std::move(adding)); // a first load that fails never fails the add
    EXPECT_TRUE(waitUntil([&] { return m_server->openConnectionCount() == 0; }));
    EXPECT_FALSE(sources.loads().failure("d").has_value());
    EXPECT_TRUE(sources.loads().takeUnreported().isEmpty()) << "no notice for a source the user deleted";
    EXPECT_TRUE(await(sources.future()).isEmpty());

    // A refresh asked for afterwards sends nothing and tells nothing.
    EXPECT_NO_THROW(await(sources.refreshSource(d)));
    // Still the one request of the first load: the refresh of a deleted source returns without
    // asking the server.
    EXPECT_EQ(m_server->requestCount(), 1);
    EXPECT_FALSE(sources.loads().failure("d").has_value());
}

TEST_F(SourcesNotifierTest, RefreshAllGoesOnAfterAFailingSource) {
    m_lists.insert("/a.m3u", playlist({"A1"}));
    m_lists.insert("/b.m3u", playlist({"B1"}));
    SourcesNotifier &sources = sourcesProvider();
    await(sources.addSource(m3u("a", "/a.m3u")));
    await(sources.addSource(m3u("b", "/b.m3u", 10)));
    m_failing.insert("/a.m3u");
    // The new entry B2 can reach the library only through a refresh of b, which proves that the
    // failure of a did not stop the round.
    m_lists.insert("/b.m3u", playlist({"B1", "B2"}));

    test::LogCapture log;
    await(sources.refreshAll());
    EXPECT_TRUE(log.contains("[Morvet] refreshAll start count=2"));
    EXPECT_TRUE(log.contains("[Morvet] refreshSource error: "));
    EXPECT_TRUE(log.contains("[Morvet] refreshAll done"));
    // A1 is still there: a failed refresh leaves the items of the earlier load in place.
    EXPECT_EQ(namesOf(dataOf(libraryItemsProvider({}))), QStringList({"A1", "B1", "B2"}));
}

TEST_F(SourcesNotifierTest, RemovalIsOptimisticAndRestoresTheListOnFailure) {
    SourcesNotifier &sources = sourcesProvider();
    await(sources.addSource(m3u("a", "/a.m3u")));
    await(sources.addSource(m3u("b", "/b.m3u", 10)));
    EXPECT_EQ(await(sources.future()).size(), 2);
    await(sources.removeSource("a"));
    // Read straight from the state, without waiting for a rebuild; the repository is then asked
    // separately whether the removal was stored too.
    ASSERT_EQ(sources.state().valueOrNull()->size(), 1);
    EXPECT_EQ(await(sourceRepository().listSources()).size(), 1);

    await(db().close()); // every later statement fails
    EXPECT_THROW(await(sources.removeSource("b")), AppError);
    // The removal failed in the database, so the entry taken out beforehand must be back, and it
    // must be b.
    ASSERT_EQ(sources.state().valueOrNull()->size(), 1);
    EXPECT_EQ(sources.state().valueOrNull()->at(0)->id(), "b");
}

TEST_F(SourcesNotifierTest, LibraryItemsFollowTheAdultFilterAndTheDetailArtwork) {
    m_lists.insert("/a.m3u", playlist({"One", "adult night", "Two"}));
    SourcesNotifier &sources = sourcesProvider();
    await(sources.addSource(m3u("a", "/a.m3u")));
    auto movies = libraryItemsProvider({MediaKind::Movie});
    // "adult night" is in the playlist but hidden, as the filter is on by default here; with it
    // switched off the same provider goes from two items to three.
    EXPECT_EQ(namesOf(dataOf(movies)), QStringList({"One", "Two"}));

    await(adultFilterProvider().setShowAdult(true));
    EXPECT_TRUE(waitUntil([&] { return !movies->state().isLoading() && movies->state().valueOrNull()->size() == 3; }));

    // A cover without a backdrop: the cover becomes the logo, the backdrop stays.
    const MediaItem one = dataOf(movies)[0];
    MediaDetail detail;
    detail.coverUrl = "http://img.example/cover.jpg";
    await(sourceRepository().putDetail(one, detail));
    // The detail was written past the notifier, so the map of details is invalidated by hand. The
    // movie list follows it and rebuilds without being touched itself.
    cachedDetailsMapProvider().invalidate();
    EXPECT_TRUE(waitUntil(
        [&] { return !movies->state().isLoading() && movies->state().valueOrNull()->at(0).logoUrl() == detail.coverUrl; }));
    EXPECT_TRUE(dataOf(movies)[0].backdropUrl().isNull());

    // The alternate titles follow the whole catalogue.
    AsyncProvider<AlternateTitlesById> &titles = alternateTitlesProvider();
    EXPECT_TRUE(waitUntil([&] { return titles.state().hasData() && !titles.state().isLoading(); }));
    EXPECT_TRUE(titles.state().valueOrNull()->isEmpty());
    detail.originalTitle = "Original One";
    await(sourceRepository().putDetail(one, detail));
    // The changed title is stored without invalidating anything; the refresh is what makes the
    // titles rebuild and pick up "Original One".
    await(sources.refreshSource(await(sources.future()).at(0)));
    EXPECT_TRUE(waitUntil([&] {
        return !titles.state().isLoading() && titles.state().valueOrNull()->value(one.id()).second == "Original One";
    }));
}

TEST_F(SourcesNotifierTest, BuildsFromUnchangedInputsKeepGivingTheWholeList) {
    // A rebuild whose catalogue, filter and details did not change reuses
    // the list it made last; that list must still be whole after it was
    // handed out.
    m_lists.insert("/a.m3u", playlist({"One", "Two"}));
    await(sourcesProvider().addSource(m3u("a", "/a.m3u")));
    // Both the whole catalogue and a single kind are tried, and each must give the same two items.
    for (const std::optional<MediaKind> kind : {std::optional<MediaKind>(), std::optional(MediaKind::Movie)}) {
        auto items = libraryItemsProvider({kind});
        ASSERT_EQ(namesOf(dataOf(items)), QStringList({"One", "Two"}));
        // Several rounds, because the first build makes the list and the later ones reuse it. If
        // handing it out emptied the kept copy, a later round would come back short.
        for (int round = 1; round <= 3; ++round) {
            items->invalidate();
            EXPECT_EQ(namesOf(dataOf(items)), QStringList({"One", "Two"})) << "round " << round;
        }
    }
}

TEST_F(SourcesNotifierTest, RefreshesAutomatically) {
    auto scheduler = std::make_unique<ManualScheduler>();
    ManualScheduler &clock = *scheduler;
    // The hand-driven clock must be in place before sourceAutoRefresh() is first asked for; time
    // then moves only when the test calls advance().
    AppScope::current().override<Scheduler>(std::move(scheduler));
    m_lists.insert("/a.m3u", playlist({"One"}));

    test::LogCapture log;
    SourceAutoRefresh &refresh = sourceAutoRefresh();
    (void)refresh;
    SourcesNotifier &sources = sourcesProvider();
    await(sources.future());
    clock.advance(SourceAutoRefresh::kIntervalMs);
    test::drainEvents();
    EXPECT_FALSE(log.contains("auto-refresh")); // no sources: nothing at start or at a tick

    const int before = m_server->requestCount();
    await(sources.addSource(m3u("a", "/a.m3u")));
    EXPECT_TRUE(waitUntil([&] { return log.contains("[Morvet] refreshAll done"); }));
    EXPECT_TRUE(log.contains("[Morvet] auto-refresh (startup) sources=1"));
    // Two requests: one for the first load of the add and one for the startup refresh that the now
    // filled list sets off. The next interval adds the third.
    EXPECT_EQ(m_server->requestCount(), before + 2); // the add, then the startup refresh

    clock.advance(SourceAutoRefresh::kIntervalMs);
    EXPECT_TRUE(waitUntil([&] { return m_server->requestCount() == before + 3; }));
    EXPECT_TRUE(log.contains("[Morvet] auto-refresh (periodic) sources=1"));
    await(sources.future());
    // Counted at the end, after a periodic round has run: the startup refresh must not repeat when
    // the list changes again.
    EXPECT_EQ(log.lines().filter("auto-refresh (startup)").size(), 1);
}

} // namespace
