#pragma once

#include "core/router/router.h"
#include "core/state/provider.h"
#include "features/library/favorite_set.h"
#include "features/sources/media_item.h"
#include "features/vod/category_hero_model.h"
#include "shared/vod_kind.h"
#include "shared/widgets/browse/category_browse_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <memory>

namespace morvet {

// The page of "/movies" and "/series": the catalogue of one kind in the
// category browser, with the collections favourites, top rated, newest and
// recently added, and the category hero above the grid. A tile opens the
// title's page.
class VodBrowseViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kindName WRITE setKindName NOTIFY kindChanged)
    Q_PROPERTY(morvet::Router *router READ router WRITE setRouter NOTIFY routerChanged)
    Q_PROPERTY(morvet::CategoryBrowseModel *browse READ browse CONSTANT)
    Q_PROPERTY(morvet::CategoryHeroModel *hero READ hero CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(QString emptyTitleKey READ emptyTitleKey NOTIFY kindChanged)
public:
    // The tiles: at most 180 wide, 10 wide for 17 high.
    static constexpr double kMaxTileWidth = 180;
    static constexpr double kTileAspect = 10.0 / 17.0;

    // On libraryItemsProvider() of the kind (which applies the adult
    // filter) and favoritesProvider(); the kind is set by the page.
    explicit VodBrowseViewModel(QObject *parent = nullptr);
    // On the given providers, for a fixed kind.
    VodBrowseViewModel(VodKind kind, std::shared_ptr<AsyncProvider<MediaItemList>> items,
                       AsyncProvider<FavoriteSet> *favourites, QObject *parent = nullptr);
    ~VodBrowseViewModel() override;

    VodKind kind() const { return m_kind; }
    QString kindName() const { return m_kind == VodKind::Movie ? QStringLiteral("movie") : QStringLiteral("series"); }
    void setKindName(const QString &kind);
    Router *router() const { return m_router; }
    void setRouter(Router *router);
    CategoryBrowseModel *browse() { return &m_browse; }
    CategoryHeroModel *hero() { return &m_hero; }

    bool loading() const;
    QString error() const;
    bool empty() const;
    // The empty state's title: no movies, or no series.
    QString emptyTitleKey() const;

    // The empty state's button: the add-source screen in place of this one.
    Q_INVOKABLE void addSource();

Q_SIGNALS:
    void kindChanged();
    void routerChanged();
    void stateChanged();

private:
    void attach();
    void followItems();
    void followFilters();
    void updateHero();
    void open(const MediaItem &item);
    Router &activeRouter() const;

    VodKind m_kind = VodKind::Movie;
    bool m_kindSet = false;
    bool m_injected = false;
    std::shared_ptr<AsyncProvider<MediaItemList>> m_items;
    AsyncProvider<FavoriteSet> *m_favourites = nullptr;
    CategoryBrowseModel m_browse;
    CategoryHeroModel m_hero;
    QPointer<Router> m_router;
};

} // namespace morvet
