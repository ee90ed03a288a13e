#pragma once

#include "core/router/router.h"
#include "core/state/provider.h"
#include "features/library/library_tiles_model.h"
#include "features/sources/media_item.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace morvet {


// "/history": every watched title or episode with a length whose catalogue
// item (an episode's: its series) the catalogue holds, newest first; an
// entry whose item is missing is kept and shows again once a load brings
// the item back. Adult titles never show. Deleting one entry or the whole
// history asks first; a failed deletion is logged and shown in the error
// dialog.
class WatchHistoryViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(morvet::LibraryTilesModel *tiles READ tiles CONSTANT)
    Q_PROPERTY(morvet::Router *router READ router WRITE setRouter NOTIFY routerChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(int confirmKind READ confirmKind NOTIFY confirmChanged)
public:
    enum Confirm { NoConfirm = 0, ConfirmOne = 1, ConfirmAll = 2 };
    Q_ENUM(Confirm)

    // On historyProvider() and libraryItemsProvider() of every kind.
    explicit WatchHistoryViewModel(QObject *parent = nullptr);
    WatchHistoryViewModel(std::shared_ptr<AsyncProvider<MediaItemList>> catalogue, QObject *parent = nullptr);
    ~WatchHistoryViewModel() override;

    LibraryTilesModel *tiles() { return &m_tiles; }
    Router *router() const { return m_router; }
    void setRouter(Router *router);
    bool loading() const;
    QString error() const;
    bool empty() const;
    int confirmKind() const { return m_confirm; }

    // Opens the series page of an episode (named by its parent), else the
    // item's page; nothing without an item.
    Q_INVOKABLE void open(int row);
    Q_INVOKABLE void askDelete(int row);
    Q_INVOKABLE void askClearAll();
    Q_INVOKABLE void answerConfirm(bool yes);

    // Where a tile leads, empty when nowhere.
    QString locationOf(int row) const;

Q_SIGNALS:
    void routerChanged();
    void stateChanged();
    void confirmChanged();

private:
    void rebuild();
    QCoro::Task<> run(QString operation, QCoro::Task<> work);

    std::shared_ptr<AsyncProvider<MediaItemList>> m_catalogue;
    LibraryTilesModel m_tiles;
    QPointer<Router> m_router;
    Confirm m_confirm = NoConfirm;
    QString m_confirmKey;
    QString m_confirmSource;
};

} // namespace morvet
