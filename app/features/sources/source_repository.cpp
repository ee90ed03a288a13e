/*
 * Loads the items of a source from its server, its playlist or its single address and stores them
 * as rows, and reads those rows back as items. Each load that succeeds ends in replaceItems(),
 * which exchanges the source's rows in one transaction and tells the catalogue snapshot right
 * after the commit. Addresses that spell an account are kept as templates, and streamCredentials()
 * supplies the accounts when rows become items again. Coroutines that use members after a wait
 * first check a weak copy of m_alive. Writes of items and details also check, inside their
 * transaction, that the source is still listed.
 */
#include "features/sources/source_repository.h"

#include "core/db/app_database.h"
#include "core/db/sqlite_connection.h"
#include "core/l10n/locale_notifier.h"
#include "core/network/http_client.h"
#include "core/platform/secret_store.h"
#include "core/utils/heap_trim.h"
#include "core/utils/log.h"
#include "features/sources/m3u_parser.h"
#include "features/sources/m3u_playlist_loader.h"

#include <QCoroFuture>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <functional>
#include <type_traits>

namespace morvet {

namespace {

// Null and empty are kept apart: a null text is written as NULL, an empty one as text. textOf()
// turns NULL back into a null string, so the difference survives the way through the database.
Value<QString> optionalText(const QString &text) {
    if (text.isNull())
        return Value<QString>(std::nullopt);
    return Value<QString>(text);
}

QString textOf(const std::optional<QString> &text) { return text ? *text : QString(); }

// A list of "A" and "B" becomes "A, B". An empty list is written as NULL, which listOf() reads
// back as an empty list.
Value<QString> csvOf(const QStringList &list) {
    if (list.isEmpty())
        return Value<QString>(std::nullopt);
    return Value<QString>(list.join(QStringLiteral(", ")));
}

QStringList listOf(const std::optional<QString> &csv) { return csv ? MediaDetail::splitCsv(*csv) : QStringList(); }

// Now, to the second, in UTC (no time-zone lookup per row).
QDateTime nowUtc() { return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC); }

// The row of an item at its position in a load.
CachedChannelsCompanion companionOf(const QString &sourceId, const MediaItem &item, qint64 position) {
    const MediaItem::Fields &f = item.fields();
    CachedChannelsCompanion row;
    row.id = f.id;
    row.sourceId = sourceId;
    row.streamId = f.streamId;
    row.name = f.name;
    row.logoUrl = optionalText(f.logoUrl);
    // Unlike the logo and the backdrop, a missing stream address is written as an empty text and
    // not as NULL.
    row.streamUrl = f.streamUrl.isNull() ? QString(QLatin1StringView("")) : f.streamUrl;
    row.categoryId = optionalText(f.categoryId);
    row.categoryName = optionalText(f.categoryName);
    // Stored as the name, and the queries here compare with mediaKindName() too. If a name
    // changed, rows written before would no longer be found by their kind.
    row.kind = mediaKindName(f.kind);
    row.plot = optionalText(f.plot);
    row.backdropUrl = optionalText(f.backdropUrl);
    row.year = f.year ? Value<qint64>(qint64(*f.year)) : Value<qint64>(std::nullopt);
    row.rating = f.rating ? Value<double>(*f.rating) : Value<double>(std::nullopt);
    // The index in the list of the load. cachedItems() sorts by it, which brings the rows of a
    // source back in the order its load gave.
    row.position = position;
    // Taken anew for each row, so the rows of a long load can differ by seconds. lastUpdatedAt()
    // reads the latest of them.
    row.cachedAt = nowUtc();
    row.epgChannelId = optionalText(f.epgChannelId);
    // Fractions of a second are dropped: 12:00:05.7 is stored as 12:00:05. An invalid date is
    // written as NULL.
    row.addedAt = f.addedAt.isValid()
                      ? Value<QDateTime>(QDateTime::fromSecsSinceEpoch(f.addedAt.toSecsSinceEpoch(), Qt::UTC))
                      : Value<QDateTime>(std::nullopt);
    return row;
}

QList<MediaItem> toItems(const std::vector<CachedChannel> &rows, const StreamAccounts &credentials) {
    QList<MediaItem> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const CachedChannel &row : rows)
        items.append(itemFromRow(row, credentials));
    return items;
}

// Frees a list off the UI thread (a catalogue holds a few hundred thousand
// strings).
void release(QList<MediaItem> items) { items.clear(); }

// The reverse of the mapping in putDetail(): a field added to one of them needs its counterpart in
// the other. Missing texts come back as null strings, missing lists as empty ones.
MediaDetail toDetail(const CachedDetail &row) {
    MediaDetail d;
    d.cast = listOf(row.castCsv);
    d.directors = listOf(row.directorsCsv);
    d.genres = listOf(row.genresCsv);
    if (row.runtimeSeconds)
        d.runtimeSeconds = static_cast<int>(*row.runtimeSeconds);
    d.releaseDate = textOf(row.releaseDate);
    d.country = textOf(row.country);
    d.externalId = textOf(row.imdbId);
    d.rating = row.rating;
    d.plot = textOf(row.plot);
    d.coverUrl = textOf(row.coverUrl);
    d.backdropUrl = textOf(row.backdropUrl);
    d.originalTitle = textOf(row.originalTitle);
    d.localizedTitle = textOf(row.localizedTitle);
    d.keywords = listOf(row.keywordsCsv);
    return d;
}

// Takes the source id twice, once for the details and once for the rows they are compared with. It
// has to run after the new rows are in, or the details of items that stay would go too.
const QString kCleanDetails = QStringLiteral(
    "DELETE FROM cached_details WHERE source_id = ?   AND id NOT IN (SELECT id FROM cached_channels WHERE source_id = ?)");

