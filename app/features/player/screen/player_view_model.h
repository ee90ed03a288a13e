#pragma once

#include "core/router/router.h"
#include "core/shutdown/shutdown_coordinator.h"
#include "core/state/scheduler.h"
#include "features/player/capture/player_captures.h"
#include "features/player/capture/player_downloads.h"
#include "features/player/engine/quality_cap.h"
#include "features/player/engine/stream_check.h"
#include "features/player/engine/video_controller.h"
#include "features/player/panels/episode_picker_model.h"
#include "features/player/panels/info_panel_model.h"
#include "features/player/panels/player_settings_model.h"
#include "features/player/panels/up_next_model.h"
#include "features/player/player_args.h"
#include "features/player/screen/live_programme_line.h"
#include "features/player/screen/player_error_notice.h"
#include "features/player/screen/player_keys.h"
#include "features/player/screen/player_status.h"
#include "features/player/screen/seek_bar_model.h"
#include "features/player/screen/watch_accounting.h"

#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <QVariant>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace morvet {

class BlackBarDetection;
class Clock;
class HistoryNotifier;
class IPlayer;
class PlayerSession;
class ScreenSaverInhibitor;
class TrackPrefsApplier;
class WindowControl;
struct HistorySaveArgs;

// The player screen (PlayerPage.qml) without pixels. It makes the screen's
// PlayerSession, opens the route's PlayerArgs at their start position and
// drives it: the opening watchdog of movies and episodes (retries at 15, 30
// and 45 s, failed at 60 s), the reconnect of live channels (two attempts of
// 5 s, 1.5 s of play confirms), completion, episode changes, full screen,
// the keyboard map, the visibility of the controls and the centred notice,
// downloads and screenshots (PlayerDownloads, PlayerCaptures), and the watch
// history (every 10 s, on an episode change, on completion, on
// leaving, when the screen goes and, awaited, when the application exits).
//
// The page creates it, sets args (the route's extra), router and window and
// calls start(); destroying it closes the screen. Time comes from the
// AppScope's Clock, timers from its Scheduler, the player and the platform
// parts from playerScreenEnvironment().
class PlayerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // What the page hands over.
    Q_PROPERTY(QVariant args READ argsValue WRITE setArgsValue NOTIFY screenChanged)
    Q_PROPERTY(morvet::Router *router READ router WRITE setRouter NOTIFY screenChanged)
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY screenChanged)
    Q_PROPERTY(QSizeF viewSize READ viewSize WRITE setViewSize NOTIFY zoomChanged)
    // Whether the page draws the up-next overlay; while it does not, the
    // overlay's state hides nothing and swallows no click.
    Q_PROPERTY(bool upNextOverlay READ upNextOverlay WRITE setUpNextOverlay NOTIFY screenChanged)

    Q_PROPERTY(bool started READ started NOTIFY screenChanged)
    Q_PROPERTY(QString title READ title NOTIFY screenChanged)
    Q_PROPERTY(bool isLive READ isLive NOTIFY screenChanged)
    Q_PROPERTY(morvet::VideoController *videoController READ videoController NOTIFY screenChanged)
    Q_PROPERTY(bool hasQueue READ hasQueue NOTIFY screenChanged)
    Q_PROPERTY(bool hasPreviousEpisode READ hasPreviousEpisode NOTIFY screenChanged)
    Q_PROPERTY(bool hasNextEpisode READ hasNextEpisode NOTIFY screenChanged)
    Q_PROPERTY(bool controlsShown READ controlsShown NOTIFY screenChanged)
    Q_PROPERTY(bool cursorShown READ cursorShown NOTIFY screenChanged)
    Q_PROPERTY(bool settingsOpen READ settingsOpen NOTIFY screenChanged)
    Q_PROPERTY(bool infoOpen READ infoOpen NOTIFY screenChanged)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY screenChanged)

    Q_PROPERTY(bool playing READ playing NOTIFY playbackChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY playbackChanged)
    Q_PROPERTY(double volume READ volume NOTIFY playbackChanged)
    Q_PROPERTY(bool isFavourite READ isFavourite NOTIFY favouriteChanged)

    Q_PROPERTY(QString hudText READ hudText NOTIFY hudChanged)
    Q_PROPERTY(QString noticeKey READ noticeKey NOTIFY noticeChanged)
    Q_PROPERTY(QStringList subtitleLines READ subtitleLines NOTIFY subtitleChanged)
    Q_PROPERTY(double zoomScale READ zoomScale NOTIFY zoomChanged)

    // The status layer: 0 nothing, 1 the light veil, 2 a card.
    Q_PROPERTY(int statusLayer READ statusLayer NOTIFY statusChanged)
    Q_PROPERTY(bool statusSpinner READ statusSpinner NOTIFY statusChanged)
    // 0 none, 1 no signal, 2 error
    Q_PROPERTY(int statusIcon READ statusIcon NOTIFY statusChanged)
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY statusChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusChanged)
    // The translation key of what went wrong last, empty when nothing did:
    // what the stream's server answered when it was asked, else what libmpv
    // reported.
    Q_PROPERTY(QString statusDetailKey READ statusDetailKey NOTIFY statusChanged)
    Q_PROPERTY(QString statusBackText READ statusBackText NOTIFY statusChanged)
    Q_PROPERTY(QString statusRetryText READ statusRetryText NOTIFY statusChanged)

    Q_PROPERTY(morvet::SeekBarModel *seekBar READ seekBar CONSTANT)
    Q_PROPERTY(morvet::PlayerSettingsModel *settings READ settings NOTIFY screenChanged)
    Q_PROPERTY(morvet::LiveProgrammeLine *programme READ programme NOTIFY screenChanged)
    Q_PROPERTY(morvet::InfoPanelModel *infoPanel READ infoPanel CONSTANT)
    Q_PROPERTY(morvet::UpNextModel *upNext READ upNext CONSTANT)
    Q_PROPERTY(morvet::EpisodePickerModel *episodePicker READ episodePicker CONSTANT)
    Q_PROPERTY(morvet::PlayerCaptures *captures READ captures CONSTANT)
    Q_PROPERTY(morvet::PlayerDownloads *downloads READ downloads CONSTANT)
