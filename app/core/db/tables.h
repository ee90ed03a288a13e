/*
 * Declares plain row structs, their write companions and the compile-time descriptors that pair
 * the two. Each column() call binds one SQL name to a row member and a companion member, and the
 * type of the row member decides whether the column is nullable. On first use tableInfo() turns a
 * descriptor into a TableInfo, with the columns in tuple order and the key names resolved to
 * indices. AllTableRows hands the row types as one pack to a template that has to cover the whole
 * schema. A new column needs a row field, a companion field and a column() entry with its schema
 * version.
 */
#pragma once

// The ten tables of the local database, each declared once: its row type (one
// field per column, nullable columns as std::optional), its companion (one
// Value per column plus the implicit row id, the input of every write) and its
// descriptor (SQL names, the version that brought each table and column, the
// defaults and the primary key). Everything else (creation and upgrade
// statements, reading rows, validation, SQL text) is derived from the
// descriptors.
//
// Tables in declaration and creation order: sources, cached_channels,
// cached_details, favorites, watch_history, epg_programs, user_ratings,
// watchlists, watchlist_items, tmdb_overrides.
//
// Equality, hash and text forms of the rows are defined in table.h; use the
// rows through app_database.h (or table.h).

#include "core/db/table_schema.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <tuple>

namespace morvet {

// `sources`
struct Source {
    // A QString that is not optional becomes TEXT NOT NULL; the same rule holds for the other
    // rows.
    QString id;
    QString name;
    QString type;
    QString configJson;
    QDateTime createdAt;

    bool operator==(const Source &other) const;
};

// The Row alias is what the TableCompanion concept looks for, and it leads from a companion back
// to the descriptor. None of the five columns is nullable or has a default, so an insert must give
// them all.
struct SourcesCompanion {
    using Row = Source;
    Value<QString> id;
    Value<QString> name;
    Value<QString> type;
    Value<QString> configJson;
    Value<QDateTime> createdAt;
    // Has no entry in the descriptor's columns, so it appears neither in the CREATE statement nor
    // in column lookups.
    Value<qint64> rowid;
};

// `cached_channels`
struct CachedChannel {
    QString id;
    QString sourceId;
    QString streamId;
    QString name;
    // The std::optional is what makes the column NULL. The companion still declares a plain
    // Value<QString>, because column() strips the optional before it matches the types; a Value of
    // an optional would not compile there.
    std::optional<QString> logoUrl;
    QString streamUrl;
    std::optional<QString> categoryId;
    std::optional<QString> categoryName;
    QString kind;
    std::optional<QString> plot;
    std::optional<QString> backdropUrl;
    std::optional<qint64> year;
    std::optional<double> rating;
    // The C++ zero agrees with the column's DEFAULT 0, so a fresh row object and an insert without
    // a position mean the same.
    qint64 position = 0;
    QDateTime cachedAt;
    std::optional<QString> epgChannelId;
    // Since version 6. Rows stored before the column was added hold NULL, so a reader has to cope
    // with a missing date here, unlike with cachedAt.
    std::optional<QDateTime> addedAt;

    bool operator==(const CachedChannel &other) const;
};

// An insert must give seven values: id, sourceId, streamId, name, streamUrl, kind and cachedAt.
// Nine other columns are nullable, and position falls back to 0.
struct CachedChannelsCompanion {
    using Row = CachedChannel;
    Value<QString> id;
    Value<QString> sourceId;
    Value<QString> streamId;
    Value<QString> name;
    Value<QString> logoUrl;
    Value<QString> streamUrl;
    Value<QString> categoryId;
    Value<QString> categoryName;
    Value<QString> kind;
    Value<QString> plot;
    Value<QString> backdropUrl;
    Value<qint64> year;
    Value<double> rating;
    Value<qint64> position;
    Value<QDateTime> cachedAt;
    Value<QString> epgChannelId;
    Value<QDateTime> addedAt;
    Value<qint64> rowid;
};

// `cached_details`
struct CachedDetail {
    QString id;
    QString sourceId;
    QString streamId;
    QString kind;
    // From here to rating, ten fields can be absent independently of each other; an empty string
    // and a missing value are different states.
    std::optional<QString> castCsv;
    std::optional<QString> directorsCsv;
    std::optional<QString> genresCsv;
    std::optional<QString> plot;
    std::optional<QString> country;
    std::optional<qint64> runtimeSeconds;
    std::optional<QString> releaseDate;
    std::optional<QString> coverUrl;
    std::optional<QString> backdropUrl;
    std::optional<double> rating;
    QDateTime cachedAt;
    // The last four fields came after the table itself, in versions 7 and 8. They are optional, so
    // adding them to a filled table needs no default.
    std::optional<QString> originalTitle;
    std::optional<QString> localizedTitle;
    std::optional<QString> keywordsCsv;
    std::optional<QString> imdbId;

