// Rows, companions and table objects, without a database.
#include "db_fixtures.h"

#include <QSet>

using namespace morvet;

namespace {

// Local time is chosen because map returns date-times in local time, and row equality also looks
// at the kind of time zone.
QDateTime at(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime); }

// Returns the text of the validation error, or an empty string when the companion passes. Any
// other exception leaves the function and fails the test.
QString validationMessage(const auto &companion, bool isInserting) {
    try {
        dbdetail::validateCompanion(companion, isInserting);
    } catch (const InvalidDataError &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(Companion, FieldsAreAbsentPresentOrNull) {
    // Fields left out of the initialiser stay absent, which differs from null: an absent field is
    // left out of the statement, while a null one writes NULL.
    CachedChannelsCompanion c{.id = "a|1", .logoUrl = std::nullopt, .year = 1999};
    EXPECT_TRUE(c.id.hasValue());
    EXPECT_EQ(c.id.value(), "a|1");
    EXPECT_TRUE(c.logoUrl.present());
    EXPECT_TRUE(c.logoUrl.isNull());
    EXPECT_TRUE(c.name.isAbsent());
    EXPECT_FALSE(c.rowid.present());

    const std::optional<QString> none;
    const std::optional<QString> some = QStringLiteral("x");
    // An empty optional becomes a present null and not an absent field, so passing one on to an
    // update clears the column.
    EXPECT_TRUE(Value<QString>(none).isNull());
    EXPECT_EQ(Value<QString>(some), Value<QString>("x"));
    EXPECT_NE(Value<QString>(), Value<QString>(std::nullopt));

    // Only present fields become columns, in column order; null stays NULL;
    // date-times become whole seconds and booleans 1 / 0.
    const auto columns = toColumns(c);
    // Three of the fields were set: id, logo_url and year. The size is asserted because the next
    // lines index into the list.
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0], std::make_pair(QString("id"), SqlValue(QString("a|1"))));
    EXPECT_EQ(columns[1], std::make_pair(QString("logo_url"), SqlValue()));
    EXPECT_EQ(columns[2], std::make_pair(QString("year"), SqlValue(qint64(1999))));

    // Required fields are missing here and toColumns still succeeds; checking them is left to
    // validateCompanion.
    const auto overrideColumns = toColumns(TmdbOverridesCompanion{
        .isMovie = true, .savedAt = QDateTime::fromMSecsSinceEpoch(1700000000999, Qt::UTC)});
    ASSERT_EQ(overrideColumns.size(), 2u);
    EXPECT_EQ(overrideColumns[0].second, SqlValue(qint64(1)));
    // The fraction is cut off, not rounded: 1700000000999 ms gives 1700000000 although .999 is
    // nearer to the next second.
    EXPECT_EQ(overrideColumns[1].second, SqlValue(qint64(1700000000)));
}

TEST(Companion, TextFormShowsEveryFieldAndTheRowId) {
    const FavoritesCompanion c{.contentId = "s|1", .sourceId = std::nullopt};
    // Null and absent have different spellings, and texts appear without quotes.
    EXPECT_EQ(companionText(c), QStringLiteral("FavoritesCompanion(contentId: Value(s|1), sourceId: Value(null), "
                                               "addedAt: Value.absent(), rowid: Value.absent())"));
}

TEST(Validation, InsertNeedsEveryRequiredField) {
    // createdAt is the one required field left out. The row id is absent as well but is not
    // demanded.
    const SourcesCompanion source{.id = "s1", .name = "My list", .type = "m3u", .configJson = "{}"};
    // The message embeds the full text form of the companion and then adds one line for each
    // failure.
    EXPECT_EQ(validationMessage(source, true),
              QStringLiteral("Sorry, SourcesCompanion(id: Value(s1), name: Value(My list), type: Value(m3u), "
                             "configJson: Value({}), createdAt: Value.absent(), rowid: Value.absent()) cannot be "
                             "used for that because: \n"
                             "• createdAt: This value was required, but isn't present\n"));
    // Nothing is required on update.
    EXPECT_EQ(validationMessage(source, false), QString());
}

