/*
 * Holds the tiles of a grid and tells the view about changes as narrowly as it can. A new list is
 * compared with the old one by key and becomes row removals plus updates of single rows, or else a
 * reset. Selection is a separate set of keys that data() joins to the tiles when a role is read,
 * so marking a tile never touches the tile itself.
 */
#include "features/library/library_tiles_model.h"

#include "shared/media_list_model.h"

namespace morvet {

LibraryTilesModel::LibraryTilesModel(QObject *parent) : QAbstractListModel(parent) {}

// Compares every field of LibraryTile. A field added there has to be added here too, or a change
// in it alone would leave the old tile in its row.
bool LibraryTilesModel::sameTexts(const LibraryTile &a, const LibraryTile &b) const {
    return a.key == b.key && a.item == b.item && a.name == b.name && a.caption == b.caption &&
           a.progress == b.progress && a.badge == b.badge && a.episodeLabel == b.episodeLabel &&
           a.percentText == b.percentText && a.category == b.category && a.scoreText == b.scoreText &&
           a.comment == b.comment && a.sourceId == b.sourceId && a.location == b.location;
}

void LibraryTilesModel::setTiles(QList<LibraryTile> tiles) {
    const int before = count();
    // The new list as the old one with some tiles left out: remove those rows.
    qsizetype next = 0;
    // Walks both lists once. Old A B C D and new A C: A and C match, B and D go, so this holds 1
    // and 3 and next ends at 2, the new size.
    QList<int> gone;
    for (int row = 0; row < before; ++row) {
        if (next < tiles.size() && m_tiles.at(row).key == tiles.at(next).key)
            ++next;
        else
            gone.append(row);
    }
    // Some new tile found no partner in order: it is new, or the order changed. Old A B and new B
    // A match only B, so next is 1 of 2 and the model resets.
    if (next != tiles.size()) {
        beginResetModel();
        m_tiles = std::move(tiles);
        endResetModel();
    } else {
        // From the last row to the first, so that the row numbers still to be removed stay valid.
        for (qsizetype i = gone.size() - 1; i >= 0; --i) {
            const int row = gone.at(i);
            beginRemoveRows({}, row, row);
            m_tiles.removeAt(row);
            endRemoveRows();
        }
        // After the removals both lists have the same keys in the same rows, so they can be
        // compared row by row.
        for (int row = 0; row < count(); ++row) {
            if (!sameTexts(m_tiles.at(row), tiles.at(row))) {
                m_tiles[row] = tiles.at(row);
                const QModelIndex at = index(row);
                Q_EMIT dataChanged(at, at);
            }
        }
    }
    if (count() != before)
        Q_EMIT countChanged();
}

// Keys without a row are kept in the set, and setTiles does not clear it.
void LibraryTilesModel::setSelected(QSet<QString> keys) {
    if (keys == m_selected)
        return;
    // The new set is in place before the first signal, because a view may call data() from within
    // dataChanged.
    const QSet<QString> old = std::exchange(m_selected, std::move(keys));
    for (int row = 0; row < count(); ++row) {
        const QString &key = m_tiles.at(row).key;
        // Only rows whose mark flips are signalled: from {a, b} to {b, c} that is a and c.
        if (old.contains(key) != m_selected.contains(key)) {
            const QModelIndex at = index(row);
            Q_EMIT dataChanged(at, at, {SelectedRole});
        }
    }
}

// The pointer leads into the model's own list, so it must not be kept across a call of setTiles.
const LibraryTile *LibraryTilesModel::tileAt(int row) const {
    return row >= 0 && row < count() ? &m_tiles.at(row) : nullptr;
}

// The list is flat: a valid parent is a tile, and tiles have no children.
int LibraryTilesModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

// An invalid index has row -1, for which tileAt gives null. A tile's source and location have no
// role; view models read them through tileAt.
QVariant LibraryTilesModel::data(const QModelIndex &index, int role) const {
    const LibraryTile *tile = tileAt(index.row());
    if (!tile || index.parent().isValid())
        return {};
    switch (role) {
    case KeyRole:
        return tile->key;
    case NameRole:
        return tile->name;
    case PosterRole:
        return tile->item.isNull() ? QString() : MediaListModel::posterOf(tile->item);
    case HasItemRole:
        return !tile->item.isNull();
    case CaptionRole:
        return tile->caption;
    case ProgressRole:
        return tile->progress;
    case SelectedRole:
        return m_selected.contains(tile->key);
    case BadgeRole:
        return tile->badge;
    case EpisodeLabelRole:
        return tile->episodeLabel;
    case PercentTextRole:
        return tile->percentText;
    case CategoryRole:
        return tile->category;
    case ScoreTextRole:
        return tile->scoreText;
    case CommentRole:
        return tile->comment;
    default:
        return {};
    }
}

// A new role needs its name here, for QML, and its case in data().
QHash<int, QByteArray> LibraryTilesModel::roleNames() const {
    return {
        {KeyRole, "key"},
        {NameRole, "name"},
        {PosterRole, "poster"},
        {HasItemRole, "hasItem"},
        {CaptionRole, "caption"},
        {ProgressRole, "progress"},
        {SelectedRole, "selected"},
        {BadgeRole, "badge"},
        {EpisodeLabelRole, "episodeLabel"},
        {PercentTextRole, "percentText"},
        {CategoryRole, "category"},
        {ScoreTextRole, "scoreText"},
        {CommentRole, "comment"},
    };
}

} // namespace morvet
