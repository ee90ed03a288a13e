/*
 * Presents a shared snapshot of items as list rows and keeps its change signals as narrow as it
 * can. New snapshots and filters go through show or replaceItems, which swap the list with
 * takeSnapshot and drop the row lookup. The setters for favourites and progress compare the old
 * state with the new and pass the identifiers that differ to announce. That turns an identifier
 * into snapshot positions through IdLookup and, while filtered, a position into a row through
 * m_rowOf. Both lookups describe the current snapshot only, so a swap has to reset them.
 */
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

// Snapshots from this size on are released, and their identifier lookup
// built, on a worker: each takes tens of milliseconds.
constexpr qsizetype kWorkerFrom = 10'000;

// Freeing a big catalogue takes tens of milliseconds: when the model held
// the last reference, that happens on a worker.
void release(MediaItemList items) { items = {}; }

// Compares the shared buffer, not the contents, so the cost does not grow with the list; equal
// items in two separate buffers count as different snapshots.
bool sameSnapshot(const MediaItemList &a, const MediaItemList &b) {
    return a.size() == b.size() && a.constData() == b.constData();
}

bool hasText(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); });
}

bool onTmdbImageHost(const QString &address) {
    return address.contains(QLatin1StringView("image.tmdb.org"), Qt::CaseInsensitive);
}

// The fixed seed makes build and find agree on the hash. Cutting it to 32 bits can make two
// identifiers collide, which find settles by comparing the texts.
quint32 hashOf(QStringView id) { return static_cast<quint32>(qHash(id, 0)); }

} // namespace

// Positions of a snapshot by content identifier: open addressing over the
// identifiers' hashes in one array of at most two thirds load, holding
// positions only (no texts), so an identifier that repeats is found at every
// position that has it.
class MediaListModel::IdLookup {
public:
    // Takes the list by value, so a worker keeps the snapshot alive while it reads it.
    static std::shared_ptr<const IdLookup> build(MediaItemList items) {
        auto lookup = std::make_shared<IdLookup>();
        std::size_t capacity = 16;
        // A power of two lets the mask stand in for a modulo: 100 items ask for 150 slots and get
        // 256. The spare slots also end every probe.
        while (capacity < static_cast<std::size_t>(items.size()) * 3 / 2)
            capacity *= 2;
        lookup->m_mask = capacity - 1;
        lookup->m_slots.assign(capacity, Slot{0, -1});
        for (qint32 p = 0; p < items.size(); ++p) {
            const quint32 hash = hashOf(items.at(p).id());
            std::size_t i = hash & lookup->m_mask;
            while (lookup->m_slots[i].position >= 0)
                i = (i + 1) & lookup->m_mask;
            lookup->m_slots[i] = {hash, p};
        }
        return lookup;
    }

    // Calls found(position) for each position of items with that identifier.
    template <class F>
    void find(const MediaItemList &items, const QString &id, F found) const {
        const quint32 hash = hashOf(id);
        // Goes on past a match up to the first empty slot, since a repeated identifier sits
        // further along the same run.
        for (std::size_t i = hash & m_mask; m_slots[i].position >= 0; i = (i + 1) & m_mask) {
            const Slot &slot = m_slots[i];
            if (slot.hash == hash && items.at(slot.position).id() == id)
                found(slot.position);
        }
    }

private:
    struct Slot {
        quint32 hash;
        qint32 position; // -1: empty
    };
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
};

MediaListModel::MediaListModel(QObject *parent) : QAbstractListModel(parent) {}

void MediaListModel::setItems(MediaItemList items) { show(std::move(items), {}, false); }

void MediaListModel::setItems(MediaItemList items, Rows rows) {
    const qsizetype size = items.size();
    // One bad position discards all rows, because positionAt and announce index with them
    // directly. The list still counts as filtered, so it shows nothing rather than everything.
    if (!std::all_of(rows.cbegin(), rows.cend(), [size](qint32 p) { return p >= 0 && p < size; })) {
        log::app(QStringLiteral("media list: rows outside their snapshot of %1 items, showing none").arg(size));
        rows.clear();
    }
    show(std::move(items), std::move(rows), true);
}

void MediaListModel::replaceItems(MediaItemList items) {
    // Only an unfiltered list with the same, non-zero number of items can change in place: its row
    // numbers stay valid and count does not change. Anything else goes through the reset.
    if (m_filtered || items.isEmpty() || items.size() != m_items.size() || sameSnapshot(items, m_items)) {
        setItems(std::move(items));
        return;
    }
    MediaItemList previous = takeSnapshot(std::move(items));
    m_rowOf = {};
    m_rowLookupBuilt = false;
    // Without a list of roles the signal means that any role may have changed.
    Q_EMIT dataChanged(index(0), index(count() - 1));
    if (previous.size() >= kWorkerFrom)
        (void)QtConcurrent::run(&release, std::move(previous));
}

