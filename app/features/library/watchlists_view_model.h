#pragma once

#include "core/router/router.h"
#include "core/state/provider.h"
#include "features/library/watchlist_cards_model.h"
#include "features/library/watchlist_info.h"
#include "features/sources/media_item.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace morvet {


// "/watchlists": the lists as cards in store order, each with the count of
// the items its page shows (shownWatchlistItems: an item that left the
// catalogue, or an adult title, is not counted); a card opens its list, its
// menu edits it (editRequested, for the editor sheet) or deletes it after a
// confirmation. A failed deletion is logged and shown in the error dialog.
class WatchlistsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(morvet::WatchlistCardsModel *cards READ cards CONSTANT)
    Q_PROPERTY(morvet::Router *router READ router WRITE setRouter NOTIFY routerChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(QString deleteName READ deleteName NOTIFY confirmChanged)
    Q_PROPERTY(bool deleteAsked READ deleteAsked NOTIFY confirmChanged)
public:
    // On watchlistsProvider() and libraryItemsProvider() of every kind.
    explicit WatchlistsViewModel(QObject *parent = nullptr);
    WatchlistsViewModel(std::shared_ptr<AsyncProvider<MediaItemList>> catalogue, QObject *parent = nullptr);
    ~WatchlistsViewModel() override;

    WatchlistCardsModel *cards() { return &m_cards; }
    Router *router() const { return m_router; }
    void setRouter(Router *router);
    bool loading() const;
    QString error() const;
    bool empty() const;
    // The list whose deletion is being asked about.
    QString deleteName() const { return m_deleteName; }
    bool deleteAsked() const { return !m_deleteId.isEmpty(); }

    Q_INVOKABLE void open(int row);
    Q_INVOKABLE void edit(int row);
    Q_INVOKABLE void askDelete(int row);
    Q_INVOKABLE void answerDelete(bool yes);

Q_SIGNALS:
    void routerChanged();
    void stateChanged();
    void confirmChanged();
    // The editor sheet for that list.
    void editRequested(const QString &watchlistId);

private:
    void rebuild();
    void recount();
    QCoro::Task<> deleteList(QString id);

    std::shared_ptr<AsyncProvider<MediaItemList>> m_catalogue;
    WatchlistCardsModel m_cards;
    QPointer<Router> m_router;
    QHash<QString, std::shared_ptr<AsyncProvider<QList<WatchlistEntry>>>> m_items;
    QString m_deleteId;
    QString m_deleteName;
};

// The log line and the error dialog of a failed watchlist operation
// ("delete", "removeItem"); the dialog only while the view is there.
void reportWatchlistFailure(const QString &operation, const QString &error, bool viewShown);

} // namespace morvet