// The channels, then the movies, then the series.
QList<MediaItem> joined(QList<MediaItem> live, QList<MediaItem> vod, QList<MediaItem> series) {
    // This order decides the positions that are stored. With 2 channels, 3 movies and 1 series,
    // the channels get 0 and 1, the movies 2 to 4 and the series 5.
    QList<MediaItem> all;
    all.reserve(live.size() + vod.size() + series.size());
    for (QList<MediaItem> *items : {&live, &vod, &series}) {
        for (MediaItem &item : *items)
            all.append(std::move(item));
        items->clear();
    }
    return all;
}

// What the worker hands back: the items to store, and the ids that rows outside cached_channels
// still know under their earlier form.
struct M3uItems {
    QList<MediaItem> items;
    QList<SourceRepository::IdChange> idChanges;
};

// The entries of a playlist as catalogue items. With an account, the stream
// and logo addresses that spell it become templates, and so do the ids that
// hold such a stream address (an entry without "tvg-id"); the ids among
// libraryIds that change are listed.
M3uItems m3uItems(const QString &sourceId, const M3uParseResult &parsed, const std::optional<AddressAccount> &account,
                  const QSet<QString> &libraryIds, const QString &unnamed) {
    M3uItems out{M3uParser::toMediaItems(sourceId, parsed, unnamed), {}};
    // Without an account no address becomes a template, so the ids stay as the parser made them
    // and no library row has to move.
    if (!account)
        return out;
    for (MediaItem &item : out.items) {
        const MediaItem::Fields &f = item.fields();
        QString streamUrl = XtreamApi::accountStreamTemplate(f.streamUrl, account->username, account->password);
        QString logoUrl = XtreamApi::accountStreamTemplate(f.logoUrl, account->username, account->password);
        const bool streamChanged = streamUrl != f.streamUrl;
        if (!streamChanged && logoUrl == f.logoUrl)
            continue;
        // A copy is changed, because f refers into the item itself. The item is overwritten as the
        // last step, when the earlier address and id are no longer needed.
        MediaItem::Fields t = f;
        t.streamUrl = std::move(streamUrl);
        t.logoUrl = std::move(logoUrl);
        // An id changes only if it holds the whole stream address. An entry whose stream id is
        // made of something else keeps it, although its address becomes a template.
        if (streamChanged && t.streamId.contains(f.streamUrl)) {
            t.streamId.replace(f.streamUrl, t.streamUrl);
            t.id = MediaItem::makeId(sourceId, t.streamId, t.kind);
            // Changes of ids that no library or detail row uses are left out, which spares
            // replaceItems() a set of statements for each of them.
            if (libraryIds.contains(f.id))
                out.idChanges.append({f.id, t.id, t.streamId});
        }
        item = MediaItem(std::move(t));
    }
    return out;
}

// Moves the library rows of one id to its new id (a row already under the
// new id gives way).
const QString kMoveStatements[] = {
    QStringLiteral("UPDATE OR REPLACE favorites SET content_id = ? WHERE source_id = ? AND content_id = ?"),
    QStringLiteral("UPDATE OR REPLACE watch_history SET content_id = ? WHERE source_id = ? AND content_id = ?"),
    QStringLiteral("UPDATE watch_history SET parent_id = ? WHERE source_id = ? AND parent_id = ?"),
    QStringLiteral("UPDATE OR REPLACE user_ratings SET content_id = ? WHERE source_id = ? AND content_id = ?"),
    QStringLiteral("UPDATE user_ratings SET parent_id = ? WHERE source_id = ? AND parent_id = ?"),
    QStringLiteral("UPDATE OR REPLACE watchlist_items SET content_id = ? WHERE source_id = ? AND content_id = ?"),
    QStringLiteral("UPDATE OR REPLACE tmdb_overrides SET content_id = ? WHERE source_id = ? AND content_id = ?"),
};
// Separate from the list above because a detail row also stores the stream id. Its values are
// therefore four: new id, new stream id, source id, earlier id.
const QString kMoveDetail =
    QStringLiteral("UPDATE OR REPLACE cached_details SET id = ?, stream_id = ? WHERE source_id = ? AND id = ?");

} // namespace

// Runs in the transaction of the caller, so that nothing can delete the source between this check
// and the writes that follow it. Throwing ends the block before those writes.
QCoro::Task<> SourceGoneError::ensureListed(Transaction &tx, QString sourceId) {
    auto counting = tx.count(eq(&Source::id, sourceId));
    const qint64 listed = co_await counting;
    if (listed == 0)
        throw SourceGoneError(QStringLiteral("The source was deleted"));
}

// The catalogue gets a function and not the accounts themselves, so it can ask for them when it
// needs them. The function captures this, which ties it to the life of the repository.
SourceRepository::SourceRepository(AppDatabase &db, HttpClient &http, SecretStore &secrets)
    : m_db(db), m_http(http), m_secrets(secrets), m_api(http),
      m_catalogue(db, [this] { return streamCredentials(); }) {}

// Takes the caller's weak copy, because reading m_alive after a wait would already touch a
// repository that may be gone.
void SourceRepository::ensureAlive(const std::weak_ptr<const bool> &alive) {
    if (alive.expired())
        throw AppError(QStringLiteral("The source repository was closed"));
}

// The keys are built from fixed prefixes and the source id. Secrets already stored are found by
// these names, so a changed prefix would leave them behind unread.
QString SourceRepository::passwordKey(const QString &sourceId) {
    return QStringLiteral("source_password.") + sourceId;
}

QString SourceRepository::playlistUrlKey(const QString &sourceId) {
    return QStringLiteral("source_playlist_url.") + sourceId;
}

QString SourceRepository::epgUrlKey(const QString &sourceId) { return QStringLiteral("source_epg_url.") + sourceId; }

