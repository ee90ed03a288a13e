#include "shared/media_list_model.h"

#include "core/utils/log.h"
#include "features/library/adult_content.h"
#include "features/sources/media_kind.h"

#include <QtConcurrent>

#include <algorithm>
#include <optional>
#include <utility>

namespace morvet {

namespace {

// What a snapshot leaves behind when the next one comes.
struct Leftovers {
    MediaItemList items;
    QHash<QString, qint32> firstOfId;
    std::vector<qint32> nextOfId;
};

// Freeing a big catalogue takes tens of milliseconds: when the model held
// the last reference, that happens on a worker.
void release(Leftovers leftovers) { leftovers = {}; }

constexpr qsizetype kReleaseOnWorkerFrom = 10'000;

bool sameSnapshot(const MediaItemList &a, const MediaItemList &b) {
    return a.size() == b.size() && a.constData() == b.constData();
}

bool hasText(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); });
}

bool onTmdbImageHost(const QString &address) {
    return address.contains(QLatin1StringView("image.tmdb.org"), Qt::CaseInsensitive);
}

} // namespace

MediaListModel::MediaListModel(QObject *parent) : QAbstractListModel(parent) {}

void MediaListModel::setItems(MediaItemList items) { show(std::move(items), {}, false); }

void MediaListModel::setItems(MediaItemList items, Rows rows) {
    const qsizetype size = items.size();
    if (!std::all_of(rows.cbegin(), rows.cend(), [size](qint32 p) { return p >= 0 && p < size; })) {
        log::app(QStringLiteral("media list: rows outside their snapshot of %1 items, showing none").arg(size));
        rows.clear();
    }
    show(std::move(items), std::move(rows), true);
}

void MediaListModel::show(MediaItemList items, Rows rows, bool filtered) {
    const bool snapshotStays = sameSnapshot(items, m_items);
    if (snapshotStays && filtered == m_filtered && rows == m_rows)
        return;
    const int before = count();
    Leftovers leftovers;
    beginResetModel();
    if (!snapshotStays) {
        leftovers.items = std::exchange(m_items, std::move(items));
        leftovers.firstOfId = std::exchange(m_firstOfId, {});
        leftovers.nextOfId = std::exchange(m_nextOfId, {});
        m_idLookupBuilt = false;
    }
    m_rows = std::move(rows);
    m_filtered = filtered;
    m_rowOf = {};
    m_rowLookupBuilt = false;
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
    if (leftovers.items.size() >= kReleaseOnWorkerFrom)
        (void)QtConcurrent::run(&release, std::move(leftovers));
}

void MediaListModel::setFavourites(FavoriteSet favourites) {
    const FavoriteSet previous = std::exchange(m_favourites, std::move(favourites));
    for (const QString &id : previous.ids()) {
        if (!m_favourites.contains(id))
            changed(id, FavouriteRole);
    }
    for (const QString &id : m_favourites.ids()) {
        if (!previous.contains(id))
            changed(id, FavouriteRole);
    }
}

void MediaListModel::setProgress(QHash<QString, double> progress) {
    const QHash<QString, double> previous = std::exchange(m_progress, std::move(progress));
    for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
        if (m_progress.value(it.key(), 0.0) != it.value())
            changed(it.key(), ProgressRole);
    }
    for (auto it = m_progress.cbegin(); it != m_progress.cend(); ++it) {
        if (!previous.contains(it.key()) && it.value() != 0.0)
            changed(it.key(), ProgressRole);
    }
}

void MediaListModel::changed(const QString &id, int role) {
    if (count() == 0)
        return;
    const qint32 size = static_cast<qint32>(m_items.size());
    if (!m_idLookupBuilt) {
        m_firstOfId.reserve(size);
        for (qint32 p = 0; p < size; ++p) {
            qint32 &first = m_firstOfId[m_items.at(p).id()];
            if (first != 0) {
                if (m_nextOfId.empty())
                    m_nextOfId.assign(size, -1);
                m_nextOfId[p] = first - 1;
            }
            first = p + 1;
        }
        m_idLookupBuilt = true;
    }
    if (m_filtered && !m_rowLookupBuilt) {
        m_rowOf.assign(size, -1);
        for (qsizetype r = 0; r < m_rows.size(); ++r)
            m_rowOf[m_rows.at(r)] = static_cast<qint32>(r);
        m_rowLookupBuilt = true;
    }
    for (qint32 p = m_firstOfId.value(id) - 1; p >= 0; p = m_nextOfId.empty() ? -1 : m_nextOfId[p]) {
        const qint32 row = m_filtered ? m_rowOf[p] : p;
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {role});
    }
}

int MediaListModel::count() const { return static_cast<int>(m_filtered ? m_rows.size() : m_items.size()); }

MediaItem MediaListModel::itemAt(int row) const {
    return row >= 0 && row < count() ? m_items.at(positionAt(row)) : MediaItem();
}

QString MediaListModel::posterOf(const MediaItem &item) {
    std::optional<bool> adult;
    const auto usable = [&](const QString &address) {
        if (!hasText(address))
            return false;
        if (!onTmdbImageHost(address))
            return true;
        if (!adult)
            adult = isAdult(item);
        return !*adult;
    };
    if (usable(item.logoUrl()))
        return item.logoUrl();
    if (usable(item.backdropUrl()))
        return item.backdropUrl();
    return {};
}

int MediaListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant MediaListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const MediaItem &item = m_items.at(positionAt(index.row()));
    switch (role) {
    case IdRole:
        return item.id();
    case NameRole:
        return item.displayName();
    case PosterRole:
        return posterOf(item);
    case YearRole:
        return item.year() ? QVariant(*item.year()) : QVariant();
    case RatingRole:
        return item.rating() ? QVariant(*item.rating()) : QVariant();
    case KindRole:
        return mediaKindName(item.kind());
    case ProgressRole:
        return m_progress.value(item.id(), 0.0);
    case FavouriteRole:
        return m_favourites.contains(item.id());
    default:
        return {};
    }
}

QHash<int, QByteArray> MediaListModel::roleNames() const {
    return {{IdRole, "id"},
            {NameRole, "name"},
            {PosterRole, "poster"},
            {YearRole, "year"},
            {RatingRole, "rating"},
            {KindRole, "kind"},
            {ProgressRole, "progress"},
            {FavouriteRole, "favourite"}};
}

} // namespace morvet
