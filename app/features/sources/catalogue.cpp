#include "features/sources/catalogue.h"

#include "core/db/app_database.h"
#include "core/state/turn_queue.h"
#include "core/utils/app_error.h"
#include "core/utils/heap_trim.h"
#include "features/library/adult_content.h"
#include "features/sources/xtream_api.h"
#include "shared/widgets/notices/error_reporter.h"

#include <QCoroFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>

namespace morvet {

// ---- rows and items ---------------------------------------------------------

namespace {

// The item of a row; the texts are taken over from a row given as an
// rvalue.
template <class Row>
MediaItem storedItem(Row &&row) {
    constexpr bool take = !std::is_const_v<std::remove_reference_t<Row>> && std::is_rvalue_reference_v<Row &&>;
    const auto give = [](auto &field) -> QString {
        if constexpr (take)
            return std::move(field);
        else
            return field;
    };
    const auto giveText = [](auto &text) -> QString {
        if (!text)
            return QString();
        if constexpr (take)
            return std::move(*text);
        else
            return *text;
    };
    MediaItem::Fields f;
    f.id = give(row.id);
    f.sourceId = give(row.sourceId);
    f.streamId = give(row.streamId);
    f.name = give(row.name);
    f.logoUrl = giveText(row.logoUrl);
    f.backdropUrl = giveText(row.backdropUrl);
    f.streamUrl = give(row.streamUrl);
    f.categoryId = giveText(row.categoryId);
    f.categoryName = giveText(row.categoryName);
    f.kind = mediaKindFromName(row.kind).value_or(MediaKind::Live);
    f.plot = giveText(row.plot);
    if (row.year)
        f.year = static_cast<int>(*row.year);
    f.rating = row.rating;
    f.epgChannelId = giveText(row.epgChannelId);
    if (row.addedAt)
        f.addedAt = *row.addedAt;
    return MediaItem(std::move(f));
}

bool holdsTemplate(const MediaItem &item) {
    return XtreamApi::isStreamTemplate(item.streamUrl()) ||
           (!item.logoUrl().isNull() && XtreamApi::isStreamTemplate(item.logoUrl()));
}

} // namespace

bool holdsTemplate(const CachedChannel &row) {
    return XtreamApi::isStreamTemplate(row.streamUrl) || (row.logoUrl && XtreamApi::isStreamTemplate(*row.logoUrl));
}

MediaItem itemFromRow(const CachedChannel &row, const StreamAccounts &accounts) {
    if (!holdsTemplate(row))
        return storedItem(row);
    const auto found = accounts.constFind(row.sourceId);
    // A template of a source that is gone (or has no password) stays
    // incomplete rather than guessing credentials.
    if (found == accounts.constEnd())
        return storedItem(row);
    CachedChannel completed = row;
    completed.streamUrl = XtreamApi::completeStreamUrl(row.streamUrl, found->username, found->password);
    // A panel's logos are its own texts, never templates.
    if (row.logoUrl && found->logoTemplates)
        completed.logoUrl = XtreamApi::completeStreamUrl(*row.logoUrl, found->username, found->password);
    return storedItem(std::move(completed));
}

// ---- changes and states -----------------------------------------------------

// A load's items as the snapshot holds them, each with its adult test.
struct Catalogue::Prepared {
    MediaItemList items; // list order; position = index
    std::vector<quint8> adult;
    bool templates = false;               // some item held a template
    std::optional<StreamAccount> account; // what completed them
    bool failed = false;                  // the accounts could not be read
};

struct Catalogue::Change {
    enum class Kind { Reset, Written, Deleted, Account };
    Kind kind = Kind::Reset;
    QString sourceId;
    // Reset: the table, read in position order, and the accounts.
    std::vector<CachedChannel> rows;
    StreamAccounts accounts;
    // Written
    MediaItemList items;
    PreparedLoad prepared;
    std::shared_ptr<const Prepared> ready;
    bool idsCollapsed = false;
    // Account
    std::optional<StreamAccount> account;
};

struct Catalogue::State {
    CatalogueSnapshotPtr snapshot;
    // The account that completed each source's templates, for the sources
    // whose items held templates (none: left incomplete).
    QHash<QString, std::optional<StreamAccount>> completedWith;
};

namespace {

using Prepared = Catalogue::Prepared;
using Change = Catalogue::Change;
using State = Catalogue::State;

constexpr qsizetype kChunk = 8192;

// Runs work(begin, end) over [0, n) in chunks, in parallel when there are
// several.
template <class F>
void inChunks(qsizetype n, F &&work) {
    if (n <= kChunk) {
        if (n > 0)
            work(qsizetype(0), n);
        return;
    }
    std::vector<qsizetype> starts;
    for (qsizetype start = 0; start < n; start += kChunk)
        starts.push_back(start);
    QtConcurrent::blockingMap(starts, [&](qsizetype start) { work(start, std::min(n, start + kChunk)); });
}

// The adult test, remembering the last category (items come in runs of one
// category).
class AdultTest {
public:
    bool operator()(const MediaItem &item) {
        if (!m_known || item.categoryName() != m_category) {
            m_category = item.categoryName();
            m_categoryAdult = matchesAdultPattern(m_category);
            m_known = true;
        }
        return m_categoryAdult || matchesAdultPattern(item.name());
    }

private:
    QString m_category;
    bool m_categoryAdult = false;
    bool m_known = false;
};

// Items made by make(i) for i in [0, n), in parallel chunks, with their
// adult tests.
template <class Make>
void makeItems(qsizetype n, Make &&make, MediaItemList &items, std::vector<quint8> &adult) {
    std::vector<MediaItemList> parts(size_t((n + kChunk - 1) / kChunk));
    adult.assign(size_t(n), 0);
    inChunks(n, [&](qsizetype begin, qsizetype end) {
        MediaItemList &part = parts[size_t(begin / kChunk)];
        part.reserve(end - begin);
        AdultTest test;
        for (qsizetype i = begin; i < end; ++i) {
            MediaItem item = make(i);
            adult[size_t(i)] = test(item) ? 1 : 0;
            part.append(std::move(item));
        }
    });
    items.clear();
    items.reserve(n);
    for (MediaItemList &part : parts)
        items.append(std::move(part));
}

// The local date-time a stored date-time reads back as: whole seconds.
QDateTime storedDateTime(const QDateTime &value) {
    if (value.timeSpec() == Qt::LocalTime && value.time().msec() == 0)
        return value; // already so (its time of day is local: no lookup)
    return dateTimeFromSeconds(value.toSecsSinceEpoch());
}

// An item of a load as a fresh read of its row gives it: the source it was
// written under, "" for the texts written as "" when null, a NaN rating
// gone (stored as NULL), the time added in local time to the second, and
// the templates completed with the account.
MediaItem snapshotItem(const MediaItem &item, const QString &sourceId, const std::optional<StreamAccount> &account,
                       bool &heldTemplate) {
    const MediaItem::Fields &f = item.fields();
    const bool completes = holdsTemplate(item);
    heldTemplate = heldTemplate || completes;
    const bool dateChanges = f.addedAt.isValid() &&
                             !(f.addedAt.timeSpec() == Qt::LocalTime && f.addedAt.time().msec() == 0);
    if (f.sourceId == sourceId && !f.sourceId.isNull() && !f.streamId.isNull() && !f.name.isNull() &&
        !f.streamUrl.isNull() && !(f.rating && std::isnan(*f.rating)) && !dateChanges && !(completes && account))
        return item;
    MediaItem::Fields t = f;
    t.sourceId = sourceId;
    for (QString *text : {&t.streamId, &t.name, &t.streamUrl}) {
        if (text->isNull())
            *text = QString(QLatin1StringView(""));
    }
    if (t.rating && std::isnan(*t.rating))
        t.rating.reset();
    if (dateChanges)
        t.addedAt = storedDateTime(t.addedAt);
    if (completes && account) {
        t.streamUrl = XtreamApi::completeStreamUrl(t.streamUrl, account->username, account->password);
        if (!t.logoUrl.isNull() && account->logoTemplates)
            t.logoUrl = XtreamApi::completeStreamUrl(t.logoUrl, account->username, account->password);
    }
    return MediaItem(std::move(t));
}

std::shared_ptr<const Prepared> prepareItems(QString sourceId, MediaItemList items,
                                             std::optional<StreamAccount> account) {
    auto ready = std::make_shared<Prepared>();
    ready->account = std::move(account);
    const qsizetype n = items.size();
    std::vector<char> templates(size_t((n + kChunk - 1) / kChunk), 0);
    makeItems(
        n,
        [&](qsizetype i) {
            bool held = false;
            MediaItem item = snapshotItem(items.at(i), sourceId, ready->account, held);
            if (held)
                templates[size_t(i / kChunk)] = 1;
            return item;
        },
        ready->items, ready->adult);
    ready->templates = std::any_of(templates.begin(), templates.end(), [](char t) { return t != 0; });
    items.clear(); // released here, off the UI thread
    return ready;
}

bool anyTemplate(const MediaItemList &items) {
    return std::any_of(items.cbegin(), items.cend(), [](const MediaItem &item) { return holdsTemplate(item); });
}

bool anyRowTemplate(const std::vector<CachedChannel> &rows) {
    std::atomic<bool> found{false};
    inChunks(qsizetype(rows.size()), [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end && !found.load(std::memory_order_relaxed); ++i) {
            if (holdsTemplate(rows[size_t(i)]))
                found.store(true, std::memory_order_relaxed);
        }
    });
    return found.load();
}

// The rows in position order, those of equal positions in the order they
// were written: what SQLite's sort of the table by position gives. A load
// writes its rows in position order, so rows read in write order are sorted
// already unless several sources interleave.
std::vector<qint32> positionOrder(const std::vector<CachedChannel> &rows) {
    std::vector<qint32> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    const bool sorted = std::is_sorted(rows.cbegin(), rows.cend(), [](const CachedChannel &a, const CachedChannel &b) {
        return a.position < b.position;
    });
    if (!sorted) {
        std::stable_sort(order.begin(), order.end(),
                         [&rows](qint32 a, qint32 b) { return rows[size_t(a)].position < rows[size_t(b)].position; });
    }
    return order;
}

// The table as read in write order.
void reset(State &state, std::vector<CachedChannel> rows, const StreamAccounts &accounts) {
    auto snapshot = std::make_shared<CatalogueSnapshot>();
    const qsizetype n = qsizetype(rows.size());
    snapshot->positions.resize(size_t(n));
    std::vector<quint8> templates(size_t(n), 0);
    const std::vector<qint32> order = positionOrder(rows);
    // Each row gives its texts over to its item.
    makeItems(
        n,
        [&](qsizetype i) {
            CachedChannel &row = rows[size_t(order[size_t(i)])];
            snapshot->positions[size_t(i)] = row.position;
            if (!holdsTemplate(row))
                return storedItem(std::move(row));
            templates[size_t(i)] = 1;
            return itemFromRow(row, accounts);
        },
        snapshot->items, snapshot->adult);
    state.completedWith.clear();
    for (qsizetype i = 0; i < n; ++i) {
        const QString &sourceId = snapshot->items.at(i).sourceId();
        if (templates[size_t(i)] && !state.completedWith.contains(sourceId)) {
            const auto found = accounts.constFind(sourceId);
            state.completedWith.insert(sourceId, found == accounts.constEnd() ? std::nullopt
                                                                              : std::optional<StreamAccount>(*found));
        }
    }
    rows.clear(); // released here
    state.snapshot = std::move(snapshot);
}

// The snapshot without the items for which gone(i) holds, in order, with
// the items of `part` (ascending positions) merged in; at equal positions the
// remaining items come first.
CatalogueSnapshotPtr merged(const CatalogueSnapshot &from, const std::function<bool(qsizetype)> &gone,
                            const MediaItemList &partItems, const std::vector<qint64> &partPositions,
                            const std::vector<quint8> &partAdult) {
    auto out = std::make_shared<CatalogueSnapshot>();
    const qsizetype old = from.items.size();
    const qsizetype added = partItems.size();
    out->items.reserve(old + added);
    out->positions.reserve(size_t(old + added));
    out->adult.reserve(size_t(old + added));
    qsizetype i = 0;
    qsizetype k = 0;
    const auto nextKept = [&] {
        while (i < old && gone(i))
            ++i;
    };
    nextKept();
    for (;;) {
        const bool takeOld = i < old && (k == added || from.positions[size_t(i)] <= partPositions[size_t(k)]);
        if (takeOld) {
            out->items.append(from.items.at(i));
            out->positions.push_back(from.positions[size_t(i)]);
            out->adult.push_back(from.adult[size_t(i)]);
            ++i;
            nextKept();
        } else if (k < added) {
            out->items.append(partItems.at(k));
            out->positions.push_back(partPositions[size_t(k)]);
            out->adult.push_back(partAdult[size_t(k)]);
            ++k;
        } else {
            break;
        }
    }
    return out;
}

// Whether two texts read alike, null or empty included.
bool sameText(const QString &a, const QString &b) { return a.isNull() == b.isNull() && a == b; }

// Whether two items hold the same values (the records themselves have no
// value equality).
bool sameValues(const MediaItem &a, const MediaItem &b) {
    if (a == b)
        return true;
    const MediaItem::Fields &x = a.fields();
    const MediaItem::Fields &y = b.fields();
    return x.kind == y.kind && x.year == y.year && x.rating == y.rating && sameText(a.id(), b.id()) &&
           sameText(x.sourceId, y.sourceId) && sameText(x.streamId, y.streamId) && sameText(x.name, y.name) &&
           sameText(x.logoUrl, y.logoUrl) && sameText(x.backdropUrl, y.backdropUrl) &&
           sameText(x.streamUrl, y.streamUrl) && sameText(x.categoryId, y.categoryId) &&
           sameText(x.categoryName, y.categoryName) && sameText(x.plot, y.plot) &&
           sameText(x.epgChannelId, y.epgChannelId) && x.addedAt.isValid() == y.addedAt.isValid() &&
           (!x.addedAt.isValid() || (x.addedAt == y.addedAt && x.addedAt.timeSpec() == y.addedAt.timeSpec()));
}

// Whether the snapshot is what merging the source's new items (ascending
// positions) into it would give: it holds them as the source's items, with
// the same values in the same order at the same positions; no other
// source's item would go (taken over by an id of the load, when ids
// collapsed); and none follows one of the source's items at an equal
// position (rows written again come after the others there).
bool holdsAlready(const CatalogueSnapshot &from, const QString &sourceId, const MediaItemList &items,
                  const std::vector<qint64> &positions, const QSet<QString> *takenIds) {
    const qsizetype n = items.size();
    qsizetype next = 0;
    for (qsizetype i = 0; i < from.items.size(); ++i) {
        const MediaItem &item = from.items.at(i);
        const qint64 position = from.positions[size_t(i)];
        if (item.sourceId() != sourceId) {
            if ((takenIds && takenIds->contains(item.id())) || (next > 0 && position == positions[size_t(next - 1)]))
                return false;
            continue;
        }
        if (next == n || position != positions[size_t(next)] || !sameValues(item, items.at(next)))
            return false;
        ++next;
    }
    return next == n;
}

// The source's rows replaced by a load.
void written(State &state, const QString &sourceId, const Prepared &load, bool idsCollapsed) {
    const CatalogueSnapshot &from = *state.snapshot;
    if (load.templates)
        state.completedWith.insert(sourceId, load.account);
    else
        state.completedWith.remove(sourceId);
    MediaItemList items;
    std::vector<qint64> positions;
    std::vector<quint8> adult;
    QSet<QString> ids;
    const qsizetype n = load.items.size();
    if (!idsCollapsed) {
        items = load.items;
        adult = load.adult;
        positions.resize(size_t(n));
        for (qsizetype i = 0; i < n; ++i)
            positions[size_t(i)] = i;
    } else {
        // Of the items with one id, the table holds the last one, at its own
        // position; and that row replaced any other source's row of the id.
        std::vector<qsizetype> kept;
        ids.reserve(n);
        for (qsizetype i = n - 1; i >= 0; --i) {
            const QString &id = load.items.at(i).id();
            if (!ids.contains(id)) {
                ids.insert(id);
                kept.push_back(i);
            }
        }
        std::reverse(kept.begin(), kept.end());
        items.reserve(qsizetype(kept.size()));
        for (qsizetype i : kept) {
            items.append(load.items.at(i));
            positions.push_back(i);
            adult.push_back(load.adult[size_t(i)]);
        }
    }
    // A load that brings what the snapshot holds already (a refresh of a
    // panel where nothing changed) keeps the snapshot itself, so what is
    // made from it (the lists of the screens, the home rows and their
    // artwork, the related titles) stays as it is instead of being made
    // again from equal items.
    if (holdsAlready(from, sourceId, items, positions, idsCollapsed ? &ids : nullptr))
        return;
    const std::function<bool(qsizetype)> gone = [&](qsizetype i) {
        const MediaItem &item = from.items.at(i);
        return item.sourceId() == sourceId || (idsCollapsed && ids.contains(item.id()));
    };
    state.snapshot = merged(from, gone, items, positions, adult);
}

void deleted(State &state, const QString &sourceId) {
    const CatalogueSnapshot &from = *state.snapshot;
    const std::function<bool(qsizetype)> gone = [&](qsizetype i) { return from.items.at(i).sourceId() == sourceId; };
    state.snapshot = merged(from, gone, {}, {}, {});
    state.completedWith.remove(sourceId);
}

struct Applied {
    std::shared_ptr<const State> state;
    bool readAgain = false; // a source's items were completed with another account
};

Applied applyChanges(std::shared_ptr<const State> from, std::vector<Change> changes) {
    auto state = from ? std::make_shared<State>(*from) : std::make_shared<State>();
    for (Change &change : changes) {
        if (change.kind != Change::Kind::Reset && !state->snapshot)
            continue; // nothing read yet: the coming read has it
        switch (change.kind) {
        case Change::Kind::Reset:
            reset(*state, std::move(change.rows), change.accounts);
            break;
        case Change::Kind::Written:
            if (!change.ready || change.ready->failed)
                return {std::move(state), true};
            written(*state, change.sourceId, *change.ready, change.idsCollapsed);
            break;
        case Change::Kind::Deleted:
            deleted(*state, change.sourceId);
            break;
        case Change::Kind::Account: {
            const auto found = state->completedWith.constFind(change.sourceId);
            // Items completed with another account: read the table again
            // (it has every change so far).
            if (found != state->completedWith.constEnd() && *found != change.account)
                return {std::move(state), true};
            break;
        }
        }
    }
    return {std::move(state), false};
}

AppError closedError() { return AppError(QStringLiteral("The catalogue was closed")); }

} // namespace