// Secrets are written before the row. If the key store fails, the exception ends the save here,
// and a row saved earlier stays as it was.
QCoro::Task<> SourceRepository::upsertSource(IptvSourcePtr source) {
    const std::weak_ptr<const bool> alive = m_alive;
    if (const auto *xtream = dynamic_cast<const XtreamSource *>(source.get())) {
        const QString key = passwordKey(xtream->id());
        auto write = m_secrets.write(key, xtream->password());
        co_await write;
        ensureAlive(alive);
    }
    if (const auto *m3u = dynamic_cast<const M3uSource *>(source.get())) {
        // An address with a password is kept whole in the key store (one
        // written with the password hidden has nothing to keep).
        const std::pair<QString, QString> secretAddresses[] = {
            {playlistUrlKey(m3u->id()), m3u->urlOrPath()},
            {epgUrlKey(m3u->id()), m3u->epgUrl()},
        };
        for (const auto &[key, address] : secretAddresses) {
            // Writing an address whose password is hidden would replace the whole address in the
            // key store with the shortened one, and the password would be lost. An address without
            // an account holds nothing to protect and stays in the row alone.
            if (!addressAccount(address) || hasHiddenPassword(address))
                continue;
            auto write = m_secrets.write(key, address);
            co_await write;
            ensureAlive(alive);
        }
    }
    SourcesCompanion row;
    row.id = source->id();
    row.name = source->name();
    row.type = sourceKindName(source->kind());
    row.configJson = source->configJsonString(); // never holds the password
    row.createdAt = source->createdAt();
    auto save = m_db.insertOrUpdate(std::move(row));
    co_await save;
    ensureAlive(alive);
    // The third value is false for an Xtream account and true for one found in an address.
    // streamCredentials() fills it in the same way, and the two places have to agree, as both feed
    // the catalogue.
    std::optional<StreamAccount> account;
    if (const auto *xtream = dynamic_cast<const XtreamSource *>(source.get())) {
        account = StreamAccount{xtream->username(), xtream->password(), false};
    } else if (const auto *m3u = dynamic_cast<const M3uSource *>(source.get())) {
        if (const std::optional<AddressAccount> found = m3u->account())
            account = StreamAccount{found->username, found->password, true};
    }
    // Told after the row is saved, so the catalogue does not take over an account whose save
    // failed. A source without one passes an empty optional.
    m_catalogue.accountSaved(source->id(), std::move(account));
}

// Builds each source from its row and then fills in what the key store holds. A secret that is not
// found leaves the source as its row describes it, while a read that throws ends the whole
// listing.
QCoro::Task<QList<IptvSourcePtr>> SourceRepository::listSources() {
    const std::weak_ptr<const bool> alive = m_alive;
    auto query = m_db.select<Source>();
    const std::vector<Source> rows = co_await query;
    ensureAlive(alive);
    QList<IptvSourcePtr> sources;
    sources.reserve(static_cast<qsizetype>(rows.size()));
    for (const Source &row : rows) {
        IptvSourcePtr source = IptvSource::fromRow(SourceRow{row.id, row.name, row.type, row.configJson, row.createdAt});
        if (const auto *xtream = dynamic_cast<const XtreamSource *>(source.get())) {
            const QString key = passwordKey(xtream->id());
            auto read = m_secrets.read(key);
            const std::optional<QString> password = co_await read;
            ensureAlive(alive);
            if (password)
                source = xtream->withPassword(*password);
            // else: an older row's in-JSON password, moved at its next save
        } else if (const auto *m3u = dynamic_cast<const M3uSource *>(source.get())) {
            // A row written earlier holds the whole address; it is moved to
            // the key store at its next save.
            QString urlOrPath = m3u->urlOrPath();
            QString epgUrl = m3u->epgUrl();
            bool filled = false;
            // Each key is paired with a pointer to the local text it fills, so that one loop can
            // serve both addresses.
            const std::pair<QString, QString *> secretAddresses[] = {{playlistUrlKey(m3u->id()), &urlOrPath},
                                                                     {epgUrlKey(m3u->id()), &epgUrl}};
            for (const auto &[key, address] : secretAddresses) {
                // An address without a hidden password is complete already, and the read of the
                // key store is skipped.
                if (!hasHiddenPassword(*address))
                    continue;
                auto read = m_secrets.read(key);
                const std::optional<QString> whole = co_await read;
                ensureAlive(alive);
                if (whole) {
                    *address = *whole;
                    filled = true;
                }
            }
            // Both addresses are passed even if just one was filled; the other is still the text
            // from the row. With neither filled, the source made from the row is kept.
            if (filled)
                source = m3u->withAddresses(urlOrPath, epgUrl);
        }
        sources.append(std::move(source));
    }
    // Oldest first. The stable sort leaves sources with the same creation time in the order the
    // query gave them.
    std::stable_sort(sources.begin(), sources.end(),
                     [](const IptvSourcePtr &a, const IptvSourcePtr &b) { return a->createdAt() < b->createdAt(); });
    co_return sources;
}

