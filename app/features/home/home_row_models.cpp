/*
 * Feeds the home page's views with list models. HomeRowsModel matches each new list of rows
 * against the entries it holds, changes the entries by single removals, moves and insertions, and
 * then hands the items to the model of each entry, spread over turns of the event loop. The
 * entries must be in their final order before that filling starts, because it pairs entries and
 * rows by position. Live tiles are worked out from the guide for the time passed in, while episode
 * cards come from a shared cache whose signals start rebuilds. The models compare new data with
 * what they hold before they reset or signal.
 */
#include "features/home/home_row_models.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "core/router/router.h"
#include "core/state/scheduler.h"
#include "features/epg/epg_timeline.h"
#include "features/home/series_episodes_cache.h"
#include "shared/detail_location.h"
#include "shared/episode_names.h"

#include <QColor>

#include <algorithm>

namespace morvet {

namespace {

// Order counts: the same items in another order are a change. The size test comes first, as
// std::equal reads b for the whole length of a.
bool sameItems(const MediaItemList &a, const MediaItemList &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Two absent programmes are the same. Past the has_value test a value in a means one in b, so
// reading *b is defined.
bool sameProgramme(const std::optional<EpgProgram> &a, const std::optional<EpgProgram> &b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

// "S2 · E5" in English, "S2 · B5" in Turkish: the letters of the language's
// words for season and episode.
QString episodeBadge(const SeriesEpisode &episode) {
    const LocaleFormat format = LocaleFormat::current();
    return morvet::tr(QStringLiteral("home.episodeBadge"), {{QStringLiteral("season"), format.integer(episode.season)},
                                                            {QStringLiteral("episode"), format.integer(episode.episodeNumber)}});
}

} // namespace

// --- live tiles -----------------------------------------------------------------

LiveTilesModel::LiveTilesModel(QObject *parent) : QAbstractListModel(parent) {}

// Works out the new tiles in full, then compares them with the shown ones to choose between a
// reset and updates in place. The guide may be null; the tiles then have no programme.
void LiveTilesModel::setChannels(const MediaItemList &channels, const EpgSnapshot *guide, qint64 nowMs) {
    std::vector<Tile> tiles;
    tiles.reserve(size_t(channels.size()));
    for (const MediaItem &channel : channels)
        tiles.push_back(Tile{channel, home::programOnAir(guide, channel, nowMs)});

    // Programmes are left out of this comparison, so one programme following another does not
    // reset the list and rebuild its tiles.
    const bool sameChannels = tiles.size() == m_tiles.size() &&
                              std::equal(tiles.begin(), tiles.end(), m_tiles.begin(),
                                         [](const Tile &a, const Tile &b) { return a.channel == b.channel; });
    if (!sameChannels) {
        beginResetModel();
        m_tiles = std::move(tiles);
        // Set inside the reset together with the tiles, because data() works out the progress from
        // it.
        m_nowMs = nowMs;
        endResetModel();
        Q_EMIT countChanged();
        return;
    }
    const bool timeMoved = nowMs != m_nowMs;
    // Set before the signals below, as a view may answer dataChanged by reading the progress at
    // once.
    m_nowMs = nowMs;
    for (size_t i = 0; i < tiles.size(); ++i) {
        // A tile is skipped when its programme is the same and its progress cannot have moved: the
        // time is the same, or there is no programme and the progress is a fixed 0. The same
        // programme with nowMs one minute later is announced.
        if (sameProgramme(tiles[i].programme, m_tiles[i].programme) && !(timeMoved && tiles[i].programme))
            continue;
        m_tiles[i].programme = tiles[i].programme;
        const QModelIndex at = index(int(i));
        Q_EMIT dataChanged(at, at, {HasProgrammeRole, ProgrammeRole, TimesRole, ProgressRole});
    }
}

// A row outside the list gives a default-constructed item. The sign is tested before the cast,
// which would turn -1 into a huge size_t.
MediaItem LiveTilesModel::channelAt(int row) const {
    return row >= 0 && size_t(row) < m_tiles.size() ? m_tiles[size_t(row)].channel : MediaItem();
}

// The list is flat: a valid parent means that the children of a tile are asked for, and a tile has
// none.
int LiveTilesModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_tiles.size()); }

QVariant LiveTilesModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= m_tiles.size())
        return {};
    const Tile &tile = m_tiles[size_t(index.row())];
    switch (role) {
    case IdRole:
        return tile.channel.id();
    case NameRole:
        return tile.channel.displayName().simplified();
    case LogoRole:
        return tile.channel.logoUrl().trimmed();
    case SurfaceRole:
        // fromRgba keeps the alpha byte of the palette value, which the QColor constructor taking
        // a QRgb ignores.
        return QColor::fromRgba(home::livePalette(tile.channel.categoryName()));
    case HasProgrammeRole:
        return tile.programme.has_value();
    case ProgrammeRole: {
        // The title is tested after its white space is collapsed, so a title of blanks also falls
        // back to the channel's name.
        const QString title = tile.programme ? tile.programme->title().simplified() : QString();
        return title.isEmpty() ? tile.channel.displayName().simplified() : title;
    }
    case TimesRole:
        if (!tile.programme)
            return QString();
        return epgtimeline::clockText(tile.programme->start()) + QStringLiteral(" \u2013 ") +
               epgtimeline::clockText(tile.programme->stop());
    case ProgressRole:
        // This is the progress at the time of the last setChannels, not at the time of reading; it
        // moves on when setChannels is called with a new time.
        return tile.programme ? tile.programme->progressAtMs(m_nowMs) : 0.0;
    default:
        return {};
    }
}

