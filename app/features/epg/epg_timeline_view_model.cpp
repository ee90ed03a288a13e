/*
 * Keeps the state behind a guide timeline: the visible rows, the time window and the hovered
 * programme. A change of guide or channels reaches update, which answers an empty input at once
 * and sends other input to a worker; show then stores the snapshot, list and rows together and
 * announces them. Runs are numbered so that an older worker's late result is dropped. Hover is
 * held twice, as the current programme and as the last one shown, because the banner outlives the
 * hover by its fade.
 */
#include "features/epg/epg_timeline_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/router/router.h"
#include "core/utils/detached.h"
#include "features/epg/epg_providers.h"
#include "shared/media_list_model.h"
#include "shared/player_location.h"

#include <QtConcurrent>

namespace morvet {

namespace tl = epgtimeline;

namespace {

// Compares the storage, not the items, so it costs the same for any length. Equal channels in
// separate storage count as a change, which leads to another working out but no wrong rows.
bool sameList(const MediaItemList &a, const MediaItemList &b) {
    return a.size() == b.size() && a.constData() == b.constData();
}

// The channels a list model shows, in its order.
MediaItemList shownItems(const MediaListModel &model) {
    if (!model.filtered())
        return model.items();
    MediaItemList items;
    items.reserve(model.rows().size());
    for (qint32 position : model.rows())
        items.append(model.items().at(position));
    return items;
}

} // namespace

EpgTimelineViewModel::EpgTimelineViewModel(QObject *parent)
    : EpgTimelineViewModel(epgProvider(), appScheduler(), parent) {}

EpgTimelineViewModel::EpgTimelineViewModel(AsyncProvider<EpgSnapshot> &guide, Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_guide(guide), m_scheduler(scheduler), m_clock(scheduler) {
    connect(&m_clock, &EpgTimelineClock::windowMoved, this, [this] {
        Q_EMIT windowChanged();
        Q_EMIT jumpToNowDueChanged();
    });
    connect(&m_clock, &EpgTimelineClock::ticked, this, [this] {
        Q_EMIT nowChanged();
        // Time alone can start or end the hovered programme, so each tick compares with the last
        // announced value and signals just the flips.
        const bool live = hoveredLive();
        if (live != m_hoveredLive) {
            m_hoveredLive = live;
            Q_EMIT hoveredLiveChanged();
        }
    });
    connect(&m_guide, &ProviderBase::changed, this, &EpgTimelineViewModel::update);
    m_clock.start();
    update();
}

EpgTimelineViewModel::~EpgTimelineViewModel() {
    m_clock.stop();
    // The timer's callback captures this, so it is cancelled before the members go.
    m_hoverClear.cancel();
}

void EpgTimelineViewModel::setChannelsModel(MediaListModel *model) {
    if (m_channelsModel == model)
        return;
    // The old model's destroyed handler would otherwise empty the list taken from the new model.
    if (m_channelsModel)
        disconnect(m_channelsModel, nullptr, this, nullptr);
    m_channelsModel = model;
    if (m_channelsModel) {
        connect(m_channelsModel, &QAbstractItemModel::modelReset, this, &EpgTimelineViewModel::followChannelsModel);
        connect(m_channelsModel, &QObject::destroyed, this, [this] { setChannels({}); });
    }
    Q_EMIT channelsModelChanged();
    followChannelsModel();
}

void EpgTimelineViewModel::followChannelsModel() { setChannels(m_channelsModel ? shownItems(*m_channelsModel) : MediaItemList()); }

void EpgTimelineViewModel::setChannels(MediaItemList channels) {
    if (sameList(channels, m_channels))
        return;
    m_channels = std::move(channels);
    update();
}

void EpgTimelineViewModel::setRouter(Router *router) {
    if (m_router == router)
        return;
    m_router = router;
    Q_EMIT routerChanged();
}

// A guide without a value yet reads as a default snapshot, so callers need no separate loading
// case.
EpgSnapshot EpgTimelineViewModel::currentSnapshot() const {
    const EpgSnapshot *snapshot = m_guide.state().valueOrNull();
    return snapshot ? *snapshot : EpgSnapshot();
}

void EpgTimelineViewModel::update() {
    const EpgSnapshot snapshot = currentSnapshot();
    if (m_haveShown && snapshot.isSameAs(m_shownSnapshot) && sameList(m_channels, m_shownChannels))
        return; // the pair worked out last time
    // Numbered before the empty case too, so that showing an empty result also retires a worker
    // still running.
    const quint64 run = ++m_run;
    if (snapshot.isEmpty() || m_channels.isEmpty()) {
        show(snapshot, m_channels, {});
        return;
    }
    runDetached(work(run, snapshot, m_channels));
}

// The parameters are taken by value because they must live across the co_await. The object may be
// deleted during it, so after it everything goes through self.
QCoro::Task<> EpgTimelineViewModel::work(quint64 run, EpgSnapshot snapshot, MediaItemList channels) {
    QPointer<EpgTimelineViewModel> self(this);
    QFuture<QList<qsizetype>> working = QtConcurrent::run(&tl::visibleChannels, snapshot, channels);
    const QList<qsizetype> shown = co_await working;
    // For example, if run 5 starts while run 4 is working, m_run is 5 when run 4 returns, and its
    // rows are dropped.
    if (!self || self->m_run != run)
        co_return; // gone, or a newer pair came meanwhile
    self->show(snapshot, channels, shown);
}

void EpgTimelineViewModel::show(const EpgSnapshot &snapshot, const MediaItemList &channels,
                                const QList<qsizetype> &shown) {
    // Stored before setRows, whose signals can make views read snapshot() at once; they must find
    // the snapshot that belongs to the new rows.
    m_shownSnapshot = snapshot;
    m_shownChannels = channels;
    m_haveShown = true;
    m_ready = true;
    m_rows.setRows(channels, shown);
    Q_EMIT contentChanged();
}

QString EpgTimelineViewModel::emptyMessageKey() const {
    return QString::fromLatin1(m_shownSnapshot.isEmpty() ? trKey("live.noEpgFetchingMsg")
                                                         : trKey("live.noEpgChannelsMsg"));
}

// Gives -1 when the current time has no line position in the window; nowLineShown tells the two
// cases apart.
int EpgTimelineViewModel::nowLineX() const { return tl::nowLineX(m_clock.windowStart(), m_clock.now()).value_or(-1); }

bool EpgTimelineViewModel::nowLineShown() const {
    return tl::nowLineX(m_clock.windowStart(), m_clock.now()).has_value();
}

int EpgTimelineViewModel::scrollToNowX(int maxScroll) const {
    return tl::scrollToNowX(m_clock.windowStart(), m_clock.now(), maxScroll);
}

void EpgTimelineViewModel::markScrolledToNow() {
    if (m_clock.scrolledToNow())
        return;
    m_clock.setScrolledToNow();
    Q_EMIT jumpToNowDueChanged();
}

void EpgTimelineViewModel::setViewport(qreal x, qreal width) {
    const tl::PixelSpan span = tl::spanFor(x, width);
    if (span == m_span)
        return;
    m_span = span;
    Q_EMIT spanChanged();
}

// --- hover ---------------------------------------------------------------------

void EpgTimelineViewModel::setHovered(const EpgProgram &program, const MediaItem &channel) {
    // Cancelled before the comparison: returning to the same tile within 250 ms must keep the
    // banner although nothing else changes.
    m_hoverClear.cancel();
    if (m_hovered && m_hovered->sameAs(program, channel))
        return;
    m_hovered = Hovered{program, channel};
    m_shownHover = m_hovered;
    m_hoveredLive = hoveredLive();
    Q_EMIT hoveredChanged();
    Q_EMIT hoveredLiveChanged();
}

void EpgTimelineViewModel::leaveGrid() {
    m_hoverClear = m_scheduler.singleShot(kHoverClearMs, [this] { clearHovered(); });
}

void EpgTimelineViewModel::enterBanner() { m_hoverClear.cancel(); }

void EpgTimelineViewModel::leaveBanner() { leaveGrid(); }

void EpgTimelineViewModel::clearHovered() {
    if (!m_hovered)
        return;
    m_hovered.reset(); // the banner's texts stay while it fades out
    Q_EMIT hoveredChanged();
}

QString EpgTimelineViewModel::hoveredKey() const {
    return m_shownHover ? m_shownHover->channel.id() + QLatin1Char('|') + QString::number(m_shownHover->program.startMs())
                     : QString();
}

QString EpgTimelineViewModel::hoveredChannel() const { return m_shownHover ? m_shownHover->channel.displayName() : QString(); }

QString EpgTimelineViewModel::hoveredTitle() const {
    return m_shownHover ? m_shownHover->program.title().simplified() : QString();
}

QString EpgTimelineViewModel::hoveredTimes() const {
    return m_shownHover ? tl::timeRangeText(m_shownHover->program.startMs(), m_shownHover->program.stopMs()) : QString();
}

QString EpgTimelineViewModel::hoveredDescription() const {
    return m_shownHover ? m_shownHover->program.description().simplified() : QString();
}

// Asks about the last shown programme, not the current hover, so the flag keeps following the
// clock while the banner fades.
bool EpgTimelineViewModel::hoveredLive() const {
    return m_shownHover && m_shownHover->program.isLiveAt(m_clock.now());
}

// Unlike the texts, this is empty as soon as the hover is cleared.
std::optional<EpgProgram> EpgTimelineViewModel::hoveredProgram() const {
    return m_hovered ? std::optional<EpgProgram>(m_hovered->program) : std::nullopt;
}

// --- opening -------------------------------------------------------------------

void EpgTimelineViewModel::openChannel(const MediaItem &channel) {
    if (channel.isNull())
        return;
    Router &router = m_router ? *m_router : appRouter();
    openPlayer(router, PlayerLocation::live(channel));
}

} // namespace morvet
