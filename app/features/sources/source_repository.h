#pragma once

// The sources, their catalogue (cached_channels) and the detail cache
// (cached_details). The reads below go to the database; the catalogue is also
// kept in memory (catalogue()), read once and then replaced from what each
// load and removal writes. Panel passwords live in the key store, one entry per source
// (passwordKey); so do M3U playlist and guide addresses that carry a
// password (playlistUrlKey, epgUrlKey), whose stored configuration holds
// them with the password hidden. The repository is the only writer of those
// entries. The catalogue stores panel stream addresses as credential-free
// templates (XtreamApi::streamTemplate), and the addresses of a playlist
// that spell its account likewise (XtreamApi::accountStreamTemplate); reads
// complete them from the key store.

#include "core/utils/app_error.h"
#include "features/sources/catalogue.h"
#include "features/sources/iptv_source.h"
#include "features/sources/media_detail.h"
#include "features/sources/media_item.h"
#include "features/sources/series_detail.h"
#include "features/sources/xtream_api.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <utility>

namespace morvet {

class AppDatabase;
class HttpClient;
class Transaction;
class SecretStore;

// A load that could not be done (a source kind this build cannot load).
class SourceLoadError : public AppError {
public:
    using AppError::AppError;
};

// A write for a source that was deleted meanwhile (a load or a guide fetch
// that was under way when its source went): nothing of it was written.
class SourceGoneError : public AppError {
public:
    using AppError::AppError;
    // Throws SourceGoneError when the sources table holds no row for the id;
    // call first inside the transaction that writes the source's rows, so
    // that a delete either comes before it (and it writes nothing) or after
    // it (and removes what it wrote).
    static QCoro::Task<> ensureListed(Transaction &tx, QString sourceId);
};

// The result of a load: the kinds whose category list could not be read
// (a panel's); their items kept the category names of the source's last
// load.
struct SourceLoadResult {
    QList<MediaKind> unreadCategories;
};

// (localizedTitle, originalTitle); a null text is absent.
using AlternateTitles = std::pair<QString, QString>;

class SourceRepository {
public:
    SourceRepository(AppDatabase &db, HttpClient &http, SecretStore &secrets);

    // The key-store entry that holds a panel source's password.
    static QString passwordKey(const QString &sourceId);
    // The key-store entries that hold an M3U source's whole playlist address
    // and guide address, when they carry a password.
    static QString playlistUrlKey(const QString &sourceId);
    static QString epgUrlKey(const QString &sourceId);

    // Sources.
    QCoro::Task<> upsertSource(IptvSourcePtr source);
    QCoro::Task<QList<IptvSourcePtr>> listSources();
    // Deletes the source with its channels, details and library rows
    // (history, favourites, ratings, watchlist entries, manual TMDB matches)
    // in one transaction, then its key-store entries.
    // Ends the source's running requests at once (HttpRequest::owner), and
    // refuses its later ones once its rows are gone.
    QCoro::Task<> deleteSource(QString id);

    // Loading: by kind; fails before anything is written when the playlist
    // or a stream list cannot be read (the heap is trimmed after a failure).
    // Its requests carry the source's id as their owner.
    QCoro::Task<SourceLoadResult> loadSource(IptvSourcePtr source);

    // Channel cache reads (position order; rows of several sources
    // interleave).
    QCoro::Task<QList<MediaItem>> cachedItems(std::optional<MediaKind> kind = std::nullopt);
    QCoro::Task<std::optional<MediaItem>> cachedItem(QString id);
    QCoro::Task<std::optional<QDateTime>> lastUpdatedAt(QString sourceId);

    // Detail cache. putDetail fails with SourceGoneError, writing nothing,
    // when the item's source is not listed.
    QCoro::Task<> putDetail(MediaItem item, MediaDetail detail);
    QCoro::Task<std::optional<MediaDetail>> cachedDetail(QString id);
    QCoro::Task<QHash<QString, MediaDetail>> allDetailsById();
    QCoro::Task<QHash<QString, AlternateTitles>> allAlternateTitlesById();
    QCoro::Task<> deleteDetail(QString id);

    // Panel details, not cached here. movieDetail never fails (absent
    // instead); seriesDetail passes panel failures on. Both are absent
    // without a request for other sources and kinds.
    QCoro::Task<std::optional<MediaDetail>> movieDetail(IptvSourcePtr source, MediaItem item);
    // movieDetail with the panel's and the network's failures passed on
    // (PanelAuthError, HttpError, ...), so a caller can tell a refused
    // account from a movie without a detail.
    QCoro::Task<std::optional<MediaDetail>> fetchMovieDetail(IptvSourcePtr source, MediaItem item);
    QCoro::Task<std::optional<SeriesDetail>> seriesDetail(IptvSourcePtr source, MediaItem item);

    // Replaces the source's channel rows in one transaction and, when items
    // is not empty, deletes the source's stored details whose item is no
    // longer among them. The user's own rows stay: the screens leave out
    // those whose item is missing, and show them again when it returns.
    // Public for the loaders and the benchmark. Fails with SourceGoneError,
    // writing nothing, when the source is not (or no longer) in the sources
    // table.
    QCoro::Task<> cacheItems(QString sourceId, QList<MediaItem> items);

    // A catalogue id that changed because the stream address inside it became
    // a template; the library rows under the old id move to the new one.
    struct IdChange {
        QString from;
        QString to;
        QString streamId; // of the new id
    };

    // The account that completes a source's stored templates.
    using StreamAccount = morvet::StreamAccount;

    // The catalogue in memory, kept up to date by every load and removal.
    Catalogue &catalogue() { return m_catalogue; }


    // For a coroutine that uses the repository across its waits (the
    // repository may go first at the end of the run): take lifetime() before
    // the first wait and call ensureAlive with it after each one, which
    // throws once the repository was destroyed.
    std::weak_ptr<const bool> lifetime() const { return m_alive; }
    static void ensureAlive(const std::weak_ptr<const bool> &alive);

private:
    QCoro::Task<> replaceItems(QString sourceId, QList<MediaItem> items, QList<IdChange> idChanges);
    // The ids that the source's favourites, history, details, ratings,
    // watchlist entries and manual matches refer to.
    QCoro::Task<QSet<QString>> libraryIds(QString sourceId);
    QCoro::Task<SourceLoadResult> loadByKind(IptvSourcePtr source);
    QCoro::Task<SourceLoadResult> loadDirect(const DirectUrlSource &source);
    QCoro::Task<SourceLoadResult> loadM3u(const M3uSource &source);
    QCoro::Task<SourceLoadResult> loadXtream(XtreamSource source);
    // The panel's categories of a kind, or none when the list could not be
    // read.
    QCoro::Task<std::optional<QList<MediaCategory>>> safeCats(XtreamSource source, MediaKind kind);
    // The category names the source's stored items of a kind carry (those
    // of its last load that read them), by category id.
    QCoro::Task<XtreamApi::CategoryNames> storedCategoryNames(QString sourceId, MediaKind kind);
    // The account of every panel source and of every M3U source with one,
    // by source id.
    QCoro::Task<StreamAccounts> streamCredentials();

    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
    AppDatabase &m_db;
    HttpClient &m_http;
    SecretStore &m_secrets;
    XtreamApi m_api;
    Catalogue m_catalogue;
};

} // namespace morvet
