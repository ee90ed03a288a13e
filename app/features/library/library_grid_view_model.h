#pragma once

#include "core/router/router.h"
#include "core/state/provider.h"
#include "features/library/library_tiles_model.h"
#include "features/sources/media_item.h"
#include "shared/widgets/notices/page_notice.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <memory>

namespace morvet {


// What the favourites and the continue-watching pages share: a grid of
// catalogue items that follows the catalogue and one library store, a
// select mode, and removals (one from a tile's close button, the selected
// ones or all of them behind a confirmation) run one after another. A
// removal that fails stops the run there, keeps select mode and says which
// item failed and why.
class LibraryGridViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The favourites and the continue-watching pages make their own")
    Q_PROPERTY(morvet::LibraryTilesModel *tiles READ tiles CONSTANT)
    Q_PROPERTY(morvet::PageNotice *notice READ notice CONSTANT)
    Q_PROPERTY(morvet::Router *router READ router WRITE setRouter NOTIFY routerChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(bool selectMode READ selectMode NOTIFY selectionChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool removing READ removing NOTIFY removingChanged)
    Q_PROPERTY(int confirmKind READ confirmKind NOTIFY confirmChanged)
public:
    // What the confirmation dialog asks about.
    enum Confirm { NoConfirm = 0, ConfirmAll = 1, ConfirmSelected = 2 };
    Q_ENUM(Confirm)

    static constexpr qint64 kNoticeMs = 4000;

    ~LibraryGridViewModel() override;

    LibraryTilesModel *tiles() { return &m_tiles; }
    PageNotice *notice() { return &m_notice; }
    Router *router() const { return m_router; }
    void setRouter(Router *router);

    // The catalogue is being read.
    bool loading() const;
    // Why the catalogue could not be read.
    QString error() const;
    // Read, and nothing to show.
    bool empty() const;
    bool selectMode() const { return m_selectMode; }
    int selectedCount() const { return int(m_selected.size()); }
    // A run of removals is going on.
    bool removing() const { return m_removing; }
    int confirmKind() const { return m_confirm; }

    // A tile's click: in select mode it marks or unmarks the tile, otherwise
    // it opens the item.
    Q_INVOKABLE void activate(int row);
    // Enters select mode with that tile marked (outside select mode only).
    Q_INVOKABLE void longPress(int row);
    // The close button of a tile: removes its item at once.
    Q_INVOKABLE void removeOne(int row);
    // The select button and the close button of select mode; leaving it
    // empties the selection.
    Q_INVOKABLE void toggleSelectMode();
    Q_INVOKABLE void askRemoveAll();
    Q_INVOKABLE void askRemoveSelected();
    Q_INVOKABLE void answerConfirm(bool yes);

Q_SIGNALS:
    void routerChanged();
    void stateChanged();
    void selectionChanged();
    void removingChanged();
    void confirmChanged();

protected:
    LibraryGridViewModel(std::shared_ptr<AsyncProvider<MediaItemList>> catalogue, ProviderBase &store,
                         QObject *parent);

    // The tiles from the catalogue as read (empty while it is missing).
    virtual QList<LibraryTile> buildTiles(const MediaItemList &catalogue) const = 0;
    // Whether the store's first read has ended: until then the page loads,
    // and shows no empty state.
    virtual bool storeRead() const = 0;
    virtual QCoro::Task<> removeItem(MediaItem item) = 0;
    virtual void openItem(const MediaItem &item) = 0;

    // Builds the tiles again; the subclasses call it once they are made.
    void rebuild();
    Router &navigation() const;

private:
    QCoro::Task<> removeInTurn(QList<MediaItem> items, bool leaveSelectMode);
    void setSelection(bool selectMode, QSet<QString> selected);
    void setRemoving(bool removing);

    std::shared_ptr<AsyncProvider<MediaItemList>> m_catalogue;
    LibraryTilesModel m_tiles;
    PageNotice m_notice;
    QPointer<Router> m_router;
    bool m_selectMode = false;
    QSet<QString> m_selected;
    bool m_removing = false;
    Confirm m_confirm = NoConfirm;
};

// "/library": the favourite items of every kind, in catalogue order.
class LibraryViewModel : public morvet::LibraryGridViewModel {
    Q_OBJECT
    QML_ELEMENT
public:
    // On libraryItemsProvider() of every kind and favoritesProvider().
    explicit LibraryViewModel(QObject *parent = nullptr);
    LibraryViewModel(std::shared_ptr<AsyncProvider<MediaItemList>> catalogue, QObject *parent = nullptr);

protected:
    QList<LibraryTile> buildTiles(const MediaItemList &catalogue) const override;
    bool storeRead() const override;
    QCoro::Task<> removeItem(MediaItem item) override;
    void openItem(const MediaItem &item) override;
};

// "/continue": the titles begun and not finished (resolveContinueItems).
class ContinueWatchingViewModel : public morvet::LibraryGridViewModel {
    Q_OBJECT
    QML_ELEMENT
public:
    // On libraryItemsProvider() of every kind and historyProvider().
    explicit ContinueWatchingViewModel(QObject *parent = nullptr);
    ContinueWatchingViewModel(std::shared_ptr<AsyncProvider<MediaItemList>> catalogue, QObject *parent = nullptr);

protected:
    QList<LibraryTile> buildTiles(const MediaItemList &catalogue) const override;
    bool storeRead() const override;
    QCoro::Task<> removeItem(MediaItem item) override;
    void openItem(const MediaItem &item) override;
};

// The detail page of a catalogue item: "/series/<source>/<stream>" for a
// series, "/movie/<source>/<stream>" for anything else.
QString detailLocationOf(const MediaItem &item);

} // namespace morvet
