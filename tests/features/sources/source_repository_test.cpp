#include "features/sources/source_repository.h"

#include "core/db/app_database.h"
#include "core/network/http_client.h"
#include "core/platform/secret_store.h"

#include "support/library_fixture.h"
#include "support/source_rows.h"
#include "support/fake_xtream_panel.h"
#include "support/log_capture.h"
#include "support/test_http_server.h"

#include <QDirIterator>

using namespace morvet;
using morvet::test::await;

namespace {

const QDateTime kT0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

MediaItem item(const QString &sourceId, const QString &streamId, MediaKind kind, QString name = {}) {
    MediaItem::Fields f;
    f.sourceId = sourceId;
    f.streamId = streamId;
    f.id = MediaItem::makeId(sourceId, streamId, kind);
    f.name = name.isNull() ? QStringLiteral("Item ") + streamId : name;
    f.streamUrl = QStringLiteral("http://cdn.example/") + streamId + QStringLiteral(".ts");
    f.kind = kind;
    return MediaItem(std::move(f));
}

QStringList idsOf(const QList<MediaItem> &items) {
    QStringList ids;
    for (const MediaItem &i : items)
        ids << i.id();
    return ids;
}

QByteArray playlist(const QStringList &names) {
    QByteArray text = "#EXTM3U\n";
    for (const QString &n : names)
        text += "#EXTINF:-1 tvg-id=\"" + n.toUtf8() + "\" group-title=\"News\"," + n.toUtf8() + "\nhttp://cdn.example/live/" +
                n.toUtf8() + ".ts\n";
    return text;
}

QString encoded(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// A panel's playlist behind "get.php", served only for the right account,
// whose stream lines spell that account in every way a panel writes it.
struct PlaylistPanel {
    QString password;
    test::TestHttpServer server;
    bool drop = false;

    explicit PlaylistPanel(QString pw) : password(std::move(pw)) {
        server.route("/get.php", [this](const test::TestRequest &request) {
            if (drop)
                return test::TestResponse::failing(test::TestResponse::Fault::Drop);
            if (request.queryValue("username") != "bob" || request.queryValue("password") != password)
                return test::TestResponse::text("denied", 403);
            return test::TestResponse::text(body().toUtf8());
        });
    }
    QString address() const {
        return server.baseUrl() + "/get.php?username=bob&password=" + encoded(password) + "&type=m3u_plus";
    }
    QString guide() const { return server.baseUrl() + "/xmltv.php?username=bob&password=" + encoded(password); }
    // The stream lines, in playlist order; the second entry has no tvg-id, so
    // its address is its stream id.
    QStringList streams() const {
        const QString account = "/bob/" + encoded(password) + "/";
        return {server.baseUrl() + "/live" + account + "1.ts", server.baseUrl() + account + "2",
                server.baseUrl() + "/movie" + account + "3.mkv",
                server.baseUrl() + "/play.php?username=bob&password=" + encoded(password) + "&stream=4",
                "http://cdn.example/5.ts"};
    }
    QString logo() const { return server.baseUrl() + "/images/bob/" + encoded(password) + "/2.png"; }
    QString body() const {
        const QStringList s = streams();
        return "#EXTM3U\n#EXTINF:-1 tvg-id=\"one\" tvg-logo=\"http://img.example/1.png\",One\n" + s[0] +
               "\n#EXTINF:-1 tvg-logo=\"" + logo() + "\",Two\n" + s[1] + "\n#EXTINF:-1 tvg-id=\"three\",Three\n" + s[2] +
               "\n#EXTINF:-1 tvg-id=\"four\",Four\n" + s[3] + "\n#EXTINF:-1 tvg-id=\"five\",Five\n" + s[4] + "\n";
    }
};

class SourceRepositoryTest : public morvet::test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        m_repo = std::make_unique<SourceRepository>(db(), httpClient(), secrets());
    }
    void TearDown() override {
        m_repo.reset();
        LibraryTest::TearDown();
    }
    SourceRepository &repo() { return *m_repo; }

    // Puts a favourite, a history row (with an optional parent) and a detail
    // of the content in place.
    void addLibraryRows(const QString &sourceId, const QString &contentId, const QString &parentId = {}) {
        await(db().insertOrUpdate(FavoritesCompanion{.contentId = contentId, .sourceId = sourceId, .addedAt = kT0}));
        WatchHistoryCompanion history{
            .contentId = contentId, .sourceId = sourceId, .positionMs = 1000, .durationMs = 5000, .lastWatchedAt = kT0};
        if (!parentId.isNull())
            history.parentId = parentId;
        await(db().insertOrUpdate(std::move(history)));
        await(db().insertOrUpdate(CachedDetailsCompanion{.id = contentId,
                                                         .sourceId = sourceId,
                                                         .streamId = contentId.section('|', 1),
                                                         .kind = QStringLiteral("movie"),
                                                         .cachedAt = kT0}));
    }
    QStringList favoriteIds() {
        QStringList ids;
        for (const Favorite &f : await(db().select<Favorite>()))
            ids << f.contentId;
        ids.sort();
        return ids;
    }
    QStringList historyIds() {
        QStringList ids;
        for (const WatchHistoryData &h : await(db().select<WatchHistoryData>()))
            ids << h.contentId;
        ids.sort();
        return ids;
    }
    QStringList detailIds() {
        QStringList ids;
        for (const CachedDetail &d : await(db().select<CachedDetail>()))
            ids << d.id;
        ids.sort();
        return ids;
    }

    std::unique_ptr<SourceRepository> m_repo;
};

