#pragma once

#include "features/sources/media_item.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QSet>
#include <QString>

namespace morvet {

// One tile of a library grid (favourites, continue watching, history,
// ratings, a watchlist): the catalogue item it opens, or none, and the texts
// it shows, made by the screen's view model in the current language.
struct LibraryTile {
    QString key;       // unique in the grid: the item's, entry's or rating's identifier
    MediaItem item;    // null when the item left the catalogue
    QString name;      // the display name, or the content identifier without an item
    QString caption;   // the grey line under the name (category, time)
    double progress = -1; // 0 to 1; below 0: no bar
    int badge = 0;     // HistoryBadge
    QString episodeLabel;
    QString percentText;
    QString category;
    QString scoreText;
    QString comment;
    QString sourceId;  // the source of the entry or rating the tile shows
    QString location;  // where a tap leads, empty when nowhere
};

// The tiles of a library grid with the select mode's marks. A new list that
// only leaves tiles out of the old one removes those rows (the grid keeps its
// place); any other change is a reset.
class LibraryTilesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Library grids come from the screens' view models")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        NameRole,
        PosterRole,
        HasItemRole,
        CaptionRole,
        ProgressRole,
        SelectedRole,
        BadgeRole,
        EpisodeLabelRole,
        PercentTextRole,
        CategoryRole,
        ScoreTextRole,
        CommentRole,
    };

    explicit LibraryTilesModel(QObject *parent = nullptr);

    void setTiles(QList<LibraryTile> tiles);
    void setSelected(QSet<QString> keys);

    const QList<LibraryTile> &tiles() const { return m_tiles; }
    int count() const { return int(m_tiles.size()); }
    // The tile of a row, or null outside the rows.
    const LibraryTile *tileAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    bool sameTexts(const LibraryTile &a, const LibraryTile &b) const;

    QList<LibraryTile> m_tiles;
    QSet<QString> m_selected;
};

} // namespace morvet