TEST(Validation, FailuresAreListedInColumnOrder) {
    // Four failures are expected. contentId is null in a NOT NULL column, and sourceId, durationMs
    // and lastWatchedAt are absent. The null parentId is allowed, and the absent counters have
    // defaults.
    const WatchHistoryCompanion entry{.contentId = std::nullopt, .parentId = std::nullopt, .positionMs = 5};
    const QString message = validationMessage(entry, true);
    const QString expectedLines = QStringLiteral(
        " cannot be used for that because: \n"
        "• contentId: This column is not nullable and doesn't have a default value. Null fields thus can't be "
        "inserted.\n"
        "• sourceId: This value was required, but isn't present\n"
        "• durationMs: This value was required, but isn't present\n"
        "• lastWatchedAt: This value was required, but isn't present\n");
    EXPECT_TRUE(message.startsWith(QStringLiteral("Sorry, WatchHistoryCompanion(contentId: Value(null), ")));
    // The expected text begins with the words before the first bullet, so an additional failure
    // anywhere in the list would break the match.
    EXPECT_TRUE(message.endsWith(expectedLines)) << message.toStdString();
    // On update only the null in a non-null column fails.
    EXPECT_TRUE(validationMessage(entry, false).endsWith(QStringLiteral(
        "because: \n• contentId: This column is not nullable and doesn't have a default value. Null fields thus "
        "can't be inserted.\n")));
}

TEST(Validation, ColumnsWithDefaultsAreNotRequired) {
    const QDateTime now = at(1700000000);
    // The position column is left out and has a default, as are several nullable columns, which
    // need no value either.
    EXPECT_EQ(validationMessage(CachedChannelsCompanion{.id = "s|1", .sourceId = "s", .streamId = "1", .name = "One",
                                                        .streamUrl = "http://h/1", .kind = "live", .cachedAt = now},
                                true),
              QString());
    // The five counters are absent here and are filled by their defaults.
    EXPECT_EQ(validationMessage(WatchHistoryCompanion{.contentId = "c", .sourceId = "s", .positionMs = 1,
                                                      .durationMs = 2, .lastWatchedAt = now},
                                true),
              QString());
    // Null in a nullable column passes, and the absent id and createdAt do not matter on an
    // update.
    EXPECT_EQ(validationMessage(WatchlistsCompanion{.name = "n", .description = std::nullopt, .updatedAt = now}, false),
              QString());
    // A default does not admit NULL.
    EXPECT_FALSE(validationMessage(WatchlistsCompanion{.position = std::nullopt}, false).isEmpty());
}

TEST(Rows, EqualityHashAndTextForm) {
    const TmdbOverrideRow a{.contentId = "s|1", .sourceId = "s", .tmdbId = 42, .isMovie = true, .savedAt = at(100)};
    TmdbOverrideRow b = a;
    EXPECT_EQ(a, b);
    // Equal rows must have equal hashes, or the QSet further down could keep both copies.
    EXPECT_EQ(qHash(a), qHash(b));
    b.tmdbId = 43;
    EXPECT_NE(a, b);

    // Date-times compare by instant and time-zone kind, to the millisecond.
    TmdbOverrideRow utc = a;
    // The instant stays the same and only the time zone kind changes. QDateTime's own comparison
    // would call the two equal, so row equality is stricter.
    utc.savedAt = a.savedAt.toUTC();
    EXPECT_NE(a, utc);
    TmdbOverrideRow finer = a;
    // The 250 ms would be lost in the database, which stores whole seconds, yet they count between
    // rows in memory.
    finer.savedAt = a.savedAt.addMSecs(250);
    EXPECT_NE(a, finer);

    QSet<TmdbOverrideRow> set{a, a, b};
    // The repeated row collapses into one and b differs by its tmdbId, which leaves two.
    EXPECT_EQ(set.size(), 2);

    const Favorite favorite{.contentId = "s|1", .sourceId = "s", .addedAt = QDateTime()};
    EXPECT_EQ(rowText(favorite), QStringLiteral("Favorite(contentId: s|1, sourceId: s, addedAt: invalid)"));
    const CachedDetail detail{.id = "s|2", .runtimeSeconds = 90, .rating = 7.5};
    // Text members that were not set print as nothing, while an empty optional prints as null.
    EXPECT_TRUE(rowText(detail).startsWith(QStringLiteral("CachedDetail(id: s|2, sourceId: , streamId: , kind: , "
                                                          "castCsv: null, ")));
    EXPECT_TRUE(rowText(detail).contains(QStringLiteral("runtimeSeconds: 90, ")));
    EXPECT_TRUE(rowText(detail).contains(QStringLiteral("rating: 7.5, ")));
}

TEST(Rows, ToCompanionCarriesEveryField) {
    const WatchlistRow row{.id = "w", .name = "Later", .description = std::nullopt, .position = 3,
                           .createdAt = at(1), .updatedAt = at(2)};
    const WatchlistsCompanion c = toCompanion(row);
    EXPECT_EQ(c.id, Value<QString>("w"));
    // The null description is carried over as a present null, so writing this companion overwrites
    // an older description instead of keeping it.
    EXPECT_TRUE(c.description.isNull());
    EXPECT_EQ(c.position, Value<qint64>(3));
    // The row type has no row id to pass on, so the companion leaves it absent.
    EXPECT_TRUE(c.rowid.isAbsent());
    EXPECT_EQ(validationMessage(c, true), QString());
}