public:
    explicit PlayerViewModel(QObject *parent = nullptr);
    ~PlayerViewModel() override;

    QVariant argsValue() const { return m_argsValue; }
    void setArgsValue(const QVariant &value);
    Router *router() const { return m_router; }
    void setRouter(Router *router);
    QWindow *window() const { return m_window; }
    void setWindow(QWindow *window);
    QSizeF viewSize() const { return m_viewSize; }
    void setViewSize(QSizeF size);
    bool upNextOverlay() const { return m_upNextOverlay; }
    void setUpNextOverlay(bool drawn);

    bool started() const { return m_started; }
    QString title() const;
    bool isLive() const { return m_args && m_args->isLive; }
    VideoController *videoController() const;
    bool hasQueue() const { return m_args && m_args->queue.has_value(); }
    bool hasPreviousEpisode() const { return hasQueue() && m_args->queue->hasPrevious(); }
    bool hasNextEpisode() const { return hasQueue() && m_args->queue->hasNext(); }
    bool controlsShown() const;
    bool cursorShown() const;
    bool settingsOpen() const { return m_settingsOpen; }
    bool infoOpen() const { return m_infoOpen; }
    bool fullscreen() const { return m_fullscreen; }
    bool playing() const;
    bool buffering() const;
    double volume() const;
    bool isFavourite() const;
    QString hudText() const { return m_hudText; }
    QString noticeKey() const { return m_notice ? m_notice->key : QString(); }
    QStringList subtitleLines() const { return m_subtitleLines; }
    double zoomScale() const;

    int statusLayer() const { return static_cast<int>(status().layer); }
    bool statusSpinner() const { return status().spinner; }
    int statusIcon() const { return static_cast<int>(status().icon); }
    QString statusTitle() const { return status().title; }
    QString statusMessage() const { return status().message; }
    QString statusDetailKey() const;
    QString statusBackText() const { return status().backText; }
    QString statusRetryText() const { return status().retryText; }
    StatusView status() const;

    SeekBarModel *seekBar() const { return m_seekBar; }
    PlayerSettingsModel *settings() const { return m_settings; }
    LiveProgrammeLine *programme() const { return m_programme; }
    InfoPanelModel *infoPanel() const { return m_infoPanel; }
    UpNextModel *upNext() const { return m_upNext; }
    EpisodePickerModel *episodePicker() const { return m_picker; }
    PlayerCaptures *captures() const { return m_captures; }
    PlayerDownloads *downloads() const { return m_downloads; }

    // Makes the session and opens the item; nothing without PlayerArgs.
    Q_INVOKABLE void start();

    // A key press or repeat; false when the screen does not handle it.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool autoRepeat);
    // The pointer is at this point of the screen; only a point that differs
    // from the last one is a movement (the scene reports the same point again
    // whenever the picture changes under a pointer at rest). A click and a
    // double click on the picture (the area not taken by a control): a click
    // acts once the double-click time has passed without a second one.
    Q_INVOKABLE void pointerAt(QPointF point);
    Q_INVOKABLE void clickPicture();
    Q_INVOKABLE void doubleClickPicture();

    // The controls' actions.
    Q_INVOKABLE void back();
    Q_INVOKABLE void toggleFullscreen();
    Q_INVOKABLE void toggleSettings();
    Q_INVOKABLE void toggleInfo();
    // The episodes button: the controls come back and the episode picker
    // opens over the queue that plays.
    Q_INVOKABLE void showEpisodePicker();
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void seekBack10();
    Q_INVOKABLE void seekForward10();
    Q_INVOKABLE void seekTo(qint64 positionMs);
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void playNextEpisode();
    Q_INVOKABLE void playPreviousEpisode();
    Q_INVOKABLE void retryVod();
    Q_INVOKABLE void toggleFavourite();
    Q_INVOKABLE void dismissNotice();
    Q_INVOKABLE void closeUpNext();
    Q_INVOKABLE void replay();
    // A related title of the up-next overlay takes the screen's place: the
    // movie or series page, or a new player for a live channel.
    void navigateToItem(const MediaItem &item);

    // The screen's state, for tests.
    const std::optional<PlayerArgs> &args() const { return m_args; }
    PlayerSession *session() const { return m_session.get(); }
    LiveStatus liveStatus() const { return m_liveStatus; }
    VodStatus vodStatus() const { return m_vodStatus; }
    int vodAttempts() const { return m_vodAttempts; }
    int liveAttempts() const { return m_liveAttempts; }
    const std::optional<StreamCheck> &streamCheck() const { return m_check; }
    bool controlsVisible() const { return m_controlsVisible; }
    bool completed() const { return m_completed; }
    bool upNextShown() const { return m_upNextShown; }
    bool upNextTriggered() const { return m_upNextTriggered; }
    bool upNextAutoAdvance() const { return m_upNextAutoAdvance; }
    const WatchAccounting &watchAccounting() const { return m_watch; }
    const ShutdownTask &exitTask() const { return m_exitTask; }

    // Leaves the screen for good (also run by the destructor): the timers
    // and reports stop, the history is written, full screen is left and the
    // session is silenced and disposed.
    void close();

