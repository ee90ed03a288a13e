#pragma once

#include "core/router/router.h"
#include "core/state/provider.h"
#include "features/library/library_tiles_model.h"
#include "features/sources/media_item.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <memory>

namespace morvet {


// "/ratings": every rating whose item the catalogue list holds, newest
// first (a rating of an item that left the catalogue, or of an adult title,
// never shows). A tile opens its item's page; its edit button asks for the
// rate sheet.
class MyRatingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(morvet::LibraryTilesModel *tiles READ tiles CONSTANT)
    Q_PROPERTY(morvet::Router *router READ router WRITE setRouter NOTIFY routerChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
public:
    // On userRatingsProvider() and libraryItemsProvider() of every kind.
    explicit MyRatingsViewModel(QObject *parent = nullptr);
    MyRatingsViewModel(std::shared_ptr<AsyncProvider<MediaItemList>> catalogue, QObject *parent = nullptr);
    ~MyRatingsViewModel() override;

    LibraryTilesModel *tiles() { return &m_tiles; }
    Router *router() const { return m_router; }
    void setRouter(Router *router);
    bool loading() const;
    QString error() const;
    bool empty() const;

    Q_INVOKABLE void open(int row);
    // Asks for the rate sheet of the tile's item (editRequested); nothing
    // without an item.
    Q_INVOKABLE void edit(int row);

Q_SIGNALS:
    void routerChanged();
    void stateChanged();
    // The rate sheet for that item: its content and source identifiers and
    // its name as the catalogue holds it.
    void editRequested(const QString &contentId, const QString &name, const QString &sourceId);

private:
    void rebuild();

    std::shared_ptr<AsyncProvider<MediaItemList>> m_catalogue;
    LibraryTilesModel m_tiles;
    QPointer<Router> m_router;
};

} // namespace morvet
