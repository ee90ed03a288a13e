#pragma once

#include "features/library/favorite_set.h"
#include "features/sources/media_item.h"

#include <QAbstractListModel>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace morvet {

// Catalogue items for QML lists and grids: a shared, immutable snapshot
// (held, never copied: a MediaItemList is implicitly shared) shown through an
// optional vector of rows, the positions in the snapshot in the order shown
// (a filter or a sort, computed off the UI thread by the screen's view
// model). Beside it the per-item state that changes while the list stays:
// the favourite marks and the watch progress; a change there updates only
// the rows concerned.
//
// Roles: id, name (the display name), poster (posterOf), year and rating
// (undefined when the item has none), kind ("live", "movie", "series"),
// progress (0 to 1, 0 when unwatched) and favourite.
class MediaListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Catalogue lists come from the screens' view models")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        PosterRole,
        YearRole,
        RatingRole,
        KindRole,
        ProgressRole,
        FavouriteRole,
    };
    // Positions in the snapshot, each at most once.
    using Rows = QList<qint32>;

    explicit MediaListModel(QObject *parent = nullptr);
    ~MediaListModel() override;

    // Shows every item of the snapshot, in its order.
    void setItems(MediaItemList items);
    // Shows the rows of the snapshot they were computed from. When that is
    // the snapshot shown already, only the filter changes. Rows outside the
    // snapshot are a caller's mistake: then nothing is shown. Both are a
    // reset, and nothing at all when the snapshot and its rows stay the same.
    void setItems(MediaItemList items, Rows rows);
    // Another list of as many items in place of the whole one shown (a home
    // row after a refresh): every row announces a change of its data, so the
    // views keep their delegates and their place. Otherwise as setItems.
    void replaceItems(MediaItemList items);

    // The favourite marks and the progress by content identifier. Only the
    // rows whose value changed are announced (dataChanged on that role),
    // found through a lookup from identifier to position, so a toggle on a
    // list of 150,000 costs one lookup. A big snapshot's lookup is built on a
    // worker when the snapshot comes; a change before it is done is announced
    // for the role over all rows in one signal.
    void setFavourites(FavoriteSet favourites);
    void setProgress(QHash<QString, double> progress);

    const MediaItemList &items() const { return m_items; }
    // The rows shown; empty while every item is shown (see filtered()).
    const Rows &rows() const { return m_rows; }
    bool filtered() const { return m_filtered; }
    int count() const;
    // The item shown in that row (a null item outside the rows).
    MediaItem itemAt(int row) const;

    // The artwork a poster shows: the logo (a channel's logo, a film's or a
    // series' poster), else the backdrop, each only when it has text beyond
    // white space, and for an adult title never an address on the TMDB
    // image host. Empty when there is none.
    static QString posterOf(const MediaItem &item);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    class IdLookup;

    void show(MediaItemList items, Rows rows, bool filtered);
    // Puts the snapshot in place with a new lookup; gives the one before.
    MediaItemList takeSnapshot(MediaItemList items);
    qint32 positionAt(int row) const { return m_filtered ? m_rows.at(row) : row; }
    // Takes the worker's lookup when it is done (builds it here for a small
    // snapshot); false while the worker is still at it.
    bool idLookupReady();
    // Announces a change of role on every row that shows one of the items.
    void announce(const QStringList &ids, int role);

    MediaItemList m_items;
    Rows m_rows;
    bool m_filtered = false;
    FavoriteSet m_favourites;
    QHash<QString, double> m_progress;

    // Positions by identifier for the snapshot (none until needed), and its
    // build on a worker; the row of each position while filtered (-1: not
    // shown), built on the first need after a filter change.
    std::shared_ptr<const IdLookup> m_idLookup;
    QFuture<std::shared_ptr<const IdLookup>> m_idLookupOnWorker;
    bool m_idLookupStarted = false;
    std::vector<qint32> m_rowOf;
    bool m_rowLookupBuilt = false;
};

} // namespace morvet