MediaItemList MediaListModel::takeSnapshot(MediaItemList items) {
    // The new list must be in m_items before the lines below, which take its size and start the
    // worker on it. Replacing the future does not wait for an older build; that one finishes on
    // its own reference and its result is dropped.
    MediaItemList previous = std::exchange(m_items, std::move(items));
    m_idLookup.reset();
    m_idLookupStarted = m_items.size() >= kWorkerFrom;
    m_idLookupOnWorker = m_idLookupStarted ? QtConcurrent::run(&IdLookup::build, m_items)
                                           : QFuture<std::shared_ptr<const IdLookup>>();
    return previous;
}

// A build still running is not waited for: it holds its own reference to the snapshot and touches
// no member.
MediaListModel::~MediaListModel() = default;

void MediaListModel::show(MediaItemList items, Rows rows, bool filtered) {
    const bool snapshotStays = sameSnapshot(items, m_items);
    if (snapshotStays && filtered == m_filtered && rows == m_rows)
        return;
    const int before = count();
    MediaItemList previous;
    beginResetModel();
    // When only the filter changes, the identifier lookup, or its running build, stays usable, as
    // it holds snapshot positions and not rows.
    if (!snapshotStays)
        previous = takeSnapshot(std::move(items));
    m_rows = std::move(rows);
    m_filtered = filtered;
    m_rowOf = {};
    m_rowLookupBuilt = false;
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
    // The old list is held until the reset is over; a small one is simply freed on return.
    if (previous.size() >= kWorkerFrom)
        (void)QtConcurrent::run(&release, std::move(previous));
}

void MediaListModel::setFavourites(FavoriteSet favourites) {
    // The new set goes in first, so that data already answers with it when the signals arrive.
    // Going from {a, b} to {b, c} announces a and c.
    const FavoriteSet previous = std::exchange(m_favourites, std::move(favourites));
    QStringList ids;
    for (const QString &id : previous.ids()) {
        if (!m_favourites.contains(id))
            ids.append(id);
    }
    for (const QString &id : m_favourites.ids()) {
        if (!previous.contains(id))
            ids.append(id);
    }
    announce(ids, FavouriteRole);
}

void MediaListModel::setProgress(QHash<QString, double> progress) {
    const QHash<QString, double> previous = std::exchange(m_progress, std::move(progress));
    QStringList ids;
    for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
        // A missing entry counts as 0, as in data, so dropping an entry of 0 announces nothing.
        // The second loop takes only new keys, which keeps an identifier from being listed twice.
        if (m_progress.value(it.key(), 0.0) != it.value())
            ids.append(it.key());
    }
    for (auto it = m_progress.cbegin(); it != m_progress.cend(); ++it) {
        if (!previous.contains(it.key()) && it.value() != 0.0)
            ids.append(it.key());
    }
    announce(ids, ProgressRole);
}

bool MediaListModel::idLookupReady() {
    if (m_idLookup)
        return true;
    // Asking for the result of an unfinished build would block the UI thread, so the caller is
    // told to do without.
    if (m_idLookupStarted && !m_idLookupOnWorker.isFinished())
        return false;
    m_idLookup = m_idLookupStarted ? m_idLookupOnWorker.result() : IdLookup::build(m_items);
    m_idLookupOnWorker = {};
    m_idLookupStarted = false;
    return true;
}

void MediaListModel::announce(const QStringList &ids, int role) {
    if (ids.isEmpty() || count() == 0)
        return;
    if (!idLookupReady()) {
        // Right after a big snapshot, before the worker's lookup is done: the
        // role over every row, in one signal (a view updates the delegates it has).
        Q_EMIT dataChanged(index(0), index(count() - 1), {role});
        return;
    }
    // Inverts the rows: with rows {5, 2}, position 5 maps to row 0, position 2 to row 1 and the
    // others to -1.
    if (m_filtered && !m_rowLookupBuilt) {
        m_rowOf.assign(m_items.size(), -1);
        for (qsizetype r = 0; r < m_rows.size(); ++r)
            m_rowOf[m_rows.at(r)] = static_cast<qint32>(r);
        m_rowLookupBuilt = true;
    }
    for (const QString &id : ids) {
        m_idLookup->find(m_items, id, [&](qint32 position) {
            const qint32 row = m_filtered ? m_rowOf[position] : position;
            if (row >= 0)
                Q_EMIT dataChanged(index(row), index(row), {role});
        });
    }
}

int MediaListModel::count() const { return static_cast<int>(m_filtered ? m_rows.size() : m_items.size()); }

MediaItem MediaListModel::itemAt(int row) const {
    return row >= 0 && row < count() ? m_items.at(positionAt(row)) : MediaItem();
}

QString MediaListModel::posterOf(const MediaItem &item) {
    // Filled at most once, and only when an address on the TMDB host turns up, so other items
    // never pay for the adult check.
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
        // An invalid QVariant reaches QML as undefined, which keeps a missing year apart from a
        // real number.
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