    bool operator==(const CachedDetail &other) const;
};

// Only id, sourceId, streamId, kind and cachedAt are required on insert; the other fourteen
// columns may be NULL.
struct CachedDetailsCompanion {
    using Row = CachedDetail;
    Value<QString> id;
    Value<QString> sourceId;
    Value<QString> streamId;
    Value<QString> kind;
    Value<QString> castCsv;
    Value<QString> directorsCsv;
    Value<QString> genresCsv;
    Value<QString> plot;
    Value<QString> country;
    Value<qint64> runtimeSeconds;
    Value<QString> releaseDate;
    Value<QString> coverUrl;
    Value<QString> backdropUrl;
    Value<double> rating;
    Value<QDateTime> cachedAt;
    Value<QString> originalTitle;
    Value<QString> localizedTitle;
    Value<QString> keywordsCsv;
    Value<QString> imdbId;
    Value<qint64> rowid;
};

// `favorites`
struct Favorite {
    // Not unique alone: the key also takes in sourceId, so a lookup needs both values to hit a
    // single row.
    QString contentId;
    QString sourceId;
    QDateTime addedAt;

    bool operator==(const Favorite &other) const;
};

// All three columns are NOT NULL without a default, addedAt included, so the caller supplies the
// time; the schema does not fill it in.
struct FavoritesCompanion {
    using Row = Favorite;
    Value<QString> contentId;
    Value<QString> sourceId;
    Value<QDateTime> addedAt;
    Value<qint64> rowid;
};

// `watch_history`
struct WatchHistoryData {
    QString contentId;
    QString sourceId;
    // NULL in rows that were stored before version 2 added the column.
    std::optional<QString> parentId;
    // The zeros here and in durationMs exist only in C++. Their columns have no SQL default, so an
    // insert still has to give both.
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    QDateTime lastWatchedAt;
    // This counter and the four below came in version 8 with DEFAULT 0. A 0 can therefore also
    // mean that the row is older than the counters.
    qint64 actualWatchMs = 0;
    qint64 seekForwardCount = 0;
    qint64 seekBackwardCount = 0;
    qint64 seekForwardMs = 0;
    qint64 seekBackwardMs = 0;
    std::optional<QString> episodeLabel;
    std::optional<QString> categoryName;

    bool operator==(const WatchHistoryData &other) const;
};

// Required on insert are contentId, sourceId, positionMs, durationMs and lastWatchedAt. The five
// counters default to 0, and parentId, episodeLabel and categoryName may stay NULL.
struct WatchHistoryCompanion {
    using Row = WatchHistoryData;
    Value<QString> contentId;
    Value<QString> sourceId;
    Value<QString> parentId;
    Value<qint64> positionMs;
    Value<qint64> durationMs;
    Value<QDateTime> lastWatchedAt;
    Value<qint64> actualWatchMs;
    Value<qint64> seekForwardCount;
    Value<qint64> seekBackwardCount;
    Value<qint64> seekForwardMs;
    Value<qint64> seekBackwardMs;
    Value<QString> episodeLabel;
    Value<QString> categoryName;
    Value<qint64> rowid;
};

// `epg_programs`
struct EpgProgramRow {
    QString sourceId;
    QString channelId;
    // Part of the primary key, so one channel of a source can hold only one row per start time.
    // Changing the start changes the row's identity.
    QDateTime start;
    QDateTime stop;
    QString title;
    std::optional<QString> description;
    std::optional<QString> categoriesCsv;

    bool operator==(const EpgProgramRow &other) const;
};

// An insert must give the three key columns plus stop and title; description and categoriesCsv are
// nullable.
struct EpgProgramsCompanion {
    using Row = EpgProgramRow;
    Value<QString> sourceId;
    Value<QString> channelId;
    Value<QDateTime> start;
    Value<QDateTime> stop;
    Value<QString> title;
    Value<QString> description;
    Value<QString> categoriesCsv;
    Value<qint64> rowid;
};

// `user_ratings`
struct UserRatingRow {
    QString contentId;
    QString sourceId;
    std::optional<QString> parentId;
    // A C++ initial value only. The column has no DEFAULT, so leaving out the score on insert is
    // not the same as a score of 0.
    double score = 0;
    std::optional<QString> comment;
    QDateTime ratedAt;