// ---- Catalogue ----------------------------------------------------------------

Catalogue::Catalogue(AppDatabase &db, AccountsReader readAccounts)
    : m_db(db), m_readAccounts(std::move(readAccounts)) {}

Catalogue::~Catalogue() = default;

bool Catalogue::isActive() const { return m_state || m_reading; }

bool Catalogue::idle() const { return !m_reading && !m_draining && m_pending.empty(); }

void Catalogue::busy() {
    if (!m_settled || m_settled->isFinished())
        m_settled = std::make_shared<Completion>();
}

void Catalogue::settleIfIdle() {
    if (idle() && m_settled)
        m_settled->finish();
}

StreamAccounts Catalogue::accounts() const {
    StreamAccounts accounts = m_readAccountsResult.value_or(StreamAccounts());
    for (auto it = m_savedAccounts.cbegin(); it != m_savedAccounts.cend(); ++it) {
        if (it.value())
            accounts.insert(it.key(), *it.value());
        else
            accounts.remove(it.key());
    }
    return accounts;
}

void Catalogue::start() {
    // Nothing to read while a snapshot is kept and current, while a read
    // runs, or while the first read's rows are being made into the first
    // snapshot (drained without a state yet).
    if ((m_state && !m_stale) || m_reading || (m_draining && !m_state))
        return;
    m_reading = true;
    busy();
    runDetached(read());
}

