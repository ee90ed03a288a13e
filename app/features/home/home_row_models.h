#pragma once

#include "core/state/scheduler.h"
#include "features/epg/epg_snapshot.h"
#include "features/home/home_rows.h"
#include "features/sources/media_item.h"
#include "shared/media_list_model.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QQmlEngine>

#include <memory>
#include <optional>
#include <vector>

namespace morvet {

class Router;
class SeriesEpisodesCache;

// The tiles of the home page's live row: each channel with the programme on
// air at the time of the last update (none without a guide), its times and
// progress, and the surface colour of its category.
// Roles: id, name (display name), logo, surface, hasProgramme, programme
// (the programme's title with white space collapsed, else the name), times
// ("20:00 – 21:30"), progress (0 to 1).
class LiveTilesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home page's view model")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, LogoRole, SurfaceRole, HasProgrammeRole, ProgrammeRole, TimesRole, ProgressRole };
    struct Tile {
        MediaItem channel;
        std::optional<EpgProgram> programme;
    };

    explicit LiveTilesModel(QObject *parent = nullptr);

    // A reset when the channels change; otherwise only the programme roles
    // of the tiles whose programme or progress changed.
    void setChannels(const MediaItemList &channels, const EpgSnapshot *guide, qint64 nowMs);
    MediaItem channelAt(int row) const;
    const std::vector<Tile> &tiles() const { return m_tiles; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    std::vector<Tile> m_tiles;
    qint64 m_nowMs = 0;
};

// The cards of the new-episodes row: for each series handed in (at most
// 30), the newest episode added in the last 90 days, once its episodes are
// known; newest first, equal times in the series' order, at most 20.
// Roles: seriesName, title (the episode title with white space collapsed,
// else the badge), badge ("S2 · E5" in English), image.
class NewEpisodesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home page's view model")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { SeriesNameRole = Qt::UserRole + 1, TitleRole, BadgeRole, ImageRole };
    struct Card {
        MediaItem series;
        SeriesEpisode episode;
    };

    // now gives the time each rebuild is made for.
    NewEpisodesModel(SeriesEpisodesCache &cache, std::function<QDateTime()> now, QObject *parent = nullptr);

    void setSeries(const MediaItemList &series);
    const QList<Card> &cards() const { return m_cards; }
    void setRouter(Router *router) { m_router = router; }
    // Opens the series page of the card's series.
    Q_INVOKABLE void open(int row);

    // The cards from the series and the episode lists known (pure).
    static QList<Card> cardsFor(const MediaItemList &series, const SeriesEpisodesCache &cache, const QDateTime &now);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    void rebuild();

    SeriesEpisodesCache &m_cache;
    std::function<QDateTime()> m_now;
    MediaItemList m_series;
    QList<Card> m_cards;
    QPointer<Router> m_router;
};

// The items of the hero and of a row: the catalogue roles and "item", the
// record itself, for the views that look up its TMDB detail.
class HomeItemsModel : public morvet::MediaListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home page's view model")
public:
    enum { ItemRole = FavouriteRole + 1 };
    using MediaListModel::MediaListModel;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

// The rows under the home page's hero, each with its own list model; a row
// keeps its model while its identifier stays, so a rebuild that changes
// only a row's items leaves the others alone. The rows get their items one
// at a time, top first, each new one in a turn of the event loop of its
// own, as the page makes a row's cards when its items arrive: a new stack
// then never holds the UI thread for all its rows at once. Roles: rowId,
// titleKey, view ("poster", "backdrop", "live", "newEpisodes"), topMargin,
// items (a MediaListModel; null for the live and new-episodes rows),
// liveTiles, episodes (null in the other rows).
class HomeRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home page's view model")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { RowIdRole = Qt::UserRole + 1, TitleKeyRole, ViewRole, TopMarginRole, ItemsRole, LiveTilesRole, EpisodesRole };

    HomeRowsModel(SeriesEpisodesCache &cache, std::function<QDateTime()> now, QObject *parent = nullptr);
    ~HomeRowsModel() override;

    // The first row's items come at once, the others in the turns that
    // follow; filled() says when all are in.
    void setRows(const QList<home::Row> &rows, const EpgSnapshot *guide, qint64 nowMs);
    // Rows still waiting for their items.
    bool filling() const { return m_fill.has_value(); }
    void setRouter(Router *router);
    // The row with that identifier, or -1.
    int indexOf(const QString &rowId) const;
    const home::Row &rowAt(int row) const;
    QStringList rowIds() const;
    HomeItemsModel *itemsOf(int row) const;
    LiveTilesModel *liveTilesOf(int row) const;
    NewEpisodesModel *episodesOf(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void filled();

private:
    struct Entry;
    // The rows of the last setRows still to be handed to their models.
    struct Fill {
        QList<home::Row> rows;
        std::optional<EpgSnapshot> guide;
        qint64 nowMs = 0;
        qsizetype next = 0;
    };
    void makeModels(Entry &entry);
    // Gives whether the row's items changed.
    bool fill(Entry &entry, const home::Row &row, const EpgSnapshot *guide, qint64 nowMs);
    void fillNext();

    SeriesEpisodesCache &m_cache;
    std::function<QDateTime()> m_now;
    std::vector<std::unique_ptr<Entry>> m_entries;
    QPointer<Router> m_router;
    std::optional<Fill> m_fill;
    TimerHandle m_fillTimer;
};

// The pager's height by the window's width: 460 from 1200, 420 from 768,
// else 380.
int heroPagerHeight(double windowWidth);
// The page after moving by delta (-1 or +1) from index, wrapping around;
// -1 when there are fewer than 2 pages.
int heroShiftTarget(int index, int delta, int count);

// The hero carousel's arithmetic for QML.
class HeroCarouselModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)
    Q_PROPERTY(int pagerHeight READ pagerHeight NOTIFY changed)
public:
    using QObject::QObject;
    qreal windowWidth() const { return m_width; }
    void setWindowWidth(qreal width);
    int pagerHeight() const { return heroPagerHeight(m_width); }
    Q_INVOKABLE int shiftTarget(int index, int delta, int count) const { return heroShiftTarget(index, delta, count); }

Q_SIGNALS:
    void changed();

private:
    qreal m_width = 0;
};

} // namespace morvet