TEST_F(SourceRepositoryTest, StoresSourcesWithTheirPasswordsInTheKeyStore) {
    auto panel = std::make_shared<XtreamSource>("p1", "Panel", kT0.addSecs(10), "http://panel.example", "user",
                                                "S3cr#t/pa%ss");
    auto m3u = std::make_shared<M3uSource>("m1", "List", kT0.addSecs(5), "http://lists.example/a.m3u");
    auto direct = std::make_shared<DirectUrlSource>("d1", "One", kT0, "http://cdn.example/one.ts");
    await(repo().upsertSource(panel));
    await(repo().upsertSource(m3u));
    await(repo().upsertSource(direct));

    EXPECT_EQ(secrets().contents().value(SourceRepository::passwordKey("p1")), "S3cr#t/pa%ss");
    EXPECT_EQ(secrets().contents().size(), 1);
    const auto row = await(db().selectOne(eq(&Source::id, QStringLiteral("p1"))));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->type, "xtream");
    EXPECT_FALSE(row->configJson.contains("S3cr"));

    const QList<IptvSourcePtr> listed = await(repo().listSources());
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[0]->id(), "d1"); // oldest first
    EXPECT_EQ(listed[1]->id(), "m1");
    EXPECT_EQ(listed[2]->id(), "p1");
    const auto *readPanel = dynamic_cast<const XtreamSource *>(listed[2].get());
    ASSERT_TRUE(readPanel);
    EXPECT_EQ(readPanel->password(), "S3cr#t/pa%ss");
    EXPECT_EQ(readPanel->username(), "user");

    // An update keeps one row and one key-store entry.
    await(repo().upsertSource(panel->withPassword("new")));
    EXPECT_EQ(await(repo().listSources()).size(), 3);
    EXPECT_EQ(secrets().contents().value(SourceRepository::passwordKey("p1")), "new");
}

TEST_F(SourceRepositoryTest, MovesALegacyPasswordToTheKeyStoreAtTheNextSave) {
    await(db().insert(SourcesCompanion{
        .id = QStringLiteral("old"),
        .name = QStringLiteral("Old panel"),
        .type = QStringLiteral("xtream"),
        .configJson = QStringLiteral(R"({"url":"http://panel.example","username":"u","password":"legacy-pw"})"),
        .createdAt = kT0}));
    QList<IptvSourcePtr> listed = await(repo().listSources());
    ASSERT_EQ(listed.size(), 1);
    const auto *legacy = dynamic_cast<const XtreamSource *>(listed[0].get());
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->password(), "legacy-pw");
    EXPECT_TRUE(legacy->hasLegacyPassword());

    await(repo().upsertSource(listed[0]));
    EXPECT_EQ(secrets().contents().value(SourceRepository::passwordKey("old")), "legacy-pw");
    const auto row = await(db().selectOne(eq(&Source::id, QStringLiteral("old"))));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->configJson.contains("password"));
    listed = await(repo().listSources());
    const auto *moved = dynamic_cast<const XtreamSource *>(listed[0].get());
    EXPECT_EQ(moved->password(), "legacy-pw");
    EXPECT_FALSE(moved->hasLegacyPassword());
}

TEST_F(SourceRepositoryTest, KeyStoreFailuresReachTheCaller) {
    auto panel = std::make_shared<XtreamSource>("p1", "Panel", kT0, "http://panel.example", "user", "pw");
    secrets().setFailing(true);
    EXPECT_THROW(await(repo().upsertSource(panel)), SecretStoreError);
    EXPECT_TRUE(await(repo().listSources()).isEmpty()); // nothing saved without its password
}

TEST_F(SourceRepositoryTest, LoadsADirectSource) {
    auto direct = std::make_shared<DirectUrlSource>("d1", "One", kT0, "http://cdn.example/one.ts");
    await(repo().upsertSource(direct));
    await(repo().loadSource(direct));
    const QList<MediaItem> items = await(repo().cachedItems());
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].id(), "d1|d1");
    EXPECT_EQ(items[0].name(), "One");
    EXPECT_EQ(items[0].streamUrl(), "http://cdn.example/one.ts");
    EXPECT_EQ(items[0].kind(), MediaKind::Live);
    EXPECT_TRUE(items[0].logoUrl().isNull());
    EXPECT_TRUE(await(repo().lastUpdatedAt("d1")).has_value());
    EXPECT_FALSE(await(repo().lastUpdatedAt("none")).has_value());
}

TEST_F(SourceRepositoryTest, LoadsAnM3uPlaylistFromTheWebAndKeepsTheCacheWhenALaterLoadFails) {
    test::TestHttpServer server;
    QByteArray body = playlist({"a", "b", "c"});
    int status = 200;
    bool drop = false;
    server.route("/list.m3u", [&](const test::TestRequest &) {
        if (drop)
            return test::TestResponse::failing(test::TestResponse::Fault::Drop);
        return test::TestResponse::text(body, status);
    });
    auto m3u = std::make_shared<M3uSource>("m1", "List", kT0, server.baseUrl() + "/list.m3u");
    await(repo().upsertSource(m3u));
    await(repo().loadSource(m3u));
    QList<MediaItem> items = await(repo().cachedItems(MediaKind::Live));
    EXPECT_EQ(idsOf(items), QStringList({"m1|a", "m1|b", "m1|c"}));
    EXPECT_EQ(items[1].categoryName(), "News");
    EXPECT_EQ(items[1].epgChannelId(), "b");
    EXPECT_TRUE(await(repo().cachedItems(MediaKind::Movie)).isEmpty());
    addLibraryRows("m1", "m1|b");

    for (const int failingStatus : {403, 500}) {
        status = failingStatus;
        EXPECT_THROW(await(repo().loadSource(m3u)), AppError) << failingStatus;
    }
    status = 200;
    drop = true;
    EXPECT_THROW(await(repo().loadSource(m3u)), AppError);
    EXPECT_EQ(idsOf(await(repo().cachedItems())), QStringList({"m1|a", "m1|b", "m1|c"}));
    EXPECT_EQ(favoriteIds(), QStringList{"m1|b"});
    EXPECT_EQ(historyIds(), QStringList{"m1|b"});
    EXPECT_EQ(detailIds(), QStringList{"m1|b"});

    // A missing local playlist fails too and leaves the other source's rows.
    auto local = std::make_shared<M3uSource>("m2", "Local", kT0, m_root.filePath("missing.m3u"));
    EXPECT_THROW(await(repo().loadSource(local)), AppError);
    EXPECT_EQ(await(repo().cachedItems()).size(), 3);

    // A playlist without entries empties the channels but keeps the library.
    drop = false;
    body = "#EXTM3U\n";
    await(repo().loadSource(m3u));
    EXPECT_TRUE(await(repo().cachedItems()).isEmpty());
    EXPECT_EQ(favoriteIds(), QStringList{"m1|b"});
    EXPECT_EQ(historyIds(), QStringList{"m1|b"});
    EXPECT_EQ(detailIds(), QStringList{"m1|b"});
}

