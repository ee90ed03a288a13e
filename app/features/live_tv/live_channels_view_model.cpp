/*
 * Joins the channel list, the guide, the favourites and the history into the tile browser and the
 * hero carousel. Channels arrive through setChannels(), which feeds both; changes of the other
 * inputs arrive as provider signals, and each refreshes just the parts that depend on it. The
 * minute clock drives the same refresh as time passes, and the revision counter tells tile
 * bindings to call nowPlaying() again. Taps from the browser and the carousel meet in
 * openChannel().
 */
#include "features/live_tv/live_channels_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "features/epg/epg_timeline_view_model.h"
#include "features/live_tv/live_rules.h"
#include "shared/player_location.h"

namespace morvet {

namespace {

// An unfiltered model hands over its own list, which lets setChannels() recognise it by its
// buffer. A filtered one has to be copied row by row, since items() would also bring the hidden
// channels.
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

LiveChannelsViewModel::LiveChannelsViewModel(QObject *parent) : LiveChannelsViewModel(LiveSources::app(), parent) {}

// The scheduler is dereferenced here and must be set, whereas the guide, the favourites and the
// history may each be null. The clock and the hero read m_sources while being built, so it has to
// stay declared before them.
LiveChannelsViewModel::LiveChannelsViewModel(LiveSources sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources)), m_clock(*m_sources.scheduler), m_hero(*m_sources.scheduler) {
    m_browse.setTitle(morvet::tr(QStringLiteral("nav.live")));
    m_browse.setMaxCrossAxisExtent(kTileExtent);
    m_browse.setChildAspectRatio(kTileAspect);
    connect(&m_browse, &CategoryBrowseModel::itemActivated, this, &LiveChannelsViewModel::openChannel);
    connect(&m_hero, &LiveHeroModel::opened, this, &LiveChannelsViewModel::openChannel);
    connect(&localeProvider(), &LocaleNotifier::changed, this, [this] {
        m_browse.setTitle(morvet::tr(QStringLiteral("nav.live")));
        updateCollections();
    });
    // The hero update is forced because a new guide can arrive within the minute already picked
    // for, which an unforced call would skip.
    if (m_sources.guide)
        connect(m_sources.guide, &ProviderBase::changed, this, [this] {
            updateHero(true);
            bump();
        });
    if (m_sources.favourites)
        connect(m_sources.favourites, &ProviderBase::changed, this, [this] {
            updateCollections();
            updateHero(true);
            bump();
        });
    if (m_sources.history)
        connect(m_sources.history, &ProviderBase::changed, this, [this] {
            updateCollections();
            m_hero.rebuilt(); // the history alone counts from the next minute
        });
    connect(&m_clock, &MinuteClock::ticked, this, [this] {
        updateHero(false);
        bump();
    });
    // The first fill: the connections above only report later changes, so values the providers
    // already hold are read here.
    updateCollections();
    updateHero(true);
}

LiveChannelsViewModel::~LiveChannelsViewModel() = default;

// The old model is disconnected first, or its resets would go on replacing the channels of the new
// one. Setting null empties the channel list.
void LiveChannelsViewModel::setChannelsModel(MediaListModel *model) {
    if (m_channelsModel == model)
        return;
    if (m_channelsModel)
        disconnect(m_channelsModel, nullptr, this, nullptr);
    m_channelsModel = model;
    if (m_channelsModel)
        connect(m_channelsModel, &QAbstractItemModel::modelReset, this, &LiveChannelsViewModel::followChannelsModel);
    Q_EMIT channelsModelChanged();
    followChannelsModel();
}

void LiveChannelsViewModel::followChannelsModel() {
    setChannels(m_channelsModel ? shownItems(*m_channelsModel) : MediaItemList());
}

// The same buffer and length mean the same list, so a reset that changed nothing costs no new
// browse or hero computation. Contents are not compared: an equal list in another buffer goes
// through in full.
void LiveChannelsViewModel::setChannels(MediaItemList channels) {
    if (channels.constData() == m_items.constData() && channels.size() == m_items.size())
        return;
    m_items = std::move(channels);
    m_browse.setItems(m_items);
    updateHero(true);
    bump();
}

void LiveChannelsViewModel::setRouter(Router *router) {
    if (m_router == router)
        return;
    m_router = router;
    Q_EMIT routerChanged();
}

// The filters below run later, whenever the browser asks, so they capture their own copies of the
// favourites and the history. They never see newer values, which is why each change of either has
// to come through here again.
void LiveChannelsViewModel::updateCollections() {
    const FavoriteSet favourites = m_sources.favouriteSet();
    const QList<HistoryEntry> history = m_sources.historyList();
    m_browse.shown()->setFavourites(favourites);
    m_browse.setSmartCategories({
        {QStringLiteral("favs"), morvet::tr(QStringLiteral("nav.favorites")), QStringLiteral("\ue87d"),
         [favourites](const MediaItemList &items) { return live::favouriteRows(items, favourites); }},
        {QStringLiteral("recent"), morvet::tr(QStringLiteral("live.lastWatched")), QStringLiteral("\ue889"),
         [history](const MediaItemList &items) { return live::recentRows(items, history); }},
    });
}

// Without force, candidates are picked at most once per minute value; a second call in the same
// minute only restarts the carousel's turning. Force is for inputs replaced in the middle of a
// minute.
void LiveChannelsViewModel::updateHero(bool force) {
    if (!force && m_heroMinute == m_clock.minute()) {
        m_hero.rebuilt();
        return;
    }
    m_heroMinute = m_clock.minute();
    const EpgSnapshot snapshot = m_sources.snapshot();
    QList<live::HeroCandidate> candidates;
    // With an empty guide the list stays empty and is still handed on, which clears cards left
    // from an earlier guide.
    if (!snapshot.isEmpty())
        candidates = live::selectHeroCandidates(m_items, snapshot, m_sources.favouriteSet(), m_sources.historyList(),
                                                m_clock.nowMs());
    m_hero.setCandidates(std::move(candidates), m_clock.nowMs());
}

void LiveChannelsViewModel::bump() {
    ++m_revision;
    Q_EMIT revisionChanged();
}

// The row counts within the list the browser shows now, not within m_items. Time comes from the
// minute clock, so all tiles and the carousel measure progress at the same instant.
QVariantMap LiveChannelsViewModel::nowPlaying(int row, int) const {
    const MediaItem item = m_browse.shown()->itemAt(row);
    if (item.isNull())
        return {{QStringLiteral("shown"), false}};
    const EpgSnapshot snapshot = m_sources.snapshot();
    const std::optional<EpgProgram> program = live::nowPlayingFor(snapshot, item, m_clock.nowMs());
    if (!program)
        return {{QStringLiteral("shown"), false}};
    return {{QStringLiteral("shown"), true},
            {QStringLiteral("title"), live::collapsed(program->title())},
            {QStringLiteral("stop"), live::clockTime(program->stopMs())},
            {QStringLiteral("progress"), program->progressAtMs(m_clock.nowMs())}};
}

// Nothing is changed locally: the star and the favourites collection follow once the provider
// reports its change.
void LiveChannelsViewModel::toggleFavourite(int row) {
    const MediaItem item = m_browse.shown()->itemAt(row);
    if (item.isNull() || !m_sources.toggleFavourite)
        return;
    m_sources.toggleFavourite(item.sourceId(), item.id());
}

void LiveChannelsViewModel::open(int row) { m_browse.activate(row); }

void LiveChannelsViewModel::openChannel(const MediaItem &item) {
    if (item.isNull())
        return;
    // The application's router steps in when none was set, and also when the one set has been
    // destroyed, since the guarded pointer is then null.
    Router &router = m_router ? *m_router : appRouter();
    openPlayer(router, PlayerLocation::live(item));
}

} // namespace morvet
