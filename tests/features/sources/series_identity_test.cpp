// A panel numbers its channels and its series apart: channel 30 and series
// 30 are two items. A library kept by an earlier build, when both shared
// one identifier, finds its rows again after the upgrade.
#include "features/sources/source_repository.h"

#include "core/db/app_database.h"
#include "core/db/migration.h"
#include "core/db/sqlite_connection.h"
#include "core/network/http_client.h"

#include "core/db/db_fixtures.h"
#include "support/fake_xtream_panel.h"
#include "support/library_fixture.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

using namespace morvet;
using morvet::test::await;

namespace {

const QString kSeries30 = MediaItem::makeId("src1", "30", MediaKind::Series);

// Channels 30 and 31 and series 30, as the panel lists them.
void fillPanel(test::FakeXtreamPanel &panel) {
    panel.setList("get_live_streams", QJsonArray{QJsonObject{{"stream_id", 30}, {"name", "US: CNN"}},
                                                 QJsonObject{{"stream_id", 31}, {"name", "US: A&E"}}});
    panel.setList("get_vod_streams", QJsonArray{});
    panel.setList("get_series", QJsonArray{QJsonObject{{"series_id", 30}, {"name", "Dark"}}});
}

class SeriesIdentityTest : public test::LibraryTest {
protected:
    void TearDown() override {
        m_repo.reset();
        LibraryTest::TearDown();
    }
    SourceRepository &repo() {
        if (!m_repo)
            m_repo = std::make_unique<SourceRepository>(db(), httpClient(), secrets());
        return *m_repo;
    }
    void load(const QString &sourceId) {
        const auto source = std::make_shared<XtreamSource>(panel.source(sourceId));
        await(repo().upsertSource(source));
        await(repo().loadSource(source));
    }
    std::optional<MediaKind> kindOf(const QString &id) {
        const std::optional<MediaItem> item = await(repo().cachedItem(id));
        return item ? std::optional(item->kind()) : std::nullopt;
    }
    template <class Row, class F>
    QStringList column(F field, const QString &sourceId) {
        QStringList out;
        for (const Row &row : await(db().template select<Row>()))
            if (row.sourceId == sourceId)
                out << (row.*field);
        out.sort();
        return out;
    }

    test::FakeXtreamPanel panel;
    std::unique_ptr<SourceRepository> m_repo;
};

} // namespace

TEST_F(SeriesIdentityTest, AChannelAndASeriesOfOneNumberAreBothKept) {
    fillPanel(panel);
    load("src1");
    EXPECT_EQ(kindOf("src1|30"), MediaKind::Live);
    EXPECT_EQ(kindOf("src1|31"), MediaKind::Live);
    EXPECT_EQ(kindOf(kSeries30), MediaKind::Series);
    EXPECT_EQ(kSeries30, "src1|series:30");
    const std::optional<MediaItem> series = await(repo().cachedItem(kSeries30));
    ASSERT_TRUE(series);
    EXPECT_EQ(series->streamId(), "30"); // what the panel is asked for
    EXPECT_EQ(series->name(), "Dark");
    EXPECT_EQ(await(repo().cachedItems()).size(), 3);
}