// The steps depend on their order: requests are cancelled first, then the rows go in one
// transaction, then the snapshot is told, and the secrets go last. If the transaction fails, the
// source therefore still has its password.
QCoro::Task<> SourceRepository::deleteSource(QString id) {
    const std::weak_ptr<const bool> alive = m_alive;
    // Its loads and guide fetches end at once, not when their servers do.
    m_http.cancelOwner(id);
    // A coroutine made from a lambda reads its captures from the lambda object and not from its
    // own frame. The block is a named local for that reason and has to live until the transaction
    // has been awaited.
    auto block = [id](Transaction &tx) -> QCoro::Task<> {
        auto channels = tx.deleteWhere(eq(&CachedChannel::sourceId, id));
        co_await channels;
        auto details = tx.deleteWhere(eq(&CachedDetail::sourceId, id));
        co_await details;
        auto history = tx.deleteWhere(eq(&WatchHistoryData::sourceId, id));
        co_await history;
        auto favorites = tx.deleteWhere(eq(&Favorite::sourceId, id));
        co_await favorites;
        auto ratings = tx.deleteWhere(eq(&UserRatingRow::sourceId, id));
        co_await ratings;
        auto watchlistEntries = tx.deleteWhere(eq(&WatchlistItem::sourceId, id));
        co_await watchlistEntries;
        auto matches = tx.deleteWhere(eq(&TmdbOverrideRow::sourceId, id));
        co_await matches;
        // Its guide goes with it: nothing shows it without the source, and
        // a guide holds tens of thousands of rows.
        auto guide = tx.deleteWhere(eq(&EpgProgramRow::sourceId, id));
        co_await guide;
        // The source row goes in the same transaction as its contents. A load that commits earlier
        // has its rows deleted here; one that comes later finds the source no longer listed and
        // writes nothing.
        auto source = tx.deleteWhere(eq(&Source::id, id));
        co_await source;
    };
    auto removal = m_db.transaction(block);
    co_await removal;
    ensureAlive(alive);
    m_catalogue.sourceDeleted(id); // at once after the commit
    m_http.retireOwner(id);        // and none of its requests starts again
    // The kind of the source is not known here, so the keys of both kinds are removed.
    const QString keys[] = {passwordKey(id), playlistUrlKey(id), epgUrlKey(id)};
    for (const QString &key : keys) {
        auto forget = m_secrets.remove(key);
        co_await forget;
        ensureAlive(alive);
    }
}

QCoro::Task<SourceLoadResult> SourceRepository::loadSource(IptvSourcePtr source) {
    const std::weak_ptr<const bool> alive = m_alive;
    try {
        auto load = loadByKind(std::move(source));
        // Awaited inside the try block. If the task were handed on without waiting, its exception
        // would pass this handler by.
        co_return co_await load;
    } catch (...) {
        // What the load read before it failed (replies, items) was freed in
        // blocks all over the heap: give those pages back.
        if (!alive.expired())
            heapTrim().request();
        // The failure itself goes on unchanged. That is also why the check above asks alive
        // directly: ensureAlive() would throw an error of its own in its place.
        throw;
    }
}

// The pointers from the casts lead into the source that this coroutine owns. loadDirect() and
// loadM3u() take it by reference, so their tasks have to be awaited here and must not be returned
// unfinished.
QCoro::Task<SourceLoadResult> SourceRepository::loadByKind(IptvSourcePtr source) {
    if (const auto *direct = dynamic_cast<const DirectUrlSource *>(source.get())) {
        auto load = loadDirect(*direct);
        co_return co_await load;
    }
    if (const auto *m3u = dynamic_cast<const M3uSource *>(source.get())) {
        auto load = loadM3u(*m3u);
        co_return co_await load;
    }
    if (const auto *xtream = dynamic_cast<const XtreamSource *>(source.get())) {
        auto load = loadXtream(*xtream);
        co_return co_await load;
    }
    // Reached by a null source as well, since each cast of a null pointer gives null.
    throw SourceLoadError(QStringLiteral("Unknown source kind"));
}

// No value means that the list could not be read; an empty list means that it was read and has no
// categories. loadXtream() falls back on the stored names only in the first case.
QCoro::Task<std::optional<QList<MediaCategory>>> SourceRepository::safeCats(XtreamSource source, MediaKind kind) {
    try {
        if (kind == MediaKind::Live) {
            auto fetch = m_api.liveCategories(std::move(source));
            co_return co_await fetch;
        }
        if (kind == MediaKind::Movie) {
            auto fetch = m_api.vodCategories(std::move(source));
            co_return co_await fetch;
        }
        auto fetch = m_api.seriesCategories(std::move(source));
        co_return co_await fetch;
    } catch (const HttpError &e) {
        // Swallowing this one would let the load go on to its next request for a source that is
        // being deleted.
        if (e.kind() == HttpError::Kind::Cancelled)
            throw; // the source is going: its load ends here
    } catch (const std::exception &) {
    }
    co_return std::nullopt;
}

// Reads the names from the rows of the load before. They are still there, because replaceItems()
// deletes them in its transaction at the end of a load.
QCoro::Task<XtreamApi::CategoryNames> SourceRepository::storedCategoryNames(QString sourceId, MediaKind kind) {
    // Shared with the row callback, so the map exists as long as either the callback or this
    // coroutine holds it.
    auto names = std::make_shared<XtreamApi::CategoryNames>();
    auto reading = m_db.forEachRow(
        QStringLiteral("SELECT DISTINCT category_id, category_name FROM cached_channels WHERE source_id = ? AND kind = ? "
                       "AND category_id IS NOT NULL AND category_name IS NOT NULL AND category_name <> ''"),
        {sourceId, mediaKindName(kind)},
        [names](const SqliteStatement &row) { names->insert(row.text(0), row.text(1)); });
    co_await reading;
    co_return XtreamApi::CategoryNames(*names);
}

namespace {

// Waits for a reading whose items are no longer wanted, whatever its outcome.
QCoro::Task<> settled(QCoro::Task<QList<MediaItem>> reading) {
    try {
        co_await reading;
    } catch (...) {
    }
}

} // namespace

