#pragma once

#include "core/router/router.h"
#include "core/state/provider.h"
#include "features/library/library_tiles_model.h"
#include "features/library/watchlist_info.h"
#include "features/library/watchlists_notifier.h"
#include "features/sources/media_item.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace morvet {


// The catalogue list by item identifier.
QHash<QString, MediaItem> itemsById(const MediaItemList &items);

// The items of a list that its page shows and its card counts, in the list's
// order: those the catalogue still holds (an item whose source was removed,
// or that its panel dropped, has only its identifier left), adult titles
// never.
QList<MediaItem> shownWatchlistItems(const QList<WatchlistEntry> &entries, const QHash<QString, MediaItem> &catalogue);

// "/watchlists/:id": the items of one list that the catalogue list still
// holds, newest addition first, adult titles never. A tile opens its item;
// removing one asks first; a failed removal is logged and shown in the
// error dialog.
class WatchlistDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString watchlistId READ watchlistId WRITE setWatchlistId NOTIFY watchlistIdChanged)
    Q_PROPERTY(morvet::LibraryTilesModel *tiles READ tiles CONSTANT)
    Q_PROPERTY(morvet::Router *router READ router WRITE setRouter NOTIFY routerChanged)
    Q_PROPERTY(bool found READ found NOTIFY stateChanged)
    Q_PROPERTY(QString name READ name NOTIFY stateChanged)
    Q_PROPERTY(QString description READ description NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(QString removeName READ removeName NOTIFY confirmChanged)
    Q_PROPERTY(bool removeAsked READ removeAsked NOTIFY confirmChanged)
public:
    // On watchlistsProvider(), the list's items and libraryItemsProvider()
    // of every kind.
    explicit WatchlistDetailViewModel(QObject *parent = nullptr);
    WatchlistDetailViewModel(std::shared_ptr<AsyncProvider<MediaItemList>> catalogue, QObject *parent = nullptr);
    ~WatchlistDetailViewModel() override;

    QString watchlistId() const { return m_id; }
    void setWatchlistId(const QString &id);
    LibraryTilesModel *tiles() { return &m_tiles; }
    Router *router() const { return m_router; }
    void setRouter(Router *router);
    // The store holds the list.
    bool found() const { return m_list.has_value(); }
    QString name() const { return m_list ? m_list->name : QString(); }
    QString description() const { return m_list ? m_list->description.value_or(QString()) : QString(); }
    bool loading() const;
    QString error() const;
    bool empty() const;
    QString removeName() const { return m_removeName; }
    bool removeAsked() const { return !m_removeKey.isEmpty(); }

    Q_INVOKABLE void open(int row);
    Q_INVOKABLE void askRemove(int row);
    Q_INVOKABLE void answerRemove(bool yes);

Q_SIGNALS:
    void watchlistIdChanged();
    void routerChanged();
    void stateChanged();
    void confirmChanged();

private:
    void rebuild();
    QCoro::Task<> removeItem(WatchlistItemArgs args);

    std::shared_ptr<AsyncProvider<MediaItemList>> m_catalogue;
    std::shared_ptr<AsyncProvider<QList<WatchlistEntry>>> m_entries;
    QString m_id;
    std::optional<WatchlistInfo> m_list;
    LibraryTilesModel m_tiles;
    QPointer<Router> m_router;
    QString m_removeKey;
    QString m_removeSource;
    QString m_removeName;
};

} // namespace morvet