    bool operator==(const UserRatingRow &other) const;
};

// contentId, sourceId, score and ratedAt are required; a rating without a comment or parent is
// stored with NULL in those columns.
struct UserRatingsCompanion {
    using Row = UserRatingRow;
    Value<QString> contentId;
    Value<QString> sourceId;
    Value<QString> parentId;
    Value<double> score;
    Value<QString> comment;
    Value<QDateTime> ratedAt;
    Value<qint64> rowid;
};

// `watchlists`
struct WatchlistRow {
    QString id;
    QString name;
    std::optional<QString> description;
    // Not part of the key and not unique, so several lists may share a position, 0 above all, as
    // that is the default.
    qint64 position = 0;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const WatchlistRow &other) const;
};

// Required are id, name, createdAt and updatedAt. The schema does not move updatedAt on a change,
// so the writer has to set it.
struct WatchlistsCompanion {
    using Row = WatchlistRow;
    Value<QString> id;
    Value<QString> name;
    Value<QString> description;
    Value<qint64> position;
    Value<QDateTime> createdAt;
    Value<QDateTime> updatedAt;
    Value<qint64> rowid;
};

// `watchlist_items`
struct WatchlistItem {
    // Holds an id of a watchlists row by convention only: the generated DDL has no foreign keys,
    // so deleting a list does not remove its items by itself.
    QString watchlistId;
    QString contentId;
    QString sourceId;
    QDateTime addedAt;

    bool operator==(const WatchlistItem &other) const;
};

// Each of the four columns is required on insert, and the first three together identify the item.
struct WatchlistItemsCompanion {
    using Row = WatchlistItem;
    Value<QString> watchlistId;
    Value<QString> contentId;
    Value<QString> sourceId;
    Value<QDateTime> addedAt;
    Value<qint64> rowid;
};

// `tmdb_overrides`
struct TmdbOverrideRow {
    QString contentId;
    QString sourceId;
    qint64 tmdbId = 0;
    // A boolean column is stored as INTEGER with a check, here "is_movie" INTEGER NOT NULL CHECK
    // ("is_movie" IN (0, 1)).
    bool isMovie = false;
    QDateTime savedAt;

    bool operator==(const TmdbOverrideRow &other) const;
};

// All five columns are required. The zero and false that the row struct starts with are not
// defaults of the table.
struct TmdbOverridesCompanion {
    using Row = TmdbOverrideRow;
    Value<QString> contentId;
    Value<QString> sourceId;
    Value<qint64> tmdbId;
    Value<bool> isMovie;
    Value<QDateTime> savedAt;
    Value<qint64> rowid;
};

// ---- Descriptors: the one definition of each table.

template <>
struct TableDescriptor<Source> {
    using Row = Source;
    using Companion = SourcesCompanion;
    // The only one of these four names that the TableInfo statements use. All four are read as
    // Latin-1 when the TableInfo is built.
    static constexpr const char *tableName = "sources";
    static constexpr const char *declarationName = "Sources";
    static constexpr const char *rowName = "Source";
    static constexpr const char *companionName = "SourcesCompanion";
    // Columns without a since of their own inherit this one, so all five below count as version 1.
    static constexpr int since = 1;
    // Tuple order is the column order of the CREATE statement and the source of the indices used
    // by primaryKey and columnOf. The compiler checks only the types: the first four fields are
    // all QString, so a swapped pair would still compile.
    static constexpr auto columns = std::make_tuple(
        column("id", &Row::id, &Companion::id),
        column("name", &Row::name, &Companion::name),
        column("type", &Row::type, &Companion::type),
        column("config_json", &Row::configJson, &Companion::configJson),
        column("created_at", &Row::createdAt, &Companion::createdAt));
    // Each name must equal a column's SQL name, since buildTableInfo looks up its index. The array
    // size must match the number of names: a spare slot would be a null pointer that matches no
    // column.
    static constexpr std::array<const char *, 1> primaryKey{"id"};
};