TEST_F(SeriesIdentityTest, AnUpgradedLibraryFindsItsRowsAgain) {
    // The file an earlier build left: on src1 series 30 had taken the
    // identifier "src1|30" (the channel lost to it at every load); on src2
    // the last load knew only channel 30.
    const QString path = AppPaths::databaseFile();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    test::buildFileAtVersion(path, 10, false);
    {
        SqliteConnection c(path);
        auto run = [&c](const char *sql) { c.execute(QString::fromLatin1(sql)); };
        run("INSERT INTO cached_channels (id, source_id, stream_id, name, stream_url, kind, position, cached_at) VALUES "
            "('src1|30', 'src1', '30', 'Dark', '', 'series', 2, 1700000000), "
            "('src1|31', 'src1', '31', 'US: A&E', 'http://p/live/31.ts', 'live', 1, 1700000000), "
            "('src2|30', 'src2', '30', 'US: CNN', 'http://p/live/30.ts', 'live', 0, 1700000000)");
        run("INSERT INTO favorites VALUES ('src1|30', 'src1', 1700000000), ('src1|31', 'src1', 1700000000), "
            "('src2|30', 'src2', 1700000000)");
        // Channel 30 watched before the series came; an episode of the series.
        run("INSERT INTO watch_history (content_id, source_id, parent_id, position_ms, duration_ms, last_watched_at) "
            "VALUES ('src1|30', 'src1', NULL, 1000, 0, 1700000000), "
            "('src1|ep-900', 'src1', 'src1|30', 60000, 3000000, 1700000100), "
            "('src2|30', 'src2', NULL, 1000, 0, 1700000000)");
        run("INSERT INTO user_ratings VALUES ('src1|30', 'src1', NULL, 4.5, 'Gripping', 1700000000)");
        run("INSERT INTO watchlists VALUES ('w1', 'Later', NULL, 0, 1700000000, 1700000000)");
        run("INSERT INTO watchlist_items VALUES ('w1', 'src1|30', 'src1', 1700000000)");
        run("INSERT INTO cached_details (id, source_id, stream_id, kind, genres_csv, cached_at) VALUES "
            "('src1|30', 'src1', '30', 'series', 'Drama', 1700000000)");
        run("INSERT INTO tmdb_overrides VALUES ('src1|30', 'src1', 70523, 0, 1700000000)");
    }

    // Opening the file upgrades it.
    EXPECT_EQ(await(db().select<Favorite>()).size(), 3u);
    EXPECT_EQ(test::storedVersion(path), schema::kVersion);
    EXPECT_EQ(column<Favorite>(&Favorite::contentId, "src1"), QStringList({"src1|31", kSeries30}));
    EXPECT_EQ(column<Favorite>(&Favorite::contentId, "src2"), QStringList({"src2|30"}));
    EXPECT_EQ(column<WatchHistoryData>(&WatchHistoryData::contentId, "src1"), QStringList({"src1|30", "src1|ep-900"}));
    for (const WatchHistoryData &row : await(db().select<WatchHistoryData>()))
        EXPECT_EQ(row.parentId, row.contentId == "src1|ep-900" ? std::optional(kSeries30) : std::nullopt);
    EXPECT_EQ(column<UserRatingRow>(&UserRatingRow::contentId, "src1"), QStringList({kSeries30}));
    EXPECT_EQ(column<WatchlistItem>(&WatchlistItem::contentId, "src1"), QStringList({kSeries30}));
    EXPECT_EQ(column<TmdbOverrideRow>(&TmdbOverrideRow::contentId, "src1"), QStringList({kSeries30}));
    EXPECT_EQ(column<CachedDetail>(&CachedDetail::id, "src1"), QStringList({kSeries30}));
    EXPECT_EQ(column<CachedChannel>(&CachedChannel::id, "src1"), QStringList({"src1|31", kSeries30}));
    EXPECT_EQ(column<CachedChannel>(&CachedChannel::id, "src2"), QStringList({"src2|30"}));

    // Loaded again, both sources list the channel and the series, and every
    // row finds its item: nothing was cleaned away.
    fillPanel(panel);
    load("src1");
    load("src2");
    EXPECT_EQ(await(db().select<Favorite>()).size(), 3u);
    EXPECT_EQ(await(db().select<WatchHistoryData>()).size(), 3u);
    EXPECT_EQ(await(db().select<CachedDetail>()).size(), 1u);
    EXPECT_EQ(kindOf(kSeries30), MediaKind::Series);       // favourite, rating, list entry, detail, match, parent
    EXPECT_EQ(kindOf("src1|30"), MediaKind::Live);         // the channel's history row
    EXPECT_EQ(kindOf("src2|30"), MediaKind::Live);         // src2's favourite and history
    EXPECT_EQ(kindOf(MediaItem::makeId("src2", "30", MediaKind::Series)), MediaKind::Series);
    const std::optional<MediaDetail> detail = await(repo().cachedDetail(kSeries30));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->genres, QStringList({"Drama"}));
}