TEST_F(SourceRepositoryTest, KeepsEveryFeedListedUnderOneTvgId) {
    const QString path = m_root.filePath(QStringLiteral("list.m3u"));
    auto m3u = std::make_shared<M3uSource>("m1", "List", kT0, path);
    auto entry = [](const char *tvgId, const char *feed) {
        return QByteArray("#EXTINF:-1 tvg-id=\"") + tvgId + "\",T\nhttp://cdn.example/" + feed + "\n";
    };
    writeFile(path, "#EXTM3U\n" + entry("a", "a-hd") + entry("b", "b"));
    await(repo().upsertSource(m3u));
    await(repo().loadSource(m3u));
    EXPECT_EQ(idsOf(await(repo().cachedItems())), QStringList({"m1|a", "m1|b"}));
    addLibraryRows("m1", "m1|a");

    // Three feeds of a, two of b, and a's first feed listed once more.
    writeFile(path, "#EXTM3U\n" + entry("a", "a-hd") + entry("a", "a-sd") + entry("b", "b") + entry("a", "a-4k") +
                        entry("b", "b-backup") + entry("a", "a-hd"));
    await(repo().loadSource(m3u));
    const QList<MediaItem> items = await(repo().cachedItems());
    EXPECT_EQ(idsOf(items), QStringList({"m1|http://cdn.example/a-sd", "m1|b", "m1|http://cdn.example/a-4k",
                                         "m1|http://cdn.example/b-backup", "m1|a"}));
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[4].streamUrl(), "http://cdn.example/a-hd");
    for (const MediaItem &i : items)
        EXPECT_EQ(i.epgChannelId(), i.streamUrl().contains("/a-") ? "a" : "b") << i.id().toStdString();
    EXPECT_EQ(favoriteIds(), QStringList{"m1|a"});
    EXPECT_EQ(historyIds(), QStringList{"m1|a"});
    EXPECT_EQ(detailIds(), QStringList{"m1|a"});
}

TEST_F(SourceRepositoryTest, CleansUpRowsWhoseItemLeftTheCatalogue) {
    test::listSources(db(), {"s", "t"});
    const QList<MediaItem> first{item("s", "m1", MediaKind::Movie), item("s", "m2", MediaKind::Movie),
                                 item("s", "ser", MediaKind::Series), item("s", "live", MediaKind::Live)};
    await(repo().cacheItems("s", first));
    await(repo().cacheItems("t", {item("t", "m1", MediaKind::Movie)}));
    addLibraryRows("s", "s|m1");
    addLibraryRows("s", "s|m2");
    addLibraryRows("s", "s|ep7", "s|series:ser"); // an episode of the series
    addLibraryRows("t", "t|gone");         // another source's rows are not touched

    // m1 is dropped; the series stays, so its episode's history row stays.
    await(repo().cacheItems("s", {item("s", "m2", MediaKind::Movie), item("s", "ser", MediaKind::Series)}));
    EXPECT_EQ(historyIds(), QStringList({"s|ep7", "s|m2", "t|gone"}));
    EXPECT_EQ(favoriteIds(), QStringList({"s|m2", "t|gone"})); // favourites and details go by their own id
    EXPECT_EQ(detailIds(), QStringList({"s|m2", "t|gone"}));

    // Now the series goes as well: the episode's history row follows it.
    await(repo().cacheItems("s", {item("s", "m2", MediaKind::Movie)}));
    EXPECT_EQ(historyIds(), QStringList({"s|m2", "t|gone"}));

    // An empty load keeps everything but the channels.
    await(repo().cacheItems("s", {}));
    EXPECT_EQ(historyIds(), QStringList({"s|m2", "t|gone"}));
    EXPECT_EQ(favoriteIds(), QStringList({"s|m2", "t|gone"}));
    EXPECT_EQ(detailIds(), QStringList({"s|m2", "t|gone"}));
    EXPECT_EQ(idsOf(await(repo().cachedItems())), QStringList{"t|m1"});
}

