/*
 * Builds the rows and the spotlight of a live TV page from the channels, the guide, the favourites
 * and the history. Changed inputs force recompute(), while a minute tick runs it only if the data
 * is out of date. It copies the inputs, computes in place or on a worker thread, and hands the
 * result to apply(), which fills one persistent cards model per row and then signals. A run number
 * makes a worker's late result give way to newer inputs.
 */
#include "features/live_tv/discover_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/utils/detached.h"
#include "features/epg/epg_timeline_view_model.h"
#include "shared/player_location.h"

#include <QtConcurrent>

#include <QCoroFuture>

#include <utility>

namespace morvet {

namespace {

using Variant = LiveCardsModel::Variant;

// The rows in the order shown: title, variant, the list and which programme
// its cards take (the on-air map unless noted).
struct RowSpec {
    // Translated when the title is read, not when the row is built, so a language change needs no
    // new rows.
    const char *titleKey;
    Variant variant;
    // Pointers to members: apply() uses them to pick the list and the programme map out of
    // whichever result it is given.
    MediaItemList live::DiscoverData::*list;
    QHash<QString, EpgProgram> live::DiscoverData::*programs;
    int limit;
};

// The index is shared with m_cards: cards model i takes its variant, list and limit from entry i,
// so reordering here reorders the page. Eleven rows use the on-air map; the soon row uses next and
// the evening row eveningPrograms.
const std::array<RowSpec, 13> &rowSpecs() {
    using D = live::DiscoverData;
    static const std::array<RowSpec, 13> specs{{
        {trKey("live.discoverNow"), Variant::Now, &D::now, &D::onAir, live::kNowRow},
        {trKey("live.discoverSoon"), Variant::Soon, &D::soon, &D::next, live::kSoonRow},
        {trKey("live.discoverFavorites"), Variant::Favorite, &D::favourites, &D::onAir, live::kRow},
        {trKey("live.discoverRecent"), Variant::Now, &D::recent, &D::onAir, live::kRow},
        {trKey("live.discoverMostWatched"), Variant::Now, &D::mostWatched, &D::onAir, live::kRow},
        {trKey("live.discoverEvening"), Variant::Soon, &D::eveningRow, &D::eveningPrograms, live::kRow},
        {trKey("live.discoverForYou"), Variant::Now, &D::forYou, &D::onAir, live::kRow},
        {trKey("live.discoverSportNow"), Variant::Now, &D::sport, &D::onAir, live::kRow},
        {trKey("live.discoverNewsNow"), Variant::Now, &D::news, &D::onAir, live::kRow},
        {trKey("live.discoverDocsNow"), Variant::Now, &D::docs, &D::onAir, live::kRow},
        {trKey("live.discoverKidsNow"), Variant::Now, &D::kids, &D::onAir, live::kRow},
        {trKey("live.discoverMusicNow"), Variant::Now, &D::music, &D::onAir, live::kRow},
        {trKey("live.discoverNewlyAdded"), Variant::Now, &D::newlyAdded, &D::onAir, live::kRow},
    }};
    return specs;
}

// Without a filter the model's own list is returned, so the buffer stays shared and setChannels()
// can recognise it. With a filter a new list is built from the visible rows.
MediaItemList shownItems(const MediaListModel &model) {
    if (!model.filtered())
        return model.items();
    MediaItemList items;
    items.reserve(model.count());
    for (int row = 0; row < model.count(); ++row)
        items.append(model.itemAt(row));
    return items;
}

} // namespace

// --- rows ----------------------------------------------------------------------

void DiscoverRowsModel::setRows(QList<Row> rows) {
    bool same = rows.size() == m_rows.size();
    // Compares the cards models by pointer, not their contents. New cards reach the view through
    // each model itself, so a reset, which makes views rebuild their rows, happens only when a row
    // appears, goes or moves.
    for (qsizetype i = 0; same && i < rows.size(); ++i)
        same = rows.at(i).cards == m_rows.at(i).cards;
    if (same)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void DiscoverRowsModel::retitle() {
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), {TitleRole});
}

int DiscoverRowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant DiscoverRowsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case TitleRole:
        return morvet::tr(QString::fromLatin1(row.titleKey));
    case VariantRole:
        // Two looks only: the Favorite variant is reported as "now" too.
        return row.cards->variant() == Variant::Soon ? QStringLiteral("soon") : QStringLiteral("now");
    case CardsRole:
        return QVariant::fromValue(row.cards);
    default:
        return {};
    }
}

QHash<int, QByteArray> DiscoverRowsModel::roleNames() const {
    return {{TitleRole, "title"}, {VariantRole, "variant"}, {CardsRole, "cards"}};
}

// --- view model ----------------------------------------------------------------

DiscoverViewModel::DiscoverViewModel(QObject *parent) : DiscoverViewModel(LiveSources::app(), parent) {}