Q_SIGNALS:
    void screenChanged();
    void playbackChanged();
    void favouriteChanged();
    void hudChanged();
    void noticeChanged();
    void subtitleChanged();
    void zoomChanged();
    void statusChanged();
    // The page gives the key focus back to the screen.
    void focusRequested();

private:
    bool shown() const { return m_started && !m_closed; }
    IPlayer &player() const;
    QString streamUrl() const;
    qint64 nowMs() const;

    // Reports of the player.
    void onPosition(qint64 positionMs);
    void onDuration(qint64 durationMs);
    void onCompleted(bool completed);
    void onError(const QString &text);
    void onOpenFailed();
    void onPlaying(bool playing);
    void feedSeekBar();

    // Opening, reconnect, up-next.
    void startVodWatchdog();
    void checkVodOpen();
    void markVodOk();
    void tryLiveReconnect(const QString &reason);
    void startLiveAttempts(const QString &reason);
    void checkLiveReconnect();
    // Asks the stream's server once (the environment's checkStream) and
    // keeps its answer for the cards; a refusal ends the opening or the
    // reconnect at once. round: a newer item or run drops the answer.
    QCoro::Task<> askServer(int round, QString reconnectReason);
    void forgetServerAnswer();
    bool shouldAutoOpenUpNext(qint64 positionMs) const;
    bool upNextVisible() const { return m_upNextShown && m_upNextOverlay; }

    // Episodes.
    QCoro::Task<> playEpisode(SeriesQueue queue);

    // History.
    std::optional<HistorySaveArgs> takeHistoryArgs();
    void saveHistory();
    static QCoro::Task<> saveForExit(QPointer<PlayerViewModel> screen);
    // Writes one history point; the first failure of a run of failures shows
    // the window's notice (a write that works again ends the run).
    static QCoro::Task<> saveHistoryPoint(QPointer<PlayerViewModel> screen, QPointer<HistoryNotifier> history,
                                          HistorySaveArgs args);

    // Leaving and full screen.
    QCoro::Task<> leave();
    QCoro::Task<> switchFullscreen();
    void onWindowFullScreenChanged(bool fullScreen);

    // Controls, notices, zoom.
    void runClick();
    void showControls();
    void scheduleHide();
    void updateUpNext();
    void showHud(const QString &text, qint64 forMs = 1500);
    void showNotice(const PlayerErrorNotice &notice);
    void runKeyAction(const PlayerKeyOutcome &outcome);
    void cycleZoom();
    QCoro::Task<> detectBlackBarsDebug();
    void onZoomModeChanged();
    void onQualityChanged();
    void updateScreenSaver();
    void setVodStatus(VodStatus status);
    void setLiveStatus(LiveStatus status);
    void changed();

    QVariant m_argsValue;
    std::optional<PlayerArgs> m_args;
    QPointer<Router> m_router;
    QPointer<QWindow> m_window;
    QSizeF m_viewSize;
    std::optional<QPointF> m_pointer;
    bool m_upNextOverlay = false;

    Scheduler *m_scheduler = nullptr;
    const Clock *m_clock = nullptr;
    std::shared_ptr<PlayerSession> m_session;
    QPointer<HistoryNotifier> m_history;
    std::unique_ptr<WindowControl> m_windowControl;
    std::unique_ptr<ScreenSaverInhibitor> m_screenSaver;
    std::unique_ptr<TrackPrefsApplier> m_trackPrefs;
    std::unique_ptr<BlackBarDetection> m_bars;
    SeekBarModel *m_seekBar = nullptr;
    PlayerSettingsModel *m_settings = nullptr;
    LiveProgrammeLine *m_programme = nullptr;
    InfoPanelModel *m_infoPanel = nullptr;
    UpNextModel *m_upNext = nullptr;
    EpisodePickerModel *m_picker = nullptr;
    std::optional<SeriesQueue> m_pickerQueue; // the queue when the picker opened
    PlayerCaptures *m_captures = nullptr;
    PlayerDownloads *m_downloads = nullptr;
    ShutdownCoordinator *m_shutdown = nullptr;
    ShutdownTask m_exitTask;
    QList<QMetaObject::Connection> m_subscriptions;

    bool m_started = false;
    bool m_closed = false;
    bool m_savedForExit = false;
    bool m_historyFailing = false; // the last history write failed, and said so
    bool m_controlsVisible = true;
    bool m_fullscreen = false;
    bool m_upNextShown = false;
    bool m_upNextTriggered = false;
    bool m_upNextAutoAdvance = false;
    bool m_completed = false;
    bool m_infoOpen = false;
    bool m_settingsOpen = false;
    bool m_detectingBars = false;
    LiveStatus m_liveStatus = LiveStatus::Ok;
    int m_liveAttempts = 0;
    std::optional<qint64> m_lastReconnectAtMs;
    VodStatus m_vodStatus = VodStatus::Opening;
    int m_vodAttempts = 0;
    std::optional<StreamCheck> m_check; // the server's answer for this item or reconnect run
    bool m_vodChecked = false;           // the server was asked during this opening
    int m_checkRound = 0;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    std::optional<QualityCap> m_lastQuality;
    WatchAccounting m_watch;
    QString m_hudText;
    std::optional<PlayerErrorNotice> m_notice;
    std::optional<PlayerErrorNotice> m_lastError; // of the item playing
    QStringList m_subtitleLines;

    TimerHandle m_hideTimer;
    TimerHandle m_hudTimer;
    TimerHandle m_noticeTimer;
    TimerHandle m_historyTimer;
    TimerHandle m_vodWatchdog;
    TimerHandle m_liveCheckTimer;
    TimerHandle m_liveConfirmTimer;
    TimerHandle m_firstFrame;
    TimerHandle m_clickTimer;
};

} // namespace morvet