TEST_F(SourceRepositoryTest, ReadsTheCacheInPositionOrder) {
    test::listSources(db(), {"a", "b", "c"});
    // Duplicates collapse to the later entry at its own position.
    await(repo().cacheItems("a", {item("a", "1", MediaKind::Live), item("a", "2", MediaKind::Movie),
                                  item("a", "1", MediaKind::Live, "Later")}));
    await(repo().cacheItems("b", {item("b", "x", MediaKind::Series)}));
    const QList<MediaItem> all = await(repo().cachedItems());
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].id(), "b|series:x"); // position 0 of b before position 1 of a
    EXPECT_EQ(all[1].id(), "a|2");
    EXPECT_EQ(all[2].id(), "a|1");
    EXPECT_EQ(all[2].name(), "Later");
    EXPECT_EQ(idsOf(await(repo().cachedItems(MediaKind::Series))), QStringList{"b|series:x"});

    // Every field survives the round trip; an unknown kind reads as live.
    MediaItem::Fields f = item("c", "9", MediaKind::Movie).fields();
    f.logoUrl = "http://img.example/l.jpg";
    f.backdropUrl = "";
    f.categoryId = "12";
    f.categoryName = "Drama";
    f.plot = "Plot";
    f.year = 1999;
    f.rating = 7.5;
    f.epgChannelId = "c9";
    f.addedAt = kT0.toLocalTime();
    await(repo().cacheItems("c", {MediaItem(f)}));
    const auto read = await(repo().cachedItem("c|9"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->logoUrl(), f.logoUrl);
    EXPECT_TRUE(read->backdropUrl().isEmpty());
    EXPECT_FALSE(read->backdropUrl().isNull());
    EXPECT_EQ(read->categoryId(), "12");
    EXPECT_EQ(read->categoryName(), "Drama");
    EXPECT_EQ(read->kind(), MediaKind::Movie);
    EXPECT_EQ(read->plot(), "Plot");
    EXPECT_EQ(read->year(), 1999);
    EXPECT_EQ(read->rating(), 7.5);
    EXPECT_EQ(read->epgChannelId(), "c9");
    EXPECT_EQ(read->addedAt(), kT0);
    EXPECT_FALSE(await(repo().cachedItem("c|nothing")).has_value());

    await(db().customStatement("UPDATE cached_channels SET kind = 'film' WHERE id = 'c|9'"));
    EXPECT_EQ(await(repo().cachedItem("c|9"))->kind(), MediaKind::Live);
}

TEST_F(SourceRepositoryTest, KeepsTheDetailCache) {
    test::listSources(db(), {"s"});
    const MediaItem movie = item("s", "m1", MediaKind::Movie);
    MediaDetail detail;
    detail.cast = {"AC/DC", "Jane Doe"};
    detail.genres = {"Drama"};
    detail.runtimeSeconds = 5400;
    detail.releaseDate = "2001-02-03";
    detail.country = "TR";
    detail.backdrops = {"http://img.example/b1.jpg"};
    detail.trailerVideoId = "yt";
    detail.externalId = "tt1";
    detail.rating = 6.5;
    detail.plot = "Plot";
    detail.coverUrl = "http://img.example/c.jpg";
    detail.certification = "PG";
    detail.originalTitle = "Original";
    detail.keywords = {"a", "b"};
    await(repo().putDetail(movie, detail));

    const auto read = await(repo().cachedDetail("s|m1"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->cast, QStringList({"AC", "DC", "Jane Doe"}));
    EXPECT_TRUE(read->directors.isEmpty());
    EXPECT_EQ(read->genres, QStringList{"Drama"});
    EXPECT_EQ(read->runtimeSeconds, 5400);
    EXPECT_EQ(read->releaseDate, "2001-02-03");
    EXPECT_EQ(read->country, "TR");
    EXPECT_TRUE(read->backdrops.isEmpty());
    EXPECT_TRUE(read->trailerVideoId.isNull());
    EXPECT_TRUE(read->certification.isNull());
    EXPECT_EQ(read->externalId, "tt1");
    EXPECT_EQ(read->rating, 6.5);
    EXPECT_EQ(read->coverUrl, detail.coverUrl);
    EXPECT_TRUE(read->backdropUrl.isNull());
    EXPECT_EQ(read->originalTitle, "Original");
    EXPECT_TRUE(read->localizedTitle.isNull());
    EXPECT_EQ(read->keywords, QStringList({"a", "b"}));

    await(repo().putDetail(item("s", "m2", MediaKind::Movie), MediaDetail{}));
    EXPECT_EQ(await(repo().allDetailsById()).size(), 2);
    const auto titles = await(repo().allAlternateTitlesById());
    ASSERT_EQ(titles.size(), 1);
    EXPECT_TRUE(titles.value("s|m1").first.isNull());
    EXPECT_EQ(titles.value("s|m1").second, "Original");

    detail.localizedTitle = "Yerel";
    await(repo().putDetail(movie, detail)); // an update, not a second row
    EXPECT_EQ(await(repo().allDetailsById()).size(), 2);
    EXPECT_EQ(await(repo().allAlternateTitlesById()).value("s|m1").first, "Yerel");

    await(repo().deleteDetail("s|m1"));
    EXPECT_FALSE(await(repo().cachedDetail("s|m1")).has_value());
    EXPECT_EQ(await(repo().allDetailsById()).size(), 1);
}

// A removal takes the source's guide with it (three removed sources once left
// 23,866 programme rows behind, shown by nothing); ratings, watchlist entries
// and TMDB matches stay, and the screens leave out those whose item is gone.
TEST_F(SourceRepositoryTest, RemovalTakesTheGuideAndKeepsRatingsWatchlistsAndOverrides) {
    auto panel = std::make_shared<XtreamSource>("p1", "Panel", kT0, "http://panel.example", "user", "pw");
    await(repo().upsertSource(panel));
    await(repo().upsertSource(std::make_shared<DirectUrlSource>("d1", "One", kT0, "http://cdn.example/one.ts")));
    await(repo().cacheItems("p1", {item("p1", "m1", MediaKind::Movie)}));
    await(repo().cacheItems("d1", {item("d1", "d1", MediaKind::Live)}));
    addLibraryRows("p1", "p1|m1");
    addLibraryRows("d1", "d1|d1");
    await(db().insert(UserRatingsCompanion{
        .contentId = QStringLiteral("p1|m1"), .sourceId = QStringLiteral("p1"), .score = 8.0, .ratedAt = kT0}));
    await(db().insert(WatchlistsCompanion{
        .id = QStringLiteral("w"), .name = QStringLiteral("List"), .position = 0, .createdAt = kT0, .updatedAt = kT0}));
    await(db().insert(WatchlistItemsCompanion{.watchlistId = QStringLiteral("w"),
                                              .contentId = QStringLiteral("p1|m1"),
                                              .sourceId = QStringLiteral("p1"),
                                              .addedAt = kT0}));
    await(db().insert(TmdbOverridesCompanion{.contentId = QStringLiteral("p1|m1"),
                                             .sourceId = QStringLiteral("p1"),
                                             .tmdbId = 42,
                                             .isMovie = true,
                                             .savedAt = kT0}));
    for (const char *source : {"p1", "d1"}) {
        await(db().insert(EpgProgramsCompanion{.sourceId = QString::fromLatin1(source),
                                               .channelId = QStringLiteral("c"),
                                               .start = kT0,
                                               .stop = kT0.addSecs(60),
                                               .title = QStringLiteral("News")}));
    }

    await(repo().deleteSource("p1"));
    const QList<IptvSourcePtr> left = await(repo().listSources());
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0]->id(), "d1");
    EXPECT_FALSE(secrets().contents().contains(SourceRepository::passwordKey("p1")));
    EXPECT_EQ(idsOf(await(repo().cachedItems())), QStringList{"d1|d1"});
    EXPECT_EQ(favoriteIds(), QStringList{"d1|d1"});
    EXPECT_EQ(historyIds(), QStringList{"d1|d1"});
    EXPECT_EQ(detailIds(), QStringList{"d1|d1"});
    EXPECT_EQ(await(db().select<UserRatingRow>()).size(), 1u);
    EXPECT_EQ(await(db().select<WatchlistItem>()).size(), 1u);
    EXPECT_EQ(await(db().select<TmdbOverrideRow>()).size(), 1u);
    const auto guide = await(db().select<EpgProgramRow>());
    ASSERT_EQ(guide.size(), 1u);
    EXPECT_EQ(guide.front().sourceId, "d1");
}