QHash<int, QByteArray> LiveTilesModel::roleNames() const {
    return {{IdRole, "id"},           {NameRole, "name"},         {LogoRole, "logo"},
            {SurfaceRole, "surface"}, {HasProgrammeRole, "hasProgramme"}, {ProgrammeRole, "programme"},
            {TimesRole, "times"},     {ProgressRole, "progress"}};
}

// --- new episodes ---------------------------------------------------------------

NewEpisodesModel::NewEpisodesModel(SeriesEpisodesCache &cache, std::function<QDateTime()> now, QObject *parent)
    : QAbstractListModel(parent), m_cache(cache), m_now(std::move(now)) {
    // With this as the context object the connections end with the model. The cache is held by
    // reference and has to outlive it. Lists arriving for series outside this row cause no
    // rebuild.
    connect(&m_cache, &SeriesEpisodesCache::arrived, this, [this](const QString &seriesId) {
        if (std::any_of(m_series.begin(), m_series.end(), [&](const MediaItem &s) { return s.id() == seriesId; }))
            rebuild();
    });
    // The present cards stay up while the lists are asked for again; the rebuild comes through
    // arrived.
    connect(&m_cache, &SeriesEpisodesCache::stale, this, [this] { m_cache.request(m_series); });
    // The badges are in the language's letters.
    connect(&localeProvider(), &ProviderBase::changed, this, [this] {
        // An empty list has no first and last index to span. No roles are named, so views read all
        // of them again, including a title that falls back to the badge.
        if (!m_cards.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_cards.size()) - 1));
    });
}

void NewEpisodesModel::setSeries(const MediaItemList &series) {
    // The cut comes before the comparison, so a change past the 30th series causes neither a
    // request nor a reset.
    const MediaItemList first = series.size() > 30 ? series.first(30) : series;
    if (sameItems(first, m_series))
        return;
    // Stored before the request, because the arrived handler looks the series up in m_series.
    m_series = first;
    m_cache.request(m_series);
    // Shows the cards of the series whose episodes the cache has already; the others join as their
    // lists arrive.
    rebuild();
}