template <>
struct TableDescriptor<CachedChannel> {
    using Row = CachedChannel;
    using Companion = CachedChannelsCompanion;
    static constexpr const char *tableName = "cached_channels";
    static constexpr const char *declarationName = "CachedChannels";
    static constexpr const char *rowName = "CachedChannel";
    static constexpr const char *companionName = "CachedChannelsCompanion";
    static constexpr int since = 1;
    // The version decides how much of this list a CREATE statement shows: 14 columns at version 1,
    // 15 from version 3 with position, 16 from version 4 and all 17 from version 6. A column added
    // later must be nullable or have defaultZero, or it cannot be added to a table with rows.
    static constexpr auto columns = std::make_tuple(
        column("id", &Row::id, &Companion::id),
        column("source_id", &Row::sourceId, &Companion::sourceId),
        column("stream_id", &Row::streamId, &Companion::streamId),
        column("name", &Row::name, &Companion::name),
        column("logo_url", &Row::logoUrl, &Companion::logoUrl),
        column("stream_url", &Row::streamUrl, &Companion::streamUrl),
        column("category_id", &Row::categoryId, &Companion::categoryId),
        column("category_name", &Row::categoryName, &Companion::categoryName),
        column("kind", &Row::kind, &Companion::kind),
        column("plot", &Row::plot, &Companion::plot),
        column("backdrop_url", &Row::backdropUrl, &Companion::backdropUrl),
        column("year", &Row::year, &Companion::year),
        column("rating", &Row::rating, &Companion::rating),
        column("position", &Row::position, &Companion::position, {.since = 3, .defaultZero = true}),
        column("cached_at", &Row::cachedAt, &Companion::cachedAt),
        column("epg_channel_id", &Row::epgChannelId, &Companion::epgChannelId, {.since = 4}),
        column("added_at", &Row::addedAt, &Companion::addedAt, {.since = 6}));
    static constexpr std::array<const char *, 1> primaryKey{"id"};
};

template <>
struct TableDescriptor<CachedDetail> {
    using Row = CachedDetail;
    using Companion = CachedDetailsCompanion;
    static constexpr const char *tableName = "cached_details";
    static constexpr const char *declarationName = "CachedDetails";
    static constexpr const char *rowName = "CachedDetail";
    static constexpr const char *companionName = "CachedDetailsCompanion";
    // The table starts at version 3, so asking for its CREATE statement at version 1 or 2 would
    // find no columns.
    static constexpr int since = 3;
    // Fifteen columns carry no since and so count as version 3. Version 7 makes it 17 with the two
    // titles, and version 8 makes it 19.
    static constexpr auto columns = std::make_tuple(
        column("id", &Row::id, &Companion::id),
        column("source_id", &Row::sourceId, &Companion::sourceId),
        column("stream_id", &Row::streamId, &Companion::streamId),
        column("kind", &Row::kind, &Companion::kind),
        column("cast_csv", &Row::castCsv, &Companion::castCsv),
        column("directors_csv", &Row::directorsCsv, &Companion::directorsCsv),
        column("genres_csv", &Row::genresCsv, &Companion::genresCsv),
        column("plot", &Row::plot, &Companion::plot),
        column("country", &Row::country, &Companion::country),
        column("runtime_seconds", &Row::runtimeSeconds, &Companion::runtimeSeconds),
        column("release_date", &Row::releaseDate, &Companion::releaseDate),
        column("cover_url", &Row::coverUrl, &Companion::coverUrl),
        column("backdrop_url", &Row::backdropUrl, &Companion::backdropUrl),
        column("rating", &Row::rating, &Companion::rating),
        column("cached_at", &Row::cachedAt, &Companion::cachedAt),
        column("original_title", &Row::originalTitle, &Companion::originalTitle, {.since = 7}),
        column("localized_title", &Row::localizedTitle, &Companion::localizedTitle, {.since = 7}),
        column("keywords_csv", &Row::keywordsCsv, &Companion::keywordsCsv, {.since = 8}),
        column("imdb_id", &Row::imdbId, &Companion::imdbId, {.since = 8}));
    static constexpr std::array<const char *, 1> primaryKey{"id"};
};