QCoro::Task<CatalogueSnapshotPtr> Catalogue::snapshot() {
    const std::weak_ptr<const bool> alive = m_alive;
    start();
    while (!idle()) {
        // Only the future is held: the catalogue's end finishes the
        // completion, and this wait with it.
        QFuture<void> done = m_settled->future();
        co_await done;
        if (alive.expired())
            throw closedError();
    }
    if (!m_state || m_stale)
        throw AppError(m_error.isEmpty() ? QStringLiteral("The catalogue could not be read") : m_error);
    co_return m_state->snapshot;
}

QCoro::Task<> Catalogue::read() {
    const std::weak_ptr<const bool> alive = m_alive;
    std::vector<Change> covered;
    try {
        // Read as written (a plain scan, which SQLite need not sort), put in
        // position order by reset().
        auto query = m_db.select(Filter<CachedChannel>(), {inWriteOrder<CachedChannel>()});
        // The accounts are asked for at once too, in case the rows hold
        // templates: their reads then wait for this one only, not for what
        // others send to the database meanwhile. Left unread when no row
        // needs them.
        std::optional<QCoro::Task<StreamAccounts>> accountsReading;
        if (!m_readAccountsResult)
            accountsReading.emplace(m_readAccounts());
        std::vector<CachedChannel> rows = co_await query;
        if (alive.expired())
            co_return;
        // Every change committed before this read is in its rows (their
        // answers came first); saved accounts are weighed again after it.
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if (it->kind == Change::Kind::Account) {
                ++it;
                continue;
            }
            covered.push_back(std::move(*it));
            it = m_pending.erase(it);
        }
        if (!m_readAccountsResult) {
            QFuture<bool> scanning = QtConcurrent::run(&anyRowTemplate, std::cref(rows));
            const bool needed = co_await scanning;
            if (alive.expired())
                co_return;
            if (needed) {
                QCoro::Task<StreamAccounts> reading = accountsReading ? std::move(*accountsReading) : m_readAccounts();
                StreamAccounts read = co_await reading;
                if (alive.expired())
                    co_return;
                if (!m_readAccountsResult)
                    m_readAccountsResult = std::move(read);
            }
        }
        Change change;
        change.kind = Change::Kind::Reset;
        change.rows = std::move(rows);
        change.accounts = accounts();
        m_pending.insert(m_pending.begin(), std::move(change));
        m_reading = false;
        m_stale = false;
        m_error.clear();
    } catch (...) {
        if (alive.expired())
            co_return;
        m_error = currentExceptionText();
        m_reading = false;
        if (m_state) {
            // What this read would have held goes onto what was there.
            m_pending.insert(m_pending.begin(), std::make_move_iterator(covered.begin()),
                             std::make_move_iterator(covered.end()));
            m_stale = true;
        } else {
            m_pending.clear(); // the next read has it all
        }
    }
    if (!m_draining && !m_pending.empty()) {
        runDetached(drain());
        co_return;
    }
    settleIfIdle();
}