QList<NewEpisodesModel::Card> NewEpisodesModel::cardsFor(const MediaItemList &series, const SeriesEpisodesCache &cache,
                                                         const QDateTime &now) {
    QList<Card> cards;
    for (const MediaItem &item : series) {
        // A null pointer means that the episodes are not known, and the series is left out. A
        // known list can still give no card, when newestEpisode finds nothing recent.
        const QList<SeriesEpisode> *episodes = cache.episodesOf(item.id());
        if (!episodes)
            continue;
        if (std::optional<SeriesEpisode> chosen = home::newestEpisode(*episodes, now))
            cards.append(Card{item, *chosen});
    }
    std::stable_sort(cards.begin(), cards.end(),
                     [](const Card &a, const Card &b) { return a.episode.addedAt > b.episode.addedAt; });
    // Cut after the sort, so a series at the end of the list still gets a card when its episode is
    // among the newest.
    if (cards.size() > home::kRowLimit)
        cards.resize(home::kRowLimit);
    return cards;
}

void NewEpisodesModel::rebuild() {
    // Worked out before the reset begins, so the model is between two states just for the swap.
    QList<Card> cards = cardsFor(m_series, m_cache, m_now());
    beginResetModel();
    m_cards = std::move(cards);
    endResetModel();
    Q_EMIT countChanged();
}

void NewEpisodesModel::open(int row) {
    if (row < 0 || row >= m_cards.size())
        return;
    // m_router turns null by itself when its router is destroyed; the application's router then
    // takes over, as it does when none was set.
    Router &router = m_router ? *m_router : appRouter();
    router.pushLocationOnce(detailLocation(m_cards.at(row).series));
}

int NewEpisodesModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_cards.size()); }

QVariant NewEpisodesModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_cards.size())
        return {};
    const Card &card = m_cards.at(index.row());
    switch (role) {
    case SeriesNameRole:
        return card.series.displayName().simplified();
    case TitleRole: {
        // The tile shows the series and the badge already: a panel's title
        // "<series> - S01E10 - <title>" gives only its own part.
        const QString title = episodeOwnTitle(card.series.name(), card.episode).simplified();
        return title.isEmpty() ? episodeBadge(card.episode) : title;
    }
    case BadgeRole:
        return episodeBadge(card.episode);
    case ImageRole:
        // The episode's own picture comes first, then the series' backdrop, then its logo.
        if (!card.episode.imageUrl.trimmed().isEmpty())
            return card.episode.imageUrl.trimmed();
        return card.series.backdropUrl().isNull() ? card.series.logoUrl() : card.series.backdropUrl();
    default:
        return {};
    }
}

QHash<int, QByteArray> NewEpisodesModel::roleNames() const {
    return {{SeriesNameRole, "seriesName"}, {TitleRole, "title"}, {BadgeRole, "badge"}, {ImageRole, "image"}};
}

// --- rows -----------------------------------------------------------------------

struct HomeRowsModel::Entry {
    // The row as last taken over. A new entry has its identifier, view, title key and margin here,
    // but no items until its turn in fillNext.
    home::Row row;
    // One of these three is set, chosen by makeModels from row.view, and the other two stay null.
    // The models get no QObject parent: the entry owns them.
    std::unique_ptr<HomeItemsModel> items;
    std::unique_ptr<LiveTilesModel> live;
    std::unique_ptr<NewEpisodesModel> episodes;
};

HomeRowsModel::HomeRowsModel(SeriesEpisodesCache &cache, std::function<QDateTime()> now, QObject *parent)
    : QAbstractListModel(parent), m_cache(cache), m_now(std::move(now)) {}

HomeRowsModel::~HomeRowsModel() = default;