template <>
struct TableDescriptor<Favorite> {
    using Row = Favorite;
    using Companion = FavoritesCompanion;
    static constexpr const char *tableName = "favorites";
    static constexpr const char *declarationName = "Favorites";
    static constexpr const char *rowName = "Favorite";
    static constexpr const char *companionName = "FavoritesCompanion";
    static constexpr int since = 1;
    static constexpr auto columns = std::make_tuple(
        column("content_id", &Row::contentId, &Companion::contentId),
        column("source_id", &Row::sourceId, &Companion::sourceId),
        column("added_at", &Row::addedAt, &Companion::addedAt));
    // Key order follows this list and here gives the indices 0 and 1. The same content_id may
    // appear once per source.
    static constexpr std::array<const char *, 2> primaryKey{"content_id", "source_id"};
};

template <>
struct TableDescriptor<WatchHistoryData> {
    using Row = WatchHistoryData;
    using Companion = WatchHistoryCompanion;
    static constexpr const char *tableName = "watch_history";
    static constexpr const char *declarationName = "WatchHistory";
    static constexpr const char *rowName = "WatchHistoryData";
    static constexpr const char *companionName = "WatchHistoryCompanion";
    static constexpr int since = 1;
    // The list gives 5 columns at version 1, 6 at version 2, 11 at version 8 and 13 at version 9.
    // parent_id stands third here, but ADD COLUMN appends it at the end of an existing table, so
    // the stored order can differ between a created and an upgraded database. Address the columns
    // by name, not by position.
    static constexpr auto columns = std::make_tuple(
        column("content_id", &Row::contentId, &Companion::contentId),
        column("source_id", &Row::sourceId, &Companion::sourceId),
        column("parent_id", &Row::parentId, &Companion::parentId, {.since = 2}),
        column("position_ms", &Row::positionMs, &Companion::positionMs),
        column("duration_ms", &Row::durationMs, &Companion::durationMs),
        column("last_watched_at", &Row::lastWatchedAt, &Companion::lastWatchedAt),
        column("actual_watch_ms", &Row::actualWatchMs, &Companion::actualWatchMs, {.since = 8, .defaultZero = true}),
        column("seek_forward_count", &Row::seekForwardCount, &Companion::seekForwardCount, {.since = 8, .defaultZero = true}),
        column("seek_backward_count", &Row::seekBackwardCount, &Companion::seekBackwardCount, {.since = 8, .defaultZero = true}),
        column("seek_forward_ms", &Row::seekForwardMs, &Companion::seekForwardMs, {.since = 8, .defaultZero = true}),
        column("seek_backward_ms", &Row::seekBackwardMs, &Companion::seekBackwardMs, {.since = 8, .defaultZero = true}),
        column("episode_label", &Row::episodeLabel, &Companion::episodeLabel, {.since = 9}),
        column("category_name", &Row::categoryName, &Companion::categoryName, {.since = 9}));
    // One row per content and source, so a second viewing has to update the stored row rather than
    // add another. parent_id is nullable and stays outside the key.
    static constexpr std::array<const char *, 2> primaryKey{"content_id", "source_id"};
};

template <>
struct TableDescriptor<EpgProgramRow> {
    using Row = EpgProgramRow;
    using Companion = EpgProgramsCompanion;
    static constexpr const char *tableName = "epg_programs";
    static constexpr const char *declarationName = "EpgPrograms";
    static constexpr const char *rowName = "EpgProgramRow";
    static constexpr const char *companionName = "EpgProgramsCompanion";
    // No column below sets a since, so the whole table arrives at version 5 in one CREATE
    // statement.
    static constexpr int since = 5;
    static constexpr auto columns = std::make_tuple(
        column("source_id", &Row::sourceId, &Companion::sourceId),
        column("channel_id", &Row::channelId, &Companion::channelId),
        column("start", &Row::start, &Companion::start),
        column("stop", &Row::stop, &Companion::stop),
        column("title", &Row::title, &Companion::title),
        column("description", &Row::description, &Companion::description),
        column("categories_csv", &Row::categoriesCsv, &Companion::categoriesCsv));
    // Resolves to the indices 0, 1 and 2. The leading source_id and channel_id keep the programmes
    // of one channel together in key order, sorted by start.
    static constexpr std::array<const char *, 3> primaryKey{"source_id", "channel_id", "start"};
};