// The source is taken by value and copied again into each request, so nothing here depends on the
// caller keeping its own.
QCoro::Task<SourceLoadResult> SourceRepository::loadXtream(XtreamSource source) {
    const std::weak_ptr<const bool> alive = m_alive;
    log::app(QStringLiteral("_loadXtream start name=") + source.name());
    // A category list that cannot be read leaves its kind's items the names
    // they had: a panel's bad moment never empties the categories.
    SourceLoadResult result;
    // Indexed by the enum value, as are the counts. The values of the three kinds have to stay 0
    // to 2.
    XtreamApi::CategoryNames names[3];
    // A kind whose categories could not be read keeps 0 here, so the log line below gives 0 for it
    // even if stored names were taken over.
    qsizetype counts[3] = {0, 0, 0};
    static constexpr MediaKind kKinds[] = {MediaKind::Live, MediaKind::Movie, MediaKind::Series};
    for (const MediaKind kind : kKinds) {
        auto catsTask = safeCats(source, kind);
        const std::optional<QList<MediaCategory>> cats = co_await catsTask;
        ensureAlive(alive);
        XtreamApi::CategoryNames &map = names[int(kind)];
        if (cats) {
            counts[int(kind)] = cats->size();
            for (const MediaCategory &c : *cats)
                map.insert(c.id, c.name); // a later category with the same id wins
            continue;
        }
        auto reading = storedCategoryNames(source.id(), kind);
        map = co_await reading;
        ensureAlive(alive);
        // Handed to the caller with a load that ends well. A missing category list is told this
        // way and not as a failure.
        result.unreadCategories.append(kind);
        log::app(QStringLiteral("_loadXtream ") + mediaKindName(kind) +
                 QStringLiteral(" categories could not be read; kept %1 names of the last load").arg(map.size()));
    }
    log::app(QStringLiteral("_loadXtream cats live=%1 vod=%2 series=%3")
                 .arg(counts[int(MediaKind::Live)])
                 .arg(counts[int(MediaKind::Movie)])
                 .arg(counts[int(MediaKind::Series)]));

    // A failure here ends the load before anything is written. Each list is
    // read into named items on a worker while the next one is fetched, and
    // is read before the one after that is fetched: at most two replies are
    // held at once, and a list that cannot be read ends the load there.
    // A reading still running when the load fails is waited for, so that
    // all the load held is freed before its failure is told.
    auto liveFetch = m_api.readingStreams(source, MediaKind::Live, StreamAddresses::Template, names[int(MediaKind::Live)]);
    // The await ends when the fetch is done; the items are a second task within the result. No
    // other reading runs yet, so a failure here can leave the coroutine directly.
    XtreamApi::StreamsReading liveReading = co_await liveFetch;
    ensureAlive(alive);
    // A handler cannot contain co_await. The exception is therefore stored, the readings still
    // running are awaited after the handler, and then it is thrown again.
    std::exception_ptr failure;
    std::optional<XtreamApi::StreamsReading> vodReading;
    try {
        auto vodFetch = m_api.readingStreams(source, MediaKind::Movie, StreamAddresses::Template, names[int(MediaKind::Movie)]);
        vodReading = co_await vodFetch;
    } catch (...) {
        failure = std::current_exception();
    }
    QList<MediaItem> live;
    try {
        // Awaited even if the movie fetch has failed, because this reading still holds the
        // channels.
        live = co_await std::move(liveReading.items);
    } catch (...) {
        // The first failure is the one that is told. If the movie fetch and then the channel
        // reading fail, the error of the fetch stays.
        if (!failure)
            failure = std::current_exception();
    }
    if (failure) {
        // Set only if the movie fetch went well, which here means that the channel reading failed.
        // Its items are of no use now, but its reading may still be running.
        if (vodReading) {
            auto unneeded = settled(std::move(vodReading->items));
            co_await unneeded;
        }
        std::rethrow_exception(failure);
    }
    ensureAlive(alive);
    std::optional<XtreamApi::StreamsReading> seriesReading;
    try {
        // The channels are complete by now, so the movie reading is the one that can still run
        // beside this fetch.
        auto seriesFetch = m_api.readingStreams(source, MediaKind::Series, StreamAddresses::Template, names[int(MediaKind::Series)]);
        seriesReading = co_await seriesFetch;
    } catch (...) {
        failure = std::current_exception();
    }
    QList<MediaItem> vod;
    try {
        // The optional holds a value here, since a failed movie fetch has already left the
        // coroutine above.
        vod = co_await std::move(vodReading->items);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure) {
        if (seriesReading) {
            auto unneeded = settled(std::move(seriesReading->items));
            co_await unneeded;
        }
        std::rethrow_exception(failure);
    }
    ensureAlive(alive);
    // The last reading, with nothing running beside it, so its exception can pass straight to the
    // caller.
    QList<MediaItem> series = co_await std::move(seriesReading->items);
    ensureAlive(alive);

    // Taken before the lists are moved into the worker call, after which they are empty.
    const qsizetype liveCount = live.size();
    const qsizetype vodCount = vod.size();
    const qsizetype seriesCount = series.size();
    // Joining runs on a worker, and the lists are released there.
    QFuture<QList<MediaItem>> joining = QtConcurrent::run(&joined, std::move(live), std::move(vod), std::move(series));
    QList<MediaItem> all = co_await joining;
    joining = QFuture<QList<MediaItem>>(); // the list's only holder is now `all`
    ensureAlive(alive);
    const qsizetype total = all.size();
    log::app(QStringLiteral("_loadXtream streams live=%1 vod=%2 series=%3 total=%4")
                 .arg(liveCount)
                 .arg(vodCount)
                 .arg(seriesCount)
                 .arg(total));
    // The first step of the load that changes stored rows. A load that failed before this point
    // leaves the items of the load before in place.
    auto cache = cacheItems(source.id(), std::move(all));
    co_await cache;
    log::app(QStringLiteral("_loadXtream cached %1 items for ").arg(total) + source.id());
    co_return result;
}