// Needs entry.row.view to be set. The choice holds for the entry's life, since setRows treats a
// row with another view as another row.
void HomeRowsModel::makeModels(Entry &entry) {
    switch (entry.row.view) {
    case home::RowView::Poster:
    case home::RowView::Backdrop:
        entry.items = std::make_unique<HomeItemsModel>();
        break;
    case home::RowView::Live:
        entry.live = std::make_unique<LiveTilesModel>();
        break;
    case home::RowView::NewEpisodes:
        entry.episodes = std::make_unique<NewEpisodesModel>(m_cache, m_now);
        entry.episodes->setRouter(m_router);
        break;
    }
}

bool HomeRowsModel::fill(Entry &entry, const home::Row &row, const EpgSnapshot *guide, qint64 nowMs) {
    // Compared before the assignment below overwrites the old row.
    const bool itemsChanged = !sameItems(entry.row.items, row.items);
    const bool marginMoved = entry.row.topMargin != row.topMargin;
    entry.row = row;
    switch (row.view) {
    case home::RowView::Poster:
    case home::RowView::Backdrop:
        // The count is tested as well, so a model that holds another number of items than the row
        // is filled even when the old and new rows are equal.
        if (itemsChanged || entry.items->count() != row.items.size())
            entry.items->replaceItems(row.items);
        break;
    case home::RowView::Live:
        // Called for unchanged channels too, as the guide or the time may have moved; setChannels
        // finds out what to announce.
        entry.live->setChannels(row.items, guide, nowMs);
        break;
    case home::RowView::NewEpisodes:
        entry.episodes->setSeries(row.items);
        break;
    }
    if (marginMoved) {
        const int at = indexOf(row.id);
        Q_EMIT dataChanged(index(at), index(at), {TopMarginRole});
    }
    return itemsChanged;
}

void HomeRowsModel::setRows(const QList<home::Row> &rows, const EpgSnapshot *guide, qint64 nowMs) {
    // Rows and guide are copied, because the later turns run after this call has returned and the
    // caller's pointer may no longer be valid. Replacing m_fill drops what an earlier, unfinished
    // fill had left.
    m_fill = Fill{rows, guide ? std::optional<EpgSnapshot>(*guide) : std::nullopt, nowMs, 0};
    // Without this the timer of the earlier fill would still fire and run fillNext on the new one.
    m_fillTimer.cancel();
    // Rows that stay keep their entry, their model and their delegate: the
    // list changes by removals, moves and insertions, never a reset, so a
    // rebuild that shows or hides one row makes the views build that row
    // alone. Their items follow row by row (fillNext).
    const auto sameRow = [](const Entry &entry, const home::Row &row) {
        // The view is part of the identity because the kind of model depends on it: a row that
        // goes from backdrop to live is removed and inserted anew.
        return entry.row.id == row.id && entry.row.view == row.view;
    };
    const int before = rowCount();
    std::vector<std::unique_ptr<Entry>> gone;
    // Walks from the end, so that erasing an entry does not shift the ones still to be looked at.
    for (int i = int(m_entries.size()) - 1; i >= 0; --i) {
        const Entry &entry = *m_entries[size_t(i)];
        if (std::any_of(rows.cbegin(), rows.cend(), [&](const home::Row &row) { return sameRow(entry, row); }))
            continue;
        beginRemoveRows({}, i, i);
        // Kept alive past endRemoveRows, as views may still use the model while they take the row
        // down.
        gone.push_back(std::move(m_entries[size_t(i)]));
        m_entries.erase(m_entries.begin() + i);
        endRemoveRows();
    }
    // Before each step the entries in front of i already match the new rows. From A B C to C A B,
    // step 0 moves C from 2 to 0, after which A and B are in place.
    for (int i = 0; i < int(rows.size()); ++i) {
        const home::Row &row = rows.at(i);
        if (size_t(i) < m_entries.size() && sameRow(*m_entries[size_t(i)], row))
            continue;
        const auto found = std::find_if(m_entries.begin() + i, m_entries.end(),
                                        [&](const std::unique_ptr<Entry> &entry) { return sameRow(*entry, row); });
        if (found != m_entries.end()) {
            const int from = int(found - m_entries.begin());
            // The entry at i did not match, so from is greater than i: the move goes towards the
            // front, and i is both the destination Qt expects and the place to insert at.
            beginMoveRows({}, from, from, {}, i);
            // Taken out first, as the erase makes the iterator invalid.
            std::unique_ptr<Entry> moved = std::move(*found);
            m_entries.erase(found);
            m_entries.insert(m_entries.begin() + i, std::move(moved));
            endMoveRows();
            continue;
        }
        auto entry = std::make_unique<Entry>();
        entry->row.id = row.id;
        entry->row.view = row.view;
        entry->row.titleKey = row.titleKey;
        entry->row.topMargin = row.topMargin;
        // The model exists before the insertion is announced, so a delegate made by that signal
        // finds it, still empty.
        makeModels(*entry);
        beginInsertRows({}, i, i);
        m_entries.insert(m_entries.begin() + i, std::move(entry));
        endInsertRows();
    }
    // Titles and margins do not wait for the row's turn to be filled. Rows inserted above match
    // already and send nothing here.
    for (int i = 0; i < int(rows.size()); ++i) {
        Entry &entry = *m_entries[size_t(i)];
        const home::Row &row = rows.at(i);
        QList<int> roles;
        if (entry.row.topMargin != row.topMargin)
            roles.append(TopMarginRole);
        if (entry.row.titleKey != row.titleKey)
            roles.append(TitleKeyRole);
        entry.row.topMargin = row.topMargin;
        entry.row.titleKey = row.titleKey;
        if (!roles.isEmpty())
            Q_EMIT dataChanged(index(i), index(i), roles);
    }
    if (rowCount() != before)
        Q_EMIT countChanged();
    // The models of rows that left go once the views have let go of them.
    for (auto &old : gone) {
        // release() comes first, since the entry would otherwise delete the model at once when
        // gone goes out of scope; deleteLater waits for the event loop.
        if (old->items)
            old->items.release()->deleteLater();
        if (old->live)
            old->live.release()->deleteLater();
        if (old->episodes)
            old->episodes.release()->deleteLater();
    }
    fillNext();
}