template <>
struct TableDescriptor<UserRatingRow> {
    using Row = UserRatingRow;
    using Companion = UserRatingsCompanion;
    static constexpr const char *tableName = "user_ratings";
    static constexpr const char *declarationName = "UserRatings";
    static constexpr const char *rowName = "UserRatingRow";
    static constexpr const char *companionName = "UserRatingsCompanion";
    static constexpr int since = 8;
    // parent_id is part of the table from its first version, 8, whereas watch_history got its
    // column of the same name through an upgrade at version 2.
    static constexpr auto columns = std::make_tuple(
        column("content_id", &Row::contentId, &Companion::contentId),
        column("source_id", &Row::sourceId, &Companion::sourceId),
        column("parent_id", &Row::parentId, &Companion::parentId),
        column("score", &Row::score, &Companion::score),
        column("comment", &Row::comment, &Companion::comment),
        column("rated_at", &Row::ratedAt, &Companion::ratedAt));
    // Allows one rating per content and source; rating again means replacing or updating that row.
    static constexpr std::array<const char *, 2> primaryKey{"content_id", "source_id"};
};

template <>
struct TableDescriptor<WatchlistRow> {
    using Row = WatchlistRow;
    using Companion = WatchlistsCompanion;
    static constexpr const char *tableName = "watchlists";
    static constexpr const char *declarationName = "Watchlists";
    static constexpr const char *rowName = "WatchlistRow";
    static constexpr const char *companionName = "WatchlistsCompanion";
    static constexpr int since = 8;
    // position sets only defaultZero, so its since stays 0 and buildTableInfo replaces it with the
    // table's 8. In options that set both, since must come before defaultZero, as designated
    // initialisers follow declaration order.
    static constexpr auto columns = std::make_tuple(
        column("id", &Row::id, &Companion::id),
        column("name", &Row::name, &Companion::name),
        column("description", &Row::description, &Companion::description),
        column("position", &Row::position, &Companion::position, {.defaultZero = true}),
        column("created_at", &Row::createdAt, &Companion::createdAt),
        column("updated_at", &Row::updatedAt, &Companion::updatedAt));
    static constexpr std::array<const char *, 1> primaryKey{"id"};
};

template <>
struct TableDescriptor<WatchlistItem> {
    using Row = WatchlistItem;
    using Companion = WatchlistItemsCompanion;
    static constexpr const char *tableName = "watchlist_items";
    static constexpr const char *declarationName = "WatchlistItems";
    static constexpr const char *rowName = "WatchlistItem";
    static constexpr const char *companionName = "WatchlistItemsCompanion";
    static constexpr int since = 8;
    // added_at is the only column outside the key, so it is all that can change without making a
    // different item.
    static constexpr auto columns = std::make_tuple(
        column("watchlist_id", &Row::watchlistId, &Companion::watchlistId),
        column("content_id", &Row::contentId, &Companion::contentId),
        column("source_id", &Row::sourceId, &Companion::sourceId),
        column("added_at", &Row::addedAt, &Companion::addedAt));
    // With all three columns in the key, the same content can sit in several lists, but only once
    // per list and source.
    static constexpr std::array<const char *, 3> primaryKey{"watchlist_id", "content_id", "source_id"};
};

template <>
struct TableDescriptor<TmdbOverrideRow> {
    using Row = TmdbOverrideRow;
    using Companion = TmdbOverridesCompanion;
    static constexpr const char *tableName = "tmdb_overrides";
    static constexpr const char *declarationName = "TmdbOverrides";
    static constexpr const char *rowName = "TmdbOverrideRow";
    static constexpr const char *companionName = "TmdbOverridesCompanion";
    // The highest since in these descriptors, so a schema has to reach version 10 before it
    // contains every table and column.
    static constexpr int since = 10;
    static constexpr auto columns = std::make_tuple(
        column("content_id", &Row::contentId, &Companion::contentId),
        column("source_id", &Row::sourceId, &Companion::sourceId),
        column("tmdb_id", &Row::tmdbId, &Companion::tmdbId),
        column("is_movie", &Row::isMovie, &Companion::isMovie),
        column("saved_at", &Row::savedAt, &Companion::savedAt));
    // tmdb_id is not in the key: several contents may point to the same id, but a content of one
    // source has at most one override.
    static constexpr std::array<const char *, 2> primaryKey{"content_id", "source_id"};
};

// All tables, in declaration order.
template <template <class...> class List>
using AllTableRows = List<Source, CachedChannel, CachedDetail, Favorite, WatchHistoryData, EpgProgramRow,
                          UserRatingRow, WatchlistRow, WatchlistItem, TmdbOverrideRow>;

} // namespace morvet