TEST_F(SourceRepositoryTest, NoFileHoldsThePassword) {
    test::LogCapture log;
    const QString password = QStringLiteral("Pw-7c1e#unique");
    auto panel = std::make_shared<XtreamSource>("p1", "Panel", kT0, "http://panel.example", "user", password);
    await(repo().upsertSource(panel));
    await(repo().upsertSource(panel)); // also through the update path
    EXPECT_EQ(await(repo().listSources()).size(), 1);

    // A panel's M3U playlist and guide, and a playlist with the account in
    // its user info; both loaded, with stream lines that carry the account.
    PlaylistPanel playlist(QStringLiteral("M3u-Pw#9!z"));
    const QStringList streams = playlist.streams();
    auto m3u = std::make_shared<M3uSource>("m1", "List", kT0.addSecs(1), playlist.address(), playlist.guide());
    const QString userInfoPassword = QStringLiteral("Ui-Pw@4");
    const QString userInfoHost = "eve:" + encoded(userInfoPassword) + "@127.0.0.1:" + QString::number(playlist.server.port());
    const QString userInfoStream = "http://" + userInfoHost + "/live/7.ts";
    playlist.server.route("/list.m3u", test::TestResponse::text("#EXTM3U\n#EXTINF:-1,Seven\n" + userInfoStream.toUtf8() + "\n"));
    auto userInfo = std::make_shared<M3uSource>("m2", "Other", kT0.addSecs(2), "http://" + userInfoHost + "/list.m3u");
    // A favourite and a rating saved under the id the entry without tvg-id
    // had before its address was stored as a template.
    const QString oldId = "m1|" + streams[1];
    await(db().insertOrUpdate(FavoritesCompanion{.contentId = oldId, .sourceId = QStringLiteral("m1"), .addedAt = kT0}));
    await(db().insert(UserRatingsCompanion{.contentId = oldId, .sourceId = QStringLiteral("m1"), .score = 9.0, .ratedAt = kT0}));
    for (const auto &source : {m3u, userInfo}) {
        await(repo().upsertSource(source));
        await(repo().upsertSource(source));
        await(repo().loadSource(source));
    }
    playlist.drop = true;
    try {
        await(repo().loadSource(m3u));
        ADD_FAILURE() << "a dropped playlist request must fail";
    } catch (const AppError &e) {
        EXPECT_FALSE(e.message().contains(encoded(playlist.password))) << e.message().toStdString();
    }

    // The channels still play: every address comes back whole.
    QList<MediaItem> items;
    QStringList played;
    for (const MediaItem &i : await(repo().cachedItems())) {
        if (i.sourceId() == "m1")
            items << i;
        else if (i.sourceId() == "m2")
            played.prepend(i.streamUrl()); // taken out of the interleaving
    }
    EXPECT_EQ(played, QStringList{userInfoStream});
    played.clear();
    for (const MediaItem &i : items)
        played << i.streamUrl();
    EXPECT_EQ(played.join('\n').toStdString(), streams.join('\n').toStdString());
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0].logoUrl(), "http://img.example/1.png");
    EXPECT_EQ(items[1].logoUrl().toStdString(), playlist.logo().toStdString());
    const QString newId = "m1|" + playlist.server.baseUrl() + "/{username}/{password}/2";
    EXPECT_EQ(items[1].id().toStdString(), newId.toStdString());
    EXPECT_EQ(await(repo().cachedItem(newId))->streamUrl().toStdString(), streams[1].toStdString());
    EXPECT_EQ(favoriteIds(), QStringList{newId});
    EXPECT_EQ(await(db().select<UserRatingRow>()).at(0).contentId.toStdString(), newId.toStdString());
    const QList<IptvSourcePtr> listed = await(repo().listSources());
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(static_cast<const M3uSource &>(*listed[1]).urlOrPath(), playlist.address());
    EXPECT_EQ(static_cast<const M3uSource &>(*listed[1]).epgUrl(), playlist.guide());
    EXPECT_EQ(static_cast<const M3uSource &>(*listed[2]).urlOrPath(), userInfo->urlOrPath());
    await(db().close());

    QList<QByteArray> secrets;
    for (const QString &p : {password, playlist.password, userInfoPassword})
        secrets << p.toUtf8() << encoded(p).toUtf8();
    int scanned = 0;
    QDirIterator files(m_root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        ++scanned;
        const QByteArray bytes = readFile(path);
        for (const QByteArray &secret : secrets)
            EXPECT_FALSE(bytes.contains(secret)) << path.toStdString() << " holds " << secret.toStdString();
    }
    EXPECT_GE(scanned, 1);
    for (const QString &line : log.lines()) {
        for (const QByteArray &secret : secrets)
            EXPECT_FALSE(line.toUtf8().contains(secret)) << line.toStdString();
    }
}