void HomeRowsModel::fillNext() {
    // Needs m_fill to be set: setRows sets it before its call, and a timer is started just while
    // rows are left.
    Fill &pending = *m_fill;
    const EpgSnapshot *guide = pending.guide ? &*pending.guide : nullptr;
    // Rows whose items stay cost nothing: go on until one got new items.
    while (pending.next < pending.rows.size()) {
        // Moves on before the fill, so the next turn starts with the following row. With rows 0
        // and 2 changed out of four, the first turn fills 0, the second passes 1 and fills 2, and
        // the third passes 3 and finishes.
        const qsizetype at = pending.next++;
        if (fill(*m_entries[size_t(at)], pending.rows.at(at), guide, pending.nowMs))
            break;
    }
    if (pending.next < pending.rows.size()) {
        // A timer, not a posted call: the turn lets the page draw a frame
        // (and the other timers run) before the next row.
        m_fillTimer = appScheduler().singleShot(0, [this] { fillNext(); });
        return;
    }
    // Cleared before the signal, so that filling() is false for those who listen and a new setRows
    // from there is not wiped out afterwards.
    m_fill.reset();
    Q_EMIT filled();
}

void HomeRowsModel::setRouter(Router *router) {
    // Remembered for the episode models made later, and passed on to those that exist.
    m_router = router;
    for (auto &entry : m_entries) {
        if (entry->episodes)
            entry->episodes->setRouter(router);
    }
}

int HomeRowsModel::indexOf(const QString &rowId) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->row.id == rowId)
            return int(i);
    }
    return -1;
}