// The clock is built from m_sources, so m_sources must be declared before m_clock in the class,
// and the scheduler must not be null. The providers may be null and are then skipped.
DiscoverViewModel::DiscoverViewModel(LiveSources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources)), m_clock(*m_sources.scheduler) {
    for (size_t i = 0; i < m_cards.size(); ++i) {
        m_cards[i] = new LiveCardsModel(rowSpecs()[i].variant, this);
        // Every cards model reports to the same slot, so opening a card and watching the spotlight
        // go the same way.
        connect(m_cards[i], &LiveCardsModel::opened, this, &DiscoverViewModel::openChannel);
    }
    for (ProviderBase *provider : {static_cast<ProviderBase *>(m_sources.guide),
                                   static_cast<ProviderBase *>(m_sources.favourites),
                                   static_cast<ProviderBase *>(m_sources.history)})
        if (provider)
            connect(provider, &ProviderBase::changed, this, &DiscoverViewModel::inputsChanged);
    connect(&m_clock, &MinuteClock::ticked, this, [this] { recompute(false); });
    connect(&localeProvider(), &LocaleNotifier::changed, this, [this] {
        m_rows.retitle();
        Q_EMIT contentChanged();
    });
    recompute(true);
}

DiscoverViewModel::~DiscoverViewModel() = default;

void DiscoverViewModel::setChannelsModel(MediaListModel *model) {
    if (m_channelsModel == model)
        return;
    // Otherwise a reset of the former model would still run followChannelsModel().
    if (m_channelsModel)
        disconnect(m_channelsModel, nullptr, this, nullptr);
    m_channelsModel = model;
    if (m_channelsModel)
        connect(m_channelsModel, &QAbstractItemModel::modelReset, this, &DiscoverViewModel::followChannelsModel);
    Q_EMIT channelsModelChanged();
    // Reads the new model at once, as it may have been filled before it was connected; a null
    // model gives an empty list.
    followChannelsModel();
}

void DiscoverViewModel::followChannelsModel() {
    setChannels(m_channelsModel ? shownItems(*m_channelsModel) : MediaItemList());
}

void DiscoverViewModel::setChannels(MediaItemList channels) {
    // The first list must go through even when it is empty: it would compare equal to the empty
    // m_items, and no result would ever be marked complete for it.
    const bool first = !std::exchange(m_channelsGiven, true);
    // The same buffer and size mean the same list. m_items keeps its buffer alive, so a different
    // list can't turn up at that address.
    if (!first && channels.constData() == m_items.constData() && channels.size() == m_items.size())
        return;
    m_items = std::move(channels);
    inputsChanged();
}

bool DiscoverViewModel::inputsRead() const {
    const auto read = [](const auto *provider) {
        // A missing provider and one that failed both count as read; otherwise state() would wait
        // for them without end.
        return !provider || provider->peek().hasValue() || provider->peek().hasError();
    };
    return m_channelsGiven && read(m_sources.guide) && read(m_sources.favourites) && read(m_sources.history);
}

void DiscoverViewModel::setRouter(Router *router) {
    if (m_router == router)
        return;
    m_router = router;
    Q_EMIT routerChanged();
}

void DiscoverViewModel::inputsChanged() {
    m_dirty = true;
    recompute(true);
}

void DiscoverViewModel::recompute(bool force) {
    // A tick is ignored when nothing has changed and the data is from the current minute. While
    // the first result is still being computed m_data is null, so a tick then starts another run.
    if (!force && !m_dirty && m_data && m_dataMinute == m_clock.minute())
        return;
    // Copies everything the computation needs, so the worker never touches this object's members.
    Inputs inputs{m_items, m_sources.snapshot(), m_sources.favouriteSet(), m_sources.historyList(), m_clock.now()};
    inputs.complete = inputsRead();
    m_dirty = false;
    // Counted for runs done in place too, so that they also outdate a worker still going: if run 5
    // is on the worker and run 6 finishes here, the result of 5 is dropped.
    const quint64 run = ++m_run;
    // With no guide or few channels the result is ready before this call returns, without a trip
    // to another thread.
    if (inputs.snapshot.isEmpty() || inputs.items.size() < kWorkerFrom) {
        auto data = std::make_shared<const live::DiscoverData>(live::computeDiscover(
            inputs.items, inputs.snapshot, inputs.favourites, inputs.history, inputs.now));
        apply(inputs, std::move(data));
        return;
    }
    runDetached(work(run, std::move(inputs)));
}

QCoro::Task<> DiscoverViewModel::work(quint64 run, Inputs inputs) {
    QPointer<DiscoverViewModel> self(this);
    QFuture<std::shared_ptr<const live::DiscoverData>> working = QtConcurrent::run([inputs] {
        return std::make_shared<const live::DiscoverData>(
            live::computeDiscover(inputs.items, inputs.snapshot, inputs.favourites, inputs.history, inputs.now));
    });
    // QCoro resumes on the thread that awaited, so apply() changes the models there and not on the
    // worker.
    std::shared_ptr<const live::DiscoverData> data = co_await working;
    // self is tested first, because m_run can't be read once the object is gone.
    if (!self || self->m_run != run)
        co_return; // gone, or newer inputs came meanwhile
    self->apply(inputs, std::move(data));
}