// A direct address gets no entry, and neither does a playlist without an account. Listing the
// sources also reads their passwords from the key store, so callers avoid this when no row needs
// it.
QCoro::Task<StreamAccounts> SourceRepository::streamCredentials() {
    auto listing = listSources();
    const QList<IptvSourcePtr> sources = co_await listing;
    StreamAccounts credentials;
    for (const IptvSourcePtr &source : sources) {
        if (const auto *xtream = dynamic_cast<const XtreamSource *>(source.get())) {
            credentials.insert(xtream->id(), {xtream->username(), xtream->password(), false});
        } else if (const auto *m3u = dynamic_cast<const M3uSource *>(source.get())) {
            if (const std::optional<AddressAccount> account = m3u->account())
                credentials.insert(m3u->id(), {account->username, account->password, true});
        }
    }
    co_return credentials;
}

// Failures become an empty result, so the caller cannot tell a failed request from a source that
// has no details. seriesDetail() lets its exceptions through instead.
QCoro::Task<std::optional<MediaDetail>> SourceRepository::movieDetail(IptvSourcePtr source, MediaItem item) {
    try {
        auto fetch = fetchMovieDetail(std::move(source), std::move(item));
        co_return co_await fetch;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<MediaDetail>> SourceRepository::fetchMovieDetail(IptvSourcePtr source, MediaItem item) {
    const auto *xtream = dynamic_cast<const XtreamSource *>(source.get());
    // Details come from Xtream sources alone. A null source, another kind of source or an item
    // that is not a movie ends here without a request.
    if (!xtream || item.kind() != MediaKind::Movie)
        co_return std::nullopt;
    auto fetch = m_api.vodInfo(*xtream, item.streamId());
    co_return co_await fetch;
}

QCoro::Task<std::optional<SeriesDetail>> SourceRepository::seriesDetail(IptvSourcePtr source, MediaItem item) {
    const auto *xtream = dynamic_cast<const XtreamSource *>(source.get());
    if (!xtream || item.kind() != MediaKind::Series)
        co_return std::nullopt;
    auto fetch = m_api.seriesInfo(*xtream, item.streamId(), item);
    co_return co_await fetch;
}

// The whole source becomes one live item. Its ids are made from the source id and not from the
// address, so a changed address leaves favourites and history attached to it.
QCoro::Task<SourceLoadResult> SourceRepository::loadDirect(const DirectUrlSource &source) {
    MediaItem::Fields f;
    f.sourceId = source.id();
    f.streamId = source.id();
    f.id = MediaItem::makeId(source.id(), source.id(), MediaKind::Live);
    f.name = source.name();
    f.streamUrl = source.url();
    f.kind = MediaKind::Live;
    QList<MediaItem> items{MediaItem(std::move(f))};
    auto cache = cacheItems(source.id(), std::move(items));
    co_await cache;
    co_return SourceLoadResult{};
}

QCoro::Task<SourceLoadResult> SourceRepository::loadM3u(const M3uSource &source) {
    const std::weak_ptr<const bool> alive = m_alive;
    const QString sourceId = source.id();
    HttpClient *http = &m_http;
    // Setting the owner is what lets deleteSource() cancel these requests by the source id. The
    // function captures the id by value and the client by pointer, not the source.
    M3uPlaylistLoader::Fetch fetch = [http, sourceId](HttpRequest request) {
        request.owner = sourceId;
        return http->get(std::move(request));
    };
    auto load = M3uPlaylistLoader::load(source.urlOrPath(), std::move(fetch));
    const M3uParseResult parsed = co_await load;
    ensureAlive(alive);
    const std::optional<AddressAccount> account = source.account();
    QSet<QString> inLibrary;
    // Ids change only where an account becomes part of a template, so without one the six queries
    // are saved.
    if (account) {
        auto reading = libraryIds(sourceId);
        inLibrary = co_await reading;
        ensureAlive(alive);
    }
    // Translated here and passed in as a finished text, so the worker does not look up
    // translations.
    const QString unnamed = morvet::tr(QStringLiteral("common.unnamed"));
    QFuture<M3uItems> mapping = QtConcurrent::run(&m3uItems, sourceId, parsed, account, inLibrary, unnamed);
    M3uItems mapped = co_await mapping;
    mapping = QFuture<M3uItems>(); // the items' only holder is now `mapped`
    ensureAlive(alive);
    // Goes to replaceItems() directly, since cacheItems() passes no id changes. The rows of the
    // user are thereby moved in the same transaction that stores the new ids.
    auto cache = replaceItems(sourceId, std::move(mapped.items), std::move(mapped.idChanges));
    co_await cache;
    co_return SourceLoadResult{};
}

// Collects the ids under which the user's rows and the stored details refer to items of the
// source. The tables have to match those in the move statements: an id missing here would not be
// moved when it changes.
QCoro::Task<QSet<QString>> SourceRepository::libraryIds(QString sourceId) {
    const std::weak_ptr<const bool> alive = m_alive;
    QSet<QString> ids;
    auto add = [&ids](const auto &rows, auto contentId, auto parentId) {
        for (const auto &row : rows) {
            ids.insert(row.*contentId);
            // Tables without a parent column pass nullptr, and this branch is then not compiled
            // for them. Where there is a parent id, it counts too, as the move statements also
            // change parent ids. Repeated ids merge in the set.
            if constexpr (!std::is_same_v<decltype(parentId), std::nullptr_t>) {
                if (row.*parentId)
                    ids.insert(*(row.*parentId));
            }
        }
    };
    auto favoritesQuery = m_db.select(eq(&Favorite::sourceId, sourceId));
    const std::vector<Favorite> favorites = co_await favoritesQuery;
    ensureAlive(alive);
    add(favorites, &Favorite::contentId, nullptr);
    auto historyQuery = m_db.select(eq(&WatchHistoryData::sourceId, sourceId));
    const std::vector<WatchHistoryData> history = co_await historyQuery;
    ensureAlive(alive);
    add(history, &WatchHistoryData::contentId, &WatchHistoryData::parentId);
    auto detailsQuery = m_db.select(eq(&CachedDetail::sourceId, sourceId));
    const std::vector<CachedDetail> details = co_await detailsQuery;
    ensureAlive(alive);
    add(details, &CachedDetail::id, nullptr);
    auto ratingsQuery = m_db.select(eq(&UserRatingRow::sourceId, sourceId));
    const std::vector<UserRatingRow> ratings = co_await ratingsQuery;
    ensureAlive(alive);
    add(ratings, &UserRatingRow::contentId, &UserRatingRow::parentId);
    auto watchlistQuery = m_db.select(eq(&WatchlistItem::sourceId, sourceId));
    const std::vector<WatchlistItem> watchlistEntries = co_await watchlistQuery;
    ensureAlive(alive);
    add(watchlistEntries, &WatchlistItem::contentId, nullptr);
    auto overridesQuery = m_db.select(eq(&TmdbOverrideRow::sourceId, sourceId));
    // No check follows this last wait, because nothing of the repository is used after it.
    const std::vector<TmdbOverrideRow> overrides = co_await overridesQuery;
    add(overrides, &TmdbOverrideRow::contentId, nullptr);
    co_return ids;
}

QCoro::Task<> SourceRepository::cacheItems(QString sourceId, QList<MediaItem> items) {
    auto replacing = replaceItems(std::move(sourceId), std::move(items), {});
    co_await replacing;
}

// Deletes the source's rows and writes the new ones in one transaction, so a failure leaves the
// earlier rows. The snapshot is told after the commit, and the items are released on a worker
// whether the write succeeded or not.
QCoro::Task<> SourceRepository::replaceItems(QString sourceId, QList<MediaItem> items, QList<IdChange> idChanges) {
    const std::weak_ptr<const bool> alive = m_alive;
    // An empty load still removes the rows of the source but leaves its stored details, which
    // would otherwise all count as belonging to items that left.
    const bool cleanUp = !items.isEmpty();
    // The snapshot's part is made ready on workers while the rows are
    // written; the rows are made one by one on the database worker.
    Catalogue::PreparedLoad prepared = m_catalogue.prepare(sourceId, items);
    // The two counts serve the snapshot only, so they are skipped while the catalogue is not
    // active.
    const bool counting = m_catalogue.isActive();
    bool idsCollapsed = true; // unless the counts tell otherwise
    // The block refers to locals of this coroutine, among them the flag it sets. They outlive it
    // because the transaction is awaited below before any of them is moved away.
    auto block = [&sourceId, &items, &idChanges, cleanUp, counting, &idsCollapsed](Transaction &tx) -> QCoro::Task<> {
        // Comes before the first write: a load that finishes after its source was deleted must not
        // put rows back.
        auto fence = SourceGoneError::ensureListed(tx, sourceId);
        co_await fence;
        auto removeOld = tx.deleteWhere(eq(&CachedChannel::sourceId, sourceId));
        co_await removeOld;
        qint64 before = 0;
        if (counting) {
            // Counted after the source's own rows are gone, so this is the number of rows of the
            // other sources.
            auto countBefore = tx.count<CachedChannel>();
            before = co_await countBefore;
        }
        // Captures its own copies, as it is called on the database worker. The list is shared and
        // not duplicated, and a row exists only while it is being written.
        std::function<CachedChannelsCompanion(qsizetype)> row = [sourceId, items](qsizetype i) {
            return companionOf(sourceId, items.at(i), i);
        };
        auto insertNew = tx.insertAllOrReplaceEach<CachedChannelsCompanion>(items.size(), std::move(row));
        co_await insertNew;
        if (counting) {
            auto countAfter = tx.count<CachedChannel>();
            const qint64 after = co_await countAfter;
            // Rows with the same id replace one another. With 500 rows before, 100 items and 598
            // rows after, two ids were repeated: 98 is not 100, and the snapshot learns that it
            // cannot take the items one to one.
            idsCollapsed = after - before != items.size();
        }
        // Moved before the details are tidied below. A detail still under its earlier id would
        // find no matching row there and would be deleted.
        for (const IdChange &change : idChanges) {
            for (const QString &sql : kMoveStatements) {
                auto move = tx.customStatement(sql, {change.to, sourceId, change.from});
                co_await move;
            }
            auto moveDetail = tx.customStatement(kMoveDetail, {change.to, change.streamId, sourceId, change.from});
            co_await moveDetail;
        }
        // Only the stored details of items that left go. The user's own rows
        // (favourites, history, ratings, watchlist entries) stay whatever a
        // load brings: a panel that answers one refresh with a short list
        // gives the titles back at the next, and their rows with them.
        if (!cleanUp)
            co_return;
        auto cleanDetails = tx.customStatement(kCleanDetails, {sourceId, sourceId});
        co_await cleanDetails;
    };
    auto replacing = m_db.transaction(block);
    std::exception_ptr failure;
    // The failure is held back so that the list is handed to a worker in both cases, and is thrown
    // again at the end.
    try {
        co_await replacing;
    } catch (...) {
        failure = std::current_exception();
    }
    // No exception if the repository is gone: the rows are already committed, and only the
    // snapshot has nobody left to tell.
    if (!failure && !alive.expired()) {
        // At once after the commit: the snapshot follows the commit order.
        m_catalogue.sourceWritten(sourceId, items, std::move(prepared), idsCollapsed);
    }
    (void)QtConcurrent::run(&release, std::move(items));
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<QList<MediaItem>> SourceRepository::cachedItems(std::optional<MediaKind> kind) {
    const std::weak_ptr<const bool> alive = m_alive;
    // Left empty, the filter takes the rows of all kinds.
    Filter<CachedChannel> where;
    if (kind)
        where = eq(&CachedChannel::kind, mediaKindName(*kind));
    auto query = m_db.select(std::move(where), {asc(&CachedChannel::position)});
    std::vector<CachedChannel> rows = co_await query;
    ensureAlive(alive);
    log::app(QStringLiteral("cachedItems sourceId=null kind=") +
             (kind ? mediaKindName(*kind) : QStringLiteral("null")) + QStringLiteral(" -> ") +
             QString::number(rows.size()) + QStringLiteral(" rows"));
    StreamAccounts credentials;
    // Reading the accounts goes through every source and the key store. It is done once for the
    // whole list, and only if at least one row holds a template.
    if (std::any_of(rows.begin(), rows.end(), [](const CachedChannel &row) { return holdsTemplate(row); })) {
        auto reading = streamCredentials();
        credentials = co_await reading;
    }
    // The rows move into the call (arguments would be handed over as copies).
    QFuture<QList<MediaItem>> mapping = QtConcurrent::run(
        [all = std::move(rows), c = std::move(credentials)]() { return toItems(all, c); });
    co_return co_await mapping;
}

QCoro::Task<std::optional<MediaItem>> SourceRepository::cachedItem(QString id) {
    const std::weak_ptr<const bool> alive = m_alive;
    auto query = m_db.selectOne(eq(&CachedChannel::id, id));
    const std::optional<CachedChannel> row = co_await query;
    ensureAlive(alive);
    if (!row)
        co_return std::nullopt;
    // A row without a template is complete, so it gets an empty set of accounts and the key store
    // is not asked.
    if (!holdsTemplate(*row))
        co_return itemFromRow(*row, {});
    auto reading = streamCredentials();
    const StreamAccounts credentials = co_await reading;
    co_return itemFromRow(*row, credentials);
}

// The time is not stored on its own but taken from the rows. After a load that brought no items
// there are no rows, and so no time to find.
QCoro::Task<std::optional<QDateTime>> SourceRepository::lastUpdatedAt(QString sourceId) {
    auto query = m_db.maxOf(&CachedChannel::cachedAt, eq(&CachedChannel::sourceId, sourceId));
    co_return co_await query;
}

// Stores the detail under the id of its item. If the source was deleted in the meantime, the check
// in the transaction throws SourceGoneError to the caller and nothing is written.
QCoro::Task<> SourceRepository::putDetail(MediaItem item, MediaDetail detail) {
    CachedDetailsCompanion row;
    row.id = item.id();
    row.sourceId = item.sourceId();
    row.streamId = item.streamId();
    row.kind = mediaKindName(item.kind());
    row.castCsv = csvOf(detail.cast);
    row.directorsCsv = csvOf(detail.directors);
    row.genresCsv = csvOf(detail.genres);
    row.plot = optionalText(detail.plot);
    row.country = optionalText(detail.country);
    row.runtimeSeconds = detail.runtimeSeconds ? Value<qint64>(qint64(*detail.runtimeSeconds)) : Value<qint64>(std::nullopt);
    row.releaseDate = optionalText(detail.releaseDate);
    row.coverUrl = optionalText(detail.coverUrl);
    row.backdropUrl = optionalText(detail.backdropUrl);
    row.rating = detail.rating ? Value<double>(*detail.rating) : Value<double>(std::nullopt);
    row.cachedAt = nowUtc();
    row.originalTitle = optionalText(detail.originalTitle);
    row.localizedTitle = optionalText(detail.localizedTitle);
    row.keywordsCsv = csvOf(detail.keywords);
    row.imdbId = optionalText(detail.externalId);
    // Only while the source is listed: a detail that arrives after its
    // source was deleted is not kept.
    auto block = [&row, sourceId = item.sourceId()](Transaction &tx) -> QCoro::Task<> {
        auto fence = SourceGoneError::ensureListed(tx, sourceId);
        co_await fence;
        // The row is moved out of the coroutine's local, so the block can be run just once.
        auto save = tx.insertOrUpdate(std::move(row));
        co_await save;
    };
    auto saving = m_db.transaction(block);
    co_await saving;
}

QCoro::Task<std::optional<MediaDetail>> SourceRepository::cachedDetail(QString id) {
    auto query = m_db.selectOne(eq(&CachedDetail::id, id));
    const std::optional<CachedDetail> row = co_await query;
    if (!row)
        co_return std::nullopt;
    co_return toDetail(*row);
}

// Makes a new map at each call. libraryItems() compares maps by shared data, so after a reload it
// builds its lists again even if no detail has changed.
QCoro::Task<QHash<QString, MediaDetail>> SourceRepository::allDetailsById() {
    auto query = m_db.select<CachedDetail>();
    const std::vector<CachedDetail> rows = co_await query;
    QHash<QString, MediaDetail> details;
    details.reserve(static_cast<qsizetype>(rows.size()));
    for (const CachedDetail &row : rows)
        details.insert(row.id, toDetail(row));
    co_return details;
}

QCoro::Task<QHash<QString, AlternateTitles>> SourceRepository::allAlternateTitlesById() {
    // A row with one of the two titles is enough; the title it lacks comes back as a null string.
    // Rows with neither are not read.
    auto query = m_db.select(isNotNull(&CachedDetail::originalTitle) || isNotNull(&CachedDetail::localizedTitle));
    const std::vector<CachedDetail> rows = co_await query;
    QHash<QString, AlternateTitles> titles;
    titles.reserve(static_cast<qsizetype>(rows.size()));
    for (const CachedDetail &row : rows)
        titles.insert(row.id, AlternateTitles{textOf(row.localizedTitle), textOf(row.originalTitle)});
    co_return titles;
}

// Removes the stored row only. A detail map already in memory keeps the entry until
// cachedDetailsMapProvider() is built again.
QCoro::Task<> SourceRepository::deleteDetail(QString id) {
    auto removal = m_db.deleteWhere(eq(&CachedDetail::id, id));
    co_await removal;
}

} // namespace morvet
