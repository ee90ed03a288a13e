#pragma once

#include "core/router/router.h"
#include "core/state/provider.h"
#include "core/state/scheduler.h"
#include "features/epg/epg_program.h"
#include "features/epg/epg_snapshot.h"
#include "features/epg/epg_timeline.h"
#include "features/epg/epg_timeline_rows_model.h"
#include "features/sources/media_item.h"
#include "shared/media_list_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace morvet {


// The guide timeline: one row per channel with a guide over a 49-hour window
// of local time, the programme tiles, the current-minute line, the ruler, and
// the banner of the programme under the pointer. It follows the guide
// snapshot (epgProvider) and the channels it is given, ticks once a minute
// (EpgTimelineClock on the AppScope's Scheduler) and moves its window on
// when the current time comes within an hour of its end.
//
// Channels whose name or category matches the adult pattern are never shown,
// whatever the adult filter's setting, nor are channels without programmes
// in the snapshot under their own source and guide channel. Which channels
// show is worked out on a worker once per pair of snapshot and channel list.
//
// QML lays out: the channel column and the grid rows are lists over `rows`;
// each row makes its tiles with an EpgRowTilesModel over this view model,
// only for the stretch of the window in view (setViewport).
class EpgTimelineViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(morvet::MediaListModel *channels READ channelsModel WRITE setChannelsModel NOTIFY channelsModelChanged)
    Q_PROPERTY(morvet::Router *router READ router WRITE setRouter NOTIFY routerChanged)
    Q_PROPERTY(morvet::EpgTimelineRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool ready READ ready NOTIFY contentChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY contentChanged)
    Q_PROPERTY(QString emptyMessageKey READ emptyMessageKey NOTIFY contentChanged)
    Q_PROPERTY(double windowStartMs READ windowStartMs NOTIFY windowChanged)
    Q_PROPERTY(int nowLineX READ nowLineX NOTIFY nowChanged)
    Q_PROPERTY(bool nowLineShown READ nowLineShown NOTIFY nowChanged)
    Q_PROPERTY(bool jumpToNowDue READ jumpToNowDue NOTIFY jumpToNowDueChanged)
    Q_PROPERTY(bool hasHovered READ hasHovered NOTIFY hoveredChanged)
    Q_PROPERTY(QString hoveredKey READ hoveredKey NOTIFY hoveredChanged)
    Q_PROPERTY(QString hoveredChannel READ hoveredChannel NOTIFY hoveredChanged)
    Q_PROPERTY(QString hoveredTitle READ hoveredTitle NOTIFY hoveredChanged)
    Q_PROPERTY(QString hoveredTimes READ hoveredTimes NOTIFY hoveredChanged)
    Q_PROPERTY(QString hoveredDescription READ hoveredDescription NOTIFY hoveredChanged)
    Q_PROPERTY(bool hoveredLive READ hoveredLive NOTIFY hoveredLiveChanged)
    Q_PROPERTY(int gridWidth READ gridWidth CONSTANT)
    Q_PROPERTY(int rowHeight READ rowHeight CONSTANT)
    Q_PROPERTY(int channelColumnWidth READ channelColumnWidth CONSTANT)
    Q_PROPERTY(int headerHeight READ headerHeight CONSTANT)
    Q_PROPERTY(int tileInset READ tileInset CONSTANT)
    Q_PROPERTY(int rulerSegmentWidth READ rulerSegmentWidth CONSTANT)
    Q_PROPERTY(int rulerSegmentCount READ rulerSegmentCount CONSTANT)