void DiscoverViewModel::apply(const Inputs &inputs, std::shared_ptr<const live::DiscoverData> data) {
    m_data = std::move(data);
    // Once true it stays true, so a provider that starts reading again doesn't send state() back
    // to empty.
    m_complete = m_complete || inputs.complete;
    // Taken from the time of the inputs, not of arrival. A result computed for 12:00:59 and
    // applied at 12:01:01 belongs to minute 12:00, so it doesn't pass for data of 12:01.
    m_dataMinute = inputs.now.toMSecsSinceEpoch() / 60000;
    m_guideEmpty = inputs.snapshot.isEmpty();
    const qint64 nowMs = inputs.now.toMSecsSinceEpoch();
    // The former spotlight is passed in along with the new data; without a guide it is cleared.
    m_spotlight = m_guideEmpty ? live::Spotlight()
                               : live::ensureSpotlight(m_spotlight, *m_data, inputs.favourites, inputs.history, nowMs);

    QList<DiscoverRowsModel::Row> shown;
    for (size_t i = 0; i < m_cards.size(); ++i) {
        const RowSpec &spec = rowSpecs()[i];
        const MediaItemList &list = (*m_data).*spec.list;
        const QHash<QString, EpgProgram> &programs = (*m_data).*spec.programs;
        QList<LiveCardsModel::Card> cards;
        for (const MediaItem &item : list) {
            // The limit counts cards, not channels looked at. With a limit of 3 and four channels,
            // the second of them without a programme, the first, third and fourth are shown.
            if (cards.size() >= spec.limit)
                break;
            const auto program = programs.constFind(item.id());
            if (program != programs.cend())
                cards.append({item, *program});
        }
        // Called for an empty row as well, so old cards don't linger in a model that is hidden now
        // and may return later.
        m_cards[i]->setCards(std::move(cards), nowMs);
        if (m_cards[i]->count() > 0 && !m_guideEmpty)
            shown.append({spec.titleKey, m_cards[i]});
    }
    // The signals come last, when the data, spotlight and rows all belong to the same result.
    m_rows.setRows(std::move(shown));
    Q_EMIT contentChanged();
    Q_EMIT computed();
}

// An empty string means not known yet. A missing guide is tested before the lists, so it is
// reported as "noEpg" and not as "empty".
QString DiscoverViewModel::state() const {
    if (!m_data || !m_complete)
        return {};
    if (m_guideEmpty)
        return QStringLiteral("noEpg");
    if (m_data->now.isEmpty() && m_data->soon.isEmpty() && m_data->favourites.isEmpty() && m_data->forYou.isEmpty() &&
        !m_spotlight.valid)
        return QStringLiteral("empty");
    return QStringLiteral("rows");
}

QString DiscoverViewModel::spotlightChannel() const {
    return m_spotlight.valid ? live::collapsed(m_spotlight.item.displayName()).toUpper() : QString();
}
QString DiscoverViewModel::spotlightTitle() const {
    return m_spotlight.valid ? live::collapsed(m_spotlight.program.title()) : QString();
}
QString DiscoverViewModel::spotlightDescription() const {
    return m_spotlight.valid ? live::collapsed(m_spotlight.program.description()) : QString();
}
QString DiscoverViewModel::spotlightSpan() const {
    return m_spotlight.valid ? live::spanText(m_spotlight.program) : QString();
}
QString DiscoverViewModel::spotlightRemaining() const {
    // Uses the clock's present time rather than that of the computation, so reading it again gives
    // a current value; spotlightProgress() does the same.
    return m_spotlight.valid ? live::remainingText(m_spotlight.program.stopMs(), m_clock.nowMs()) : QString();
}
double DiscoverViewModel::spotlightProgress() const {
    return m_spotlight.valid ? m_spotlight.program.progressAtMs(m_clock.nowMs()) : 0.0;
}
QString DiscoverViewModel::spotlightLogo() const {
    return m_spotlight.valid ? m_spotlight.item.logoUrl().trimmed() : QString();
}
QColor DiscoverViewModel::spotlightTint() const {
    // Without a spotlight the palette is asked for an empty category, so the view still gets a
    // colour.
    return live::paletteForCategory(m_spotlight.valid ? m_spotlight.item.categoryName() : QString());
}

void DiscoverViewModel::watchSpotlight() {
    if (m_spotlight.valid)
        openChannel(m_spotlight.item);
}

void DiscoverViewModel::openChannel(const MediaItem &item) {
    if (item.isNull())
        return;
    // The router set on this object comes first; the application's own is used when there is none.
    Router &router = m_router ? *m_router : appRouter();
    openPlayer(router, PlayerLocation::live(item));
}

} // namespace morvet