TEST(TableObject, NamesColumnsKeysAndAliases) {
    const EpgPrograms programs;
    EXPECT_EQ(programs.tableName(), "epg_programs");
    EXPECT_EQ(programs.sqlName(), "epg_programs");
    // The order matters as well as the names: it is the order of the columns in the PRIMARY KEY
    // clause.
    EXPECT_EQ(programs.primaryKey(), (QStringList{"source_id", "channel_id", "start"}));
    ASSERT_EQ(programs.columns().size(), 7u);
    EXPECT_EQ(programs.columns()[3].fieldName, "stop");
    EXPECT_EQ(programs.columns()[3].kind, ValueKind::DateTime);
    // The field name is the C++ spelling of the column that SQL calls categories_csv.
    EXPECT_EQ(programs.columns()[6].fieldName, "categoriesCsv");
    EXPECT_TRUE(programs.columns()[6].nullable);

    // SQLite uses the name excluded in an upsert for the row that could not be inserted. An alias
    // changes the name used in SQL, while tableName still gives the real table.
    const EpgPrograms excluded = programs.createAlias(QStringLiteral("excluded"));
    EXPECT_EQ(excluded.sqlName(), "excluded");
    EXPECT_EQ(excluded.tableName(), "epg_programs");
    // The alias takes part in equality, so the same table under another name is a different
    // object.
    EXPECT_FALSE(excluded == programs);
    EXPECT_TRUE(excluded == programs.createAlias(QStringLiteral("excluded")));
    EXPECT_EQ(qHash(excluded), qHash(programs.createAlias(QStringLiteral("excluded"))));
    // The casts compare two different table types through their common base.
    EXPECT_FALSE(static_cast<const TableBase &>(Favorites()) == static_cast<const TableBase &>(Sources()));

    const ColumnInfo &isMovie = TmdbOverrides().columns()[3];
    // The definition is the exact piece that appears in the creation statement. The CHECK is what
    // limits a boolean column to 0 and 1 in the file.
    EXPECT_EQ(isMovie.definition(), QStringLiteral(R"("is_movie" INTEGER NOT NULL CHECK ("is_movie" IN (0, 1)))"));
}

TEST(TableObject, MapReadsByNameWithOptionalPrefix) {
    const TmdbOverrides overrides;
    // The 2 in is_movie could not be stored in a real file, where the CHECK refuses it; it is here
    // to try the conversion to bool.
    QHash<QString, SqlValue> data{{"content_id", QString("s|1")},
                                  {"source_id", QString("s")},
                                  {"tmdb_id", qint64(603)},
                                  {"is_movie", qint64(2)},
                                  {"saved_at", qint64(1700000000)}};
    const TmdbOverrideRow row = overrides.map(data);
    EXPECT_EQ(row.tmdbId, 603);
    EXPECT_TRUE(row.isMovie); // anything but 0 reads as true
    EXPECT_EQ(row.savedAt, at(1700000000));
    EXPECT_EQ(row.savedAt.timeSpec(), Qt::LocalTime);

    QHash<QString, SqlValue> prefixed;
    for (auto it = data.cbegin(); it != data.cend(); ++it)
        prefixed.insert(QStringLiteral("t.") + it.key(), it.value());
    // Inserting under an existing key replaces its value, so the prefixed data differs from the
    // plain data in this one column.
    prefixed.insert(QStringLiteral("t.is_movie"), qint64(0));
    // The prefix is given without the dot, so "t" finds the key "t.is_movie".
    EXPECT_FALSE(overrides.map(prefixed, QStringLiteral("t")).isMovie);

    // A NULL or a missing value in a non-null column ends the reading.
    data.insert(QStringLiteral("tmdb_id"), SqlValue());
    // NULL is refused here instead of being read as 0, which would pass for a real id.
    EXPECT_THROW(overrides.map(data), AppError);
    data.remove(QStringLiteral("tmdb_id"));
    EXPECT_THROW(overrides.map(data), AppError);

    // A nullable column may be NULL or missing.
    const WatchlistRow list = Watchlists().map({{"id", QString("w")},
                                                {"name", QString("n")},
                                                {"position", qint64(1)},
                                                {"created_at", qint64(1)},
                                                {"updated_at", qint64(2)}});
    // The description key was never supplied, and the row still reads, with the field left empty.
    EXPECT_EQ(list.description, std::nullopt);
}
