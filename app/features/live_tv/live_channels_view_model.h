#pragma once

#include "core/router/router.h"
#include "features/live_tv/live_hero_model.h"
#include "features/live_tv/live_inputs.h"
#include "features/live_tv/minute_clock.h"
#include "shared/media_list_model.h"
#include "shared/widgets/browse/category_browse_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantMap>

namespace morvet {

// The channels tab of the live TV page: the live hero carousel over a
// category browser of channel tiles, with the collections "favs" (the
// favourite channels, in list order) and "recent" (the watched channels that
// are not adult titles, the most recently watched first). Each tile shows
// the programme on air and the favourite star; one minute clock serves the
// carousel and every tile (`revision` moves on with each tick and with each
// new guide or favourites set, and the tiles' bindings follow it).
class LiveChannelsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(morvet::MediaListModel *channels READ channelsModel WRITE setChannelsModel NOTIFY channelsModelChanged)
    Q_PROPERTY(morvet::Router *router READ router WRITE setRouter NOTIFY routerChanged)
    Q_PROPERTY(morvet::CategoryBrowseModel *browse READ browse CONSTANT)
    Q_PROPERTY(morvet::LiveHeroModel *hero READ hero CONSTANT)
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    static constexpr qreal kTileExtent = 220;
    static constexpr qreal kTileAspect = 16.0 / 11.0;

    explicit LiveChannelsViewModel(QObject *parent = nullptr);
    explicit LiveChannelsViewModel(LiveSources sources, QObject *parent = nullptr);
    ~LiveChannelsViewModel() override;

    MediaListModel *channelsModel() const { return m_channelsModel; }
    void setChannelsModel(MediaListModel *model);
    void setChannels(MediaItemList channels);
    Router *router() const { return m_router; }
    void setRouter(Router *router);

    CategoryBrowseModel *browse() { return &m_browse; }
    LiveHeroModel *hero() { return &m_hero; }
    int revision() const { return m_revision; }
    const MinuteClock &clock() const { return m_clock; }

    // The programme on air of the tile in that row of the grid:
    // {shown, title, stop, progress}; shown is false without one. revision
    // only makes a binding follow the clock and the guide.
    Q_INVOKABLE QVariantMap nowPlaying(int row, int revision = 0) const;
    // The star of a tile: toggles the favourite, never opens the channel.
    Q_INVOKABLE void toggleFavourite(int row);
    // A tap on the rest of the tile: opens the channel.
    Q_INVOKABLE void open(int row);
    void openChannel(const MediaItem &item);

Q_SIGNALS:
    void channelsModelChanged();
    void routerChanged();
    void revisionChanged();

private:
    void followChannelsModel();
    void updateCollections();
    void updateHero(bool force);
    void bump();

    LiveSources m_sources;
    MinuteClock m_clock;
    CategoryBrowseModel m_browse;
    LiveHeroModel m_hero;
    QPointer<MediaListModel> m_channelsModel;
    QPointer<Router> m_router;
    MediaItemList m_items;
    int m_revision = 0;
    // The minute the carousel's candidates were picked for (-1: to pick).
    qint64 m_heroMinute = -1;
};

} // namespace morvet