TEST_F(SourceRepositoryTest, M3uAddressesWithAPasswordLiveInTheKeyStore) {
    struct Case {
        const char *id;
        const char *urlOrPath;
        const char *epgUrl; // nullptr: none
        bool playlistInKeyStore;
        bool guideInKeyStore;
    };
    const Case cases[] = {
        {"get", "http://p.example/get.php?username=bob&password=Pw%23x&type=m3u", nullptr, true, false},
        {"guide", "/home/a/list.m3u", "http://p.example/xmltv.php?username=bob&password=Pw%23x", false, true},
        {"userinfo", "http://bob:Pw%23x@p.example/list.m3u", "http://bob:Pw%23x@p.example/epg.xml", true, true},
        {"plain", "http://lists.example/a.m3u?username=bob", "http://guide.example/epg.xml", false, false},
    };
    for (const Case &c : cases) {
        const auto source =
            std::make_shared<M3uSource>(c.id, "List", kT0, c.urlOrPath, c.epgUrl ? QString(c.epgUrl) : QString());
        await(repo().upsertSource(source));
        const auto row = await(db().selectOne(eq(&Source::id, QString(c.id))));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->configJson, source->configJsonString()) << c.id;
        EXPECT_FALSE(row->configJson.contains("Pw")) << c.id;
        EXPECT_EQ(secrets().contents().value(SourceRepository::playlistUrlKey(c.id)),
                  c.playlistInKeyStore ? c.urlOrPath : QString())
            << c.id;
        EXPECT_EQ(secrets().contents().value(SourceRepository::epgUrlKey(c.id)),
                  c.guideInKeyStore ? c.epgUrl : QString())
            << c.id;
    }
    // An address without a password is stored exactly as before.
    EXPECT_EQ(await(db().selectOne(eq(&Source::id, QStringLiteral("plain"))))->configJson,
              R"({"urlOrPath":"http://lists.example/a.m3u?username=bob","epgUrl":"http://guide.example/epg.xml"})");

    const QList<IptvSourcePtr> listed = await(repo().listSources());
    ASSERT_EQ(listed.size(), 4);
    for (const IptvSourcePtr &source : listed) {
        const Case &c = *std::find_if(std::begin(cases), std::end(cases), [&](const Case &k) { return source->id() == k.id; });
        const auto &m3u = static_cast<const M3uSource &>(*source);
        EXPECT_EQ(m3u.urlOrPath(), c.urlOrPath);
        EXPECT_EQ(m3u.epgUrl(), c.epgUrl ? QString(c.epgUrl) : QString());
    }

    for (const Case &c : cases)
        await(repo().deleteSource(c.id));
    EXPECT_TRUE(secrets().contents().isEmpty());
    EXPECT_TRUE(await(repo().listSources()).isEmpty());
}

TEST_F(SourceRepositoryTest, AnOlderM3uRowWithTheWholeAddressIsReadAndMovedAtTheNextSave) {
    const QString url = QStringLiteral("http://p.example/get.php?username=bob&password=old-pw&type=m3u");
    const QString guide = QStringLiteral("http://p.example/xmltv.php?username=bob&password=old-pw");
    await(db().insert(SourcesCompanion{.id = QStringLiteral("old"),
                                       .name = QStringLiteral("Old list"),
                                       .type = QStringLiteral("m3u"),
                                       .configJson = R"({"urlOrPath":")" + url + R"(","epgUrl":")" + guide + R"("})",
                                       .createdAt = kT0}));
    QList<IptvSourcePtr> listed = await(repo().listSources());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(static_cast<const M3uSource &>(*listed[0]).urlOrPath(), url);
    EXPECT_EQ(static_cast<const M3uSource &>(*listed[0]).epgUrl(), guide);

    await(repo().upsertSource(listed[0]));
    EXPECT_EQ(secrets().contents().value(SourceRepository::playlistUrlKey("old")), url);
    EXPECT_EQ(secrets().contents().value(SourceRepository::epgUrlKey("old")), guide);
    EXPECT_EQ(await(db().selectOne(eq(&Source::id, QStringLiteral("old"))))->configJson,
              R"({"urlOrPath":"http://p.example/get.php?username=bob&password=***&type=m3u",)"
              R"("epgUrl":"http://p.example/xmltv.php?username=bob&password=***"})");
    listed = await(repo().listSources());
    EXPECT_EQ(static_cast<const M3uSource &>(*listed[0]).urlOrPath(), url);
    EXPECT_EQ(static_cast<const M3uSource &>(*listed[0]).epgUrl(), guide);
}

TEST_F(SourceRepositoryTest, WithoutAKeyStoreAnM3uAddressWithAPasswordIsNotSaved) {
    secrets().setFailing(true);
    auto plain = std::make_shared<M3uSource>("plain", "List", kT0, "http://lists.example/a.m3u");
    await(repo().upsertSource(plain)); // needs no key store
    for (const auto &[url, guide] : {std::pair<QString, QString>{"http://p.example/get.php?username=bob&password=Pw9", {}},
                                     std::pair<QString, QString>{"/a.m3u", "http://bob:Pw9@p.example/epg.xml"}}) {
        auto source = std::make_shared<M3uSource>("m", "List", kT0, url, guide);
        try {
            await(repo().upsertSource(source));
            ADD_FAILURE() << "saved without a key store: " << url.toStdString();
        } catch (const SecretStoreError &e) {
            EXPECT_TRUE(e.message().contains("key store")) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains("Pw9")) << e.message().toStdString();
        }
    }
    const QList<IptvSourcePtr> listed = await(repo().listSources());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0]->id(), "plain");
}