public:
    static constexpr qint64 kHoverClearMs = 250;
    static constexpr int kRulerSegmentWidth = 1960; // the ruler is painted in six pieces

    // On epgProvider() and the AppScope's Scheduler.
    explicit EpgTimelineViewModel(QObject *parent = nullptr);
    EpgTimelineViewModel(AsyncProvider<EpgSnapshot> &guide, Scheduler &scheduler, QObject *parent = nullptr);
    ~EpgTimelineViewModel() override;

    MediaListModel *channelsModel() const { return m_channelsModel; }
    void setChannelsModel(MediaListModel *model);
    // The channels in the caller's order (instead of a list model).
    void setChannels(MediaItemList channels);

    // The router the player is opened on; appRouter() when none is set.
    Router *router() const { return m_router; }
    void setRouter(Router *router);

    EpgTimelineRowsModel *rows() { return &m_rows; }
    // Which channels show has been worked out for the current snapshot and
    // channel list.
    bool ready() const { return m_ready; }
    // Nothing to draw: the empty state shows instead.
    bool empty() const { return m_ready && m_rows.rowCount() == 0; }
    // "live.noEpgChannelsMsg" when the snapshot holds a guide for at least one
    // source, else "live.noEpgFetchingMsg".
    QString emptyMessageKey() const;

    double windowStartMs() const { return double(m_clock.windowStart().toMSecsSinceEpoch()); }
    QDateTime windowStart() const { return m_clock.windowStart(); }
    QDateTime now() const { return m_clock.now(); }
    int nowLineX() const;
    bool nowLineShown() const;

    // The jump to now is due: the view has not made it for this window.
    bool jumpToNowDue() const { return !m_clock.scrolledToNow(); }
    // The grid's horizontal position with now 30 minutes from its left edge.
    Q_INVOKABLE int scrollToNowX(int maxScroll) const;
    // The view has jumped to now.
    Q_INVOKABLE void markScrolledToNow();

    // The grid's visible stretch; the rows make tiles only around it.
    Q_INVOKABLE void setViewport(qreal x, qreal width);
    epgtimeline::PixelSpan span() const { return m_span; }

    // The snapshot the rows were worked out from, and a row's channel.
    const EpgSnapshot &snapshot() const { return m_shownSnapshot; }
    MediaItem channelAt(int row) const { return m_rows.itemAt(row); }

    // The programme under the pointer (a tile was entered). The same
    // programme of the same channel (by channel, start and title) changes
    // nothing; a pending clear is cancelled.
    void setHovered(const EpgProgram &program, const MediaItem &channel);
    // The pointer left the grid area (header, channel column and grid) or the
    // banner: the banner goes 250 ms later unless the pointer comes back onto
    // the banner or another tile.
    Q_INVOKABLE void leaveGrid();
    Q_INVOKABLE void enterBanner();
    Q_INVOKABLE void leaveBanner();

    // A programme is hovered. The banner's texts are those of the last one
    // hovered, so they stay while the banner fades out.
    bool hasHovered() const { return m_hovered.has_value(); }
    QString hoveredKey() const;
    QString hoveredChannel() const;
    QString hoveredTitle() const;
    QString hoveredTimes() const;
    QString hoveredDescription() const;
    bool hoveredLive() const;
    std::optional<EpgProgram> hoveredProgram() const;

    // Opens the channel live in the player ("/player"); a push that the
    // navigation throttle refuses does nothing.
    void openChannel(const MediaItem &channel);

    static int gridWidth() { return epgtimeline::kGridWidth; }
    static int rowHeight() { return epgtimeline::kRowHeight; }
    static int channelColumnWidth() { return epgtimeline::kChannelColumnWidth; }
    static int headerHeight() { return epgtimeline::kHeaderHeight; }
    static int tileInset() { return epgtimeline::kTileInset; }
    static int rulerSegmentWidth() { return kRulerSegmentWidth; }
    static int rulerSegmentCount() { return (epgtimeline::kGridWidth + kRulerSegmentWidth - 1) / kRulerSegmentWidth; }

Q_SIGNALS:
    void channelsModelChanged();
    void routerChanged();
    // New rows or a new snapshot: rows and tiles are made again.
    void contentChanged();
    void windowChanged();
    void nowChanged();
    void jumpToNowDueChanged();
    void spanChanged();
    void hoveredChanged();
    void hoveredLiveChanged();

private:
    struct Hovered {
        EpgProgram program;
        MediaItem channel;
        // By channel, start and title.
        bool sameAs(const EpgProgram &p, const MediaItem &c) const {
            return channel.id() == c.id() && program.startMs() == p.startMs() && program.title() == p.title();
        }
    };

    void followGuide();
    void followChannelsModel();
    void update();
    QCoro::Task<> work(quint64 run, EpgSnapshot snapshot, MediaItemList channels);
    void show(const EpgSnapshot &snapshot, const MediaItemList &channels, const QList<qsizetype> &shown);
    EpgSnapshot currentSnapshot() const;
    void clearHovered();

    AsyncProvider<EpgSnapshot> &m_guide;
    Scheduler &m_scheduler;
    EpgTimelineClock m_clock;
    EpgTimelineRowsModel m_rows;
    QPointer<MediaListModel> m_channelsModel;
    QPointer<Router> m_router;
    MediaItemList m_channels;
    epgtimeline::PixelSpan m_span;

    // The last pair worked out and its result (the visible-channel cache).
    EpgSnapshot m_shownSnapshot;
    MediaItemList m_shownChannels;
    bool m_haveShown = false;
    bool m_ready = false;
    bool m_guideSeen = false; // the snapshot's state had a value at the last look
    quint64 m_run = 0;

    std::optional<Hovered> m_hovered;
    std::optional<Hovered> m_shownHover; // what the banner shows: the last hovered programme
    bool m_hoveredLive = false;
    TimerHandle m_hoverClear;
};

} // namespace morvet