QCoro::Task<> Catalogue::drain() {
    const std::weak_ptr<const bool> alive = m_alive;
    m_draining = true;
    while (!m_reading && !m_pending.empty()) {
        std::vector<Change> batch = std::move(m_pending);
        m_pending.clear();
        for (Change &change : batch) {
            if (change.kind != Change::Kind::Written)
                continue;
            if (!change.prepared.isValid())
                change.prepared = prepare(change.sourceId, std::move(change.items));
            PreparedLoad prepared = change.prepared;
            if (prepared.isValid()) {
                change.ready = co_await prepared;
                if (alive.expired())
                    co_return;
            }
        }
        // Moved into the call (QtConcurrent::run hands stored arguments over
        // as copies, and a batch may hold a whole table's rows).
        QFuture<Applied> applying =
            QtConcurrent::run([from = m_state, changes = std::move(batch)]() mutable {
                return applyChanges(std::move(from), std::move(changes));
            });
        const Applied applied = co_await applying;
        if (alive.expired())
            co_return;
        m_state = applied.state;
        heapTrim().request(); // the state before, once the screens have let it go
        if (applied.readAgain) {
            m_stale = true;
            m_reading = true;
            runDetached(read()); // gives the pending changes that it covers
        }
    }
    m_draining = false;
    settleIfIdle();
}