// A small panel: each action answers from a table that a test can change.
struct MiniPanel {
    test::TestHttpServer server;
    QHash<QString, test::TestResponse> replies;

    MiniPanel() {
        replies.insert("get_live_categories", test::TestResponse::json(R"([{"category_id":"1","category_name":"News"}])"));
        replies.insert("get_vod_categories", test::TestResponse::json(R"([{"category_id":2,"category_name":"Drama"}])"));
        replies.insert("get_series_categories", test::TestResponse::json(R"([{"category_id":"3","category_name":"Kids"}])"));
        replies.insert("get_live_streams", test::TestResponse::json(
                                               R"([{"stream_id":10,"name":"Haber","category_id":"1","epg_channel_id":"h.tr"},
                                                   {"stream_id":"11","name":"Spor","category_id":"9"}])"));
        replies.insert("get_vod_streams", test::TestResponse::json(
                                              R"([{"stream_id":20,"name":"Film","category_id":"2","container_extension":"mkv"}])"));
        replies.insert("get_series", test::TestResponse::json(R"([{"series_id":30,"name":"Dizi","category_id":"3"}])"));
        server.setFallback([this](const test::TestRequest &request) {
            return replies.value(request.queryValue("action"), test::TestResponse::json("{}"));
        });
    }
    std::shared_ptr<XtreamSource> source(const QString &password = QStringLiteral("p#?/%w")) {
        return std::make_shared<XtreamSource>("x", "Panel", kT0, server.baseUrl() + "/", "us er", password);
    }
};

TEST_F(SourceRepositoryTest, LoadsAPanelAndStoresNoCredentials) {
    MiniPanel panel;
    const auto source = panel.source();
    await(repo().upsertSource(source));
    await(repo().loadSource(source));

    const QList<MediaItem> items = await(repo().cachedItems());
    ASSERT_EQ(idsOf(items), QStringList({"x|10", "x|11", "x|20", "x|series:30"}));
    EXPECT_EQ(items[0].categoryName(), "News");
    EXPECT_TRUE(items[1].categoryName().isNull()); // category 9 is not listed
    EXPECT_EQ(items[2].categoryName(), "Drama");
    EXPECT_EQ(items[3].categoryName(), "Kids");
    EXPECT_EQ(items[3].kind(), MediaKind::Series);
    EXPECT_EQ(items[0].epgChannelId(), "h.tr");
    const QString server = XtreamApi::serverBase(source->url());
    EXPECT_EQ(items[0].streamUrl(), XtreamApi::streamUrl(server, "us er", "p#?/%w", MediaKind::Live, "10"));
    EXPECT_EQ(items[2].streamUrl(), XtreamApi::streamUrl(server, "us er", "p#?/%w", MediaKind::Movie, "20", "mkv"));
    EXPECT_EQ(await(repo().cachedItem("x|20"))->streamUrl(), items[2].streamUrl());

    // The rows hold templates, and no file holds the password.
    for (const CachedChannel &row : await(db().select<CachedChannel>()))
        EXPECT_FALSE(row.streamUrl.contains("p%23") || row.streamUrl.contains("p#")) << row.streamUrl.toStdString();
    await(db().close());
    QDirIterator files(m_root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QByteArray bytes = readFile(files.next());
        EXPECT_FALSE(bytes.contains("p#?/%w"));
        EXPECT_FALSE(bytes.contains("p%23%3F%2F%25w"));
    }
}

TEST_F(SourceRepositoryTest, AFailedCategoryListOnlyLosesCategoryNames) {
    MiniPanel panel;
    panel.replies.insert("get_vod_categories", test::TestResponse::json("", 500));
    await(repo().upsertSource(panel.source()));
    await(repo().loadSource(panel.source()));
    const QList<MediaItem> items = await(repo().cachedItems(MediaKind::Movie));
    ASSERT_EQ(items.size(), 1);
    EXPECT_TRUE(items[0].categoryName().isNull());
    EXPECT_EQ(await(repo().cachedItems()).size(), 4);
}

TEST_F(SourceRepositoryTest, AFailedPanelListLeavesEverythingStored) {
    MiniPanel panel;
    const auto source = panel.source();
    await(repo().upsertSource(source));
    await(repo().loadSource(source));
    addLibraryRows("x", "x|20");
    addLibraryRows("x", "x|ep", "x|series:30");

    struct Case {
        const char *what;
        test::TestResponse reply;
    };
    const Case cases[] = {
        {"403", test::TestResponse::json(R"({"error":"forbidden"})", 403)},
        {"500", test::TestResponse::text("oops", 500)},
        {"error object", test::TestResponse::json(R"({"user_info":{"auth":0}})")},
        {"html", test::TestResponse::html("<html><body>Login</body></html>")},
        {"word", test::TestResponse::text("Blocked")},
        {"json labelled html", test::TestResponse::withType("text/html", R"({"message":"maintenance"})")},
        {"dropped", test::TestResponse::failing(test::TestResponse::Fault::Drop)},
    };
    for (const char *action : {"get_live_streams", "get_vod_streams", "get_series"}) {
        for (const Case &c : cases) {
            const test::TestResponse good = panel.replies.value(action);
            panel.replies.insert(action, c.reply);
            EXPECT_THROW(await(repo().loadSource(source)), AppError) << action << " " << c.what;
            panel.replies.insert(action, good);
            EXPECT_EQ(await(repo().cachedItems()).size(), 4) << action << " " << c.what;
        }
    }
    EXPECT_EQ(favoriteIds(), QStringList({"x|20", "x|ep"}));
    EXPECT_EQ(historyIds(), QStringList({"x|20", "x|ep"}));
    EXPECT_EQ(detailIds(), QStringList({"x|20", "x|ep"}));

    // "[]" and "{}" are empty lists: the channels go, the library stays.
    panel.replies.insert("get_live_streams", test::TestResponse::json("[]"));
    panel.replies.insert("get_vod_streams", test::TestResponse::json("{}"));
    panel.replies.insert("get_series", test::TestResponse::json("[]"));
    await(repo().loadSource(source));
    EXPECT_TRUE(await(repo().cachedItems()).isEmpty());
    EXPECT_EQ(favoriteIds(), QStringList({"x|20", "x|ep"}));
    EXPECT_EQ(historyIds(), QStringList({"x|20", "x|ep"}));
}