// Throws std::out_of_range for a row outside the list, so a -1 from indexOf must be caught before
// the call.
const home::Row &HomeRowsModel::rowAt(int row) const { return m_entries.at(size_t(row))->row; }

QStringList HomeRowsModel::rowIds() const {
    QStringList ids;
    for (const auto &entry : m_entries)
        ids.append(entry->row.id);
    return ids;
}

// Null both for a row outside the list and for a row shown by another kind of model.
HomeItemsModel *HomeRowsModel::itemsOf(int row) const {
    return row >= 0 && size_t(row) < m_entries.size() ? m_entries[size_t(row)]->items.get() : nullptr;
}

LiveTilesModel *HomeRowsModel::liveTilesOf(int row) const {
    return row >= 0 && size_t(row) < m_entries.size() ? m_entries[size_t(row)]->live.get() : nullptr;
}

NewEpisodesModel *HomeRowsModel::episodesOf(int row) const {
    return row >= 0 && size_t(row) < m_entries.size() ? m_entries[size_t(row)]->episodes.get() : nullptr;
}

int HomeRowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_entries.size()); }

QVariant HomeRowsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || size_t(index.row()) >= m_entries.size())
        return {};
    const Entry &entry = *m_entries[size_t(index.row())];
    switch (role) {
    case RowIdRole:
        return entry.row.id;
    case TitleKeyRole:
        return entry.row.titleKey;
    case ViewRole:
        switch (entry.row.view) {
        case home::RowView::Poster:
            return QStringLiteral("poster");
        case home::RowView::Backdrop:
            return QStringLiteral("backdrop");
        case home::RowView::Live:
            return QStringLiteral("live");
        case home::RowView::NewEpisodes:
            return QStringLiteral("newEpisodes");
        }
        return {};
    case TopMarginRole:
        return entry.row.topMargin;
    case ItemsRole:
        // For a row of another kind this is a variant holding a null pointer of the model's type,
        // not an invalid variant.
        return QVariant::fromValue(entry.items.get());
    case LiveTilesRole:
        return QVariant::fromValue(entry.live.get());
    case EpisodesRole:
        return QVariant::fromValue(entry.episodes.get());
    default:
        return {};
    }
}

QHash<int, QByteArray> HomeRowsModel::roleNames() const {
    return {{RowIdRole, "rowId"}, {TitleKeyRole, "titleKey"}, {ViewRole, "view"},       {TopMarginRole, "topMargin"},
            {ItemsRole, "items"}, {LiveTilesRole, "liveTiles"}, {EpisodesRole, "episodes"}};
}

// --- hero carousel -----------------------------------------------------------

QVariant HomeItemsModel::data(const QModelIndex &index, int role) const {
    if (role == ItemRole)
        return index.isValid() ? QVariant::fromValue(itemAt(index.row())) : QVariant();
    return MediaListModel::data(index, role);
}

QHash<int, QByteArray> HomeItemsModel::roleNames() const {
    QHash<int, QByteArray> names = MediaListModel::roleNames();
    names.insert(ItemRole, "item");
    return names;
}

// --- hero pager --------------------------------------------------------------

int heroPagerHeight(double windowWidth) {
    if (windowWidth >= 1200)
        return 460;
    if (windowWidth >= 768)
        return 420;
    return 380;
}

int heroShiftTarget(int index, int delta, int count) {
    if (count < 2)
        return -1;
    // The remainder keeps the sign of its left side in C++, hence the added count: from page 0 of
    // 5 by -1 it is -1, then 4. From page 4 by +1 it is 0, then 5, and the last remainder makes it
    // 0.
    return ((index + delta) % count + count) % count;
}

void HeroCarouselModel::setWindowWidth(qreal width) {
    // A change within rounding error is dropped. The width starts at 0, against which a width
    // other than 0 counts as a change.
    if (qFuzzyCompare(width, m_width))
        return;
    m_width = width;
    Q_EMIT changed();
}

} // namespace morvet