void Catalogue::add(Change change) {
    if (!isActive())
        return; // nothing kept: the first read will have it
    m_pending.push_back(std::move(change));
    busy();
    if (!m_draining && !m_reading)
        runDetached(drain());
}

Catalogue::PreparedLoad Catalogue::prepare(const QString &sourceId, MediaItemList items) {
    if (!isActive())
        return {};
    auto promise = std::make_shared<QPromise<std::shared_ptr<const Prepared>>>();
    promise->start();
    PreparedLoad future = promise->future();
    runDetached(makeReady(sourceId, std::move(items), std::move(promise)));
    return future;
}

QCoro::Task<> Catalogue::makeReady(QString sourceId, MediaItemList items,
                                   std::shared_ptr<QPromise<std::shared_ptr<const Prepared>>> promise) {
    const std::weak_ptr<const bool> alive = m_alive;
    std::shared_ptr<const Prepared> ready;
    try {
        // The account is known when the source was saved in this run;
        // else the stored ones are read, when a template needs one.
        if (!m_savedAccounts.contains(sourceId) && !m_readAccountsResult) {
            QFuture<bool> scanning = QtConcurrent::run(&anyTemplate, items);
            const bool needed = co_await scanning;
            if (alive.expired())
                throw closedError();
            if (needed && !m_readAccountsResult) {
                auto reading = m_readAccounts();
                StreamAccounts read = co_await reading;
                if (alive.expired())
                    throw closedError();
                if (!m_readAccountsResult)
                    m_readAccountsResult = std::move(read);
            }
        }
        const StreamAccounts known = accounts();
        const auto found = known.constFind(sourceId);
        std::optional<StreamAccount> account;
        if (found != known.constEnd())
            account = *found;
        QFuture<std::shared_ptr<const Prepared>> making =
            QtConcurrent::run(&prepareItems, sourceId, std::move(items), std::move(account));
        ready = co_await making;
    } catch (...) {
        auto failed = std::make_shared<Prepared>();
        failed->failed = true;
        ready = std::move(failed);
    }
    promise->addResult(ready);
    promise->finish();
}

void Catalogue::sourceWritten(const QString &sourceId, MediaItemList items, PreparedLoad prepared,
                              bool idsCollapsed) {
    Change change;
    change.kind = Change::Kind::Written;
    change.sourceId = sourceId;
    if (!prepared.isValid())
        change.items = std::move(items); // made ready when its turn comes
    change.prepared = std::move(prepared);
    change.idsCollapsed = idsCollapsed;
    add(std::move(change));
}

void Catalogue::sourceDeleted(const QString &sourceId) {
    m_savedAccounts.insert(sourceId, std::nullopt);
    Change change;
    change.kind = Change::Kind::Deleted;
    change.sourceId = sourceId;
    add(std::move(change));
}

void Catalogue::accountSaved(const QString &sourceId, std::optional<StreamAccount> account) {
    m_savedAccounts.insert(sourceId, account);
    Change change;
    change.kind = Change::Kind::Account;
    change.sourceId = sourceId;
    change.account = std::move(account);
    add(std::move(change));
}

} // namespace morvet