TEST_F(SourceRepositoryTest, PanelDetails) {
    MiniPanel panel;
    panel.replies.insert("get_vod_info", test::TestResponse::json(R"({"info":{"plot":"Story","cast":"A, B"}})"));
    panel.replies.insert("get_series_info", test::TestResponse::json(
                                                R"({"info":{"plot":"Series story"},"episodes":{"1":[{"id":"501","episode_num":1,"title":"Pilot","container_extension":"mp4"}]}})"));
    const auto source = panel.source();
    const MediaItem movie = item("x", "20", MediaKind::Movie);
    const MediaItem series = item("x", "30", MediaKind::Series);

    const auto detail = await(repo().movieDetail(source, movie));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->plot, "Story");
    const auto seriesDetail = await(repo().seriesDetail(source, series));
    ASSERT_TRUE(seriesDetail);
    ASSERT_EQ(seriesDetail->episodes.size(), 1);

    // Other sources and kinds: absent, with no request.
    panel.server.clearRequests();
    auto m3u = std::make_shared<M3uSource>("m", "List", kT0, panel.server.baseUrl() + "/a.m3u");
    EXPECT_FALSE(await(repo().movieDetail(m3u, item("m", "1", MediaKind::Movie))).has_value());
    EXPECT_FALSE(await(repo().seriesDetail(m3u, item("m", "2", MediaKind::Series))).has_value());
    EXPECT_FALSE(await(repo().movieDetail(source, series)).has_value());
    EXPECT_FALSE(await(repo().seriesDetail(source, movie)).has_value());
    EXPECT_EQ(panel.server.requestCount(), 0);

    // A failing panel: the movie detail is absent, the series detail fails.
    panel.replies.insert("get_vod_info", test::TestResponse::text("down", 500));
    panel.replies.insert("get_series_info", test::TestResponse::text("down", 500));
    EXPECT_FALSE(await(repo().movieDetail(source, movie)).has_value());
    EXPECT_THROW(await(repo().seriesDetail(source, series)), AppError);
}

TEST_F(SourceRepositoryTest, LoadsTheFakePanelAndSurvivesEachFaultMode) {
    test::FakeXtreamPanel panel;
    panel.setCredentials("bob", "p#ss?/%");
    const auto source = std::make_shared<XtreamSource>(panel.source("src1", panel.serverUrl() + "/"));
    await(repo().upsertSource(source));
    await(repo().loadSource(source));

    XtreamApi api(httpClient());
    const QList<MediaItem> live = await(api.liveStreams(*source));
    const QList<MediaItem> vod = await(api.vodStreams(*source));
    const QList<MediaItem> series = await(api.seriesList(*source));
    const QList<MediaItem> cached = await(repo().cachedItems());
    ASSERT_FALSE(live.isEmpty());
    ASSERT_FALSE(vod.isEmpty());
    ASSERT_FALSE(series.isEmpty());
    QStringList expectedIds = idsOf(live) + idsOf(vod) + idsOf(series);
    expectedIds.removeDuplicates(); // entries without an id may share one
    QStringList cachedIds = idsOf(cached);
    EXPECT_EQ(QSet<QString>(cachedIds.begin(), cachedIds.end()), QSet<QString>(expectedIds.begin(), expectedIds.end()));
    // Completed addresses equal the panel client's complete ones.
    QHash<QString, QString> addresses;
    for (const MediaItem &i : live + vod)
        addresses.insert(i.id(), i.streamUrl());
    for (const MediaItem &i : cached) {
        if (addresses.contains(i.id())) {
            EXPECT_EQ(i.streamUrl(), addresses.value(i.id())) << i.id().toStdString();
        }
    }
    EXPECT_EQ(await(repo().cachedItems(MediaKind::Series)).size(), series.size());

    addLibraryRows("src1", cached.last().id());
    const qsizetype count = cached.size();
    using Fault = test::FakeXtreamPanel::Fault;
    for (const Fault fault : {Fault::Forbidden, Fault::ServerError, Fault::ErrorObject, Fault::HtmlPage, Fault::Blocked,
                              Fault::Drop}) {
        for (const char *action : {"get_live_streams", "get_vod_streams", "get_series"}) {
            panel.setFault(fault, action);
            EXPECT_THROW(await(repo().loadSource(source)), AppError) << int(fault) << action;
            panel.clearFaults();
        }
    }
    // JSON labelled as HTML is still a list.
    panel.setFault(Fault::JsonAsHtml);
    await(repo().loadSource(source));
    panel.clearFaults();
    EXPECT_EQ(await(repo().cachedItems()).size(), count);
    EXPECT_EQ(favoriteIds(), QStringList{cached.last().id()});
    EXPECT_EQ(historyIds(), QStringList{cached.last().id()});
    EXPECT_EQ(detailIds(), QStringList{cached.last().id()});

    await(db().close());
    QDirIterator files(m_root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QByteArray bytes = readFile(files.next());
        EXPECT_FALSE(bytes.contains("p#ss?/%"));
        EXPECT_FALSE(bytes.contains("p%23ss%3F%2F%25"));
    }
}

} // namespace
