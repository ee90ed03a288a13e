/*
 * Runs one playback screen: it opens a movie, episode or live channel in a player session, turns
 * the player's reports into state a view can draw, and turns keys, clicks and panel choices into
 * session commands. The constructor builds the panels; start() then creates the session, opens the
 * stream and only afterwards subscribes to the player. Reports drive two recovery paths, a
 * watchdog for movies and a reconnect for live channels, both able to stop on the server's answer.
 * Coroutines hold the screen weakly and test it again after waiting. close() writes the last
 * history and hands the session over for disposal.
 */
#include "features/player/screen/player_view_model.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "core/router/router.h"
#include "core/state/app_scope.h"
#include "core/state/clock.h"
#include "core/utils/app_error.h"
#include "core/utils/detached.h"
#include "core/utils/log.h"
#include "features/library/favorites_notifier.h"
#include "features/library/history_notifier.h"
#include "features/player/engine/i_player.h"
#include "features/player/engine/player_session.h"
#include "features/player/panels/episode_picker_model.h"
#include "features/player/panels/info_panel_model.h"
#include "features/player/panels/player_settings_model.h"
#include "features/player/panels/up_next_model.h"
#include "features/player/picture/black_bar_detection.h"
#include "features/player/picture/video_zoom_mode.h"
#include "features/player/screen/live_guide.h"
#include "features/player/screen/live_programme_line.h"
#include "features/player/screen/player_screen_environment.h"
#include "features/player/screen/seek_bar_model.h"
#include "features/player/subtitles/subtitle_settings_providers.h"
#include "features/player/subtitles/track_prefs.h"
#include "features/player/subtitles/track_prefs_applier.h"
#include "features/tmdb/title_cleaning.h"
#include "shared/detail_format.h"
#include "shared/widgets/notices/save_notice.h"

#include <algorithm>

namespace morvet {

namespace {

constexpr qint64 kHideAfterMs = 3000;
constexpr qint64 kHistoryEveryMs = 10000;
// A movie gets this long to report a duration before checkVodOpen() opens it again, and the same
// time again after each retry.
constexpr qint64 kVodCheckMs = 15000;
constexpr qint64 kLiveCheckMs = 5000;
// Playback that starts during a reconnect must still be running after this time to count as
// restored. It is shorter than kLiveCheckMs, so a good stream is usually accepted before the next
// poll.
constexpr qint64 kLiveConfirmMs = 1500;
// A drop that comes sooner than this after the previous reconnect began ends the channel instead
// of starting another round.
constexpr qint64 kReconnectThrottleMs = 3000;
// With two attempts checked after 5000 ms each, a dead channel is marked ended about 10 seconds
// after the first attempt.
constexpr int kMaxLiveAttempts = 2;
constexpr qint64 kNoticeMs = 5000;
constexpr qint64 kDoubleClickMs = 300;

void logPlayer(const QString &text) { log::tagged(QStringLiteral("Player"), text); }

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The argument is in milliseconds; the chrono conversion scales it to the unit of the history
// entry.
HistoryEntry::Duration micros(qint64 ms) { return std::chrono::milliseconds(ms); }

// A command of the session or the player nobody waits for; its failure is
// the session's to ignore.
void detach(QCoro::Task<> task) { runDetached(std::move(task)); }

// Waits for the task and swallows whatever it throws, so that a detached command whose failure
// does not matter never reaches the error handling of detached tasks.
QCoro::Task<> ignoringFailure(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

// The four sides are fractions of the frame, so the picture inside the bars is what remains of
// each dimension. For 1920x1080 with top and bottom at 0.125 this gives 1920 by 810 and a ratio of
// 2.37. A height of zero yields 0.0 instead of a division by zero.
QString barsNotice(const BlackBarResult &r) {
    const double w = r.frameWidth * (1.0 - r.left - r.right);
    const double h = r.frameHeight * (1.0 - r.top - r.bottom);
    const double ratio = h > 0 ? w / h : 0.0;
    return barSidesText(r) + QLatin1Char('\n') +
           morvet::tr(QStringLiteral("player.bars.contentRatio"),
                      {{QStringLiteral("ratio"), LocaleFormat::current().decimal(ratio, 2)}});
}

// Takes the session by value: the coroutine's own reference keeps it alive until disposal has
// finished, even when the view model that started it is already destroyed.
QCoro::Task<> silenceAndDispose(std::shared_ptr<PlayerSession> session) {
    QCoro::Task<> silencing = session->silence();
    co_await silencing;
    const QFuture<void> disposing = session->disposeAsync();
    co_await disposing;
}

} // namespace

// Builds only what can exist without a player. Models that need the player, such as the settings
// and the bar detection, are made in start(), so their pointers stay null until then.
PlayerViewModel::PlayerViewModel(QObject *parent) : QObject(parent) {
    m_scheduler = &appScheduler();
    m_clock = &appClock();
    m_seekBar = new SeekBarModel(*m_clock, this);
    connect(m_seekBar, &SeekBarModel::seekRequested, this, &PlayerViewModel::seekTo);
    connect(m_seekBar, &SeekBarModel::goLiveRequested, this, [this] {
        if (shown())
            detach(m_session->goLive());
    });

    // The environment may bring its own guide; otherwise the shared provider serves. start() makes
    // the same choice for the programme line.
    PlayerScreenEnvironment &env = playerScreenEnvironment();
    m_infoPanel = new InfoPanelModel(env.guide ? env.guide() : liveGuideProvider(), *m_scheduler, this);
    connect(m_infoPanel, &InfoPanelModel::openRequested, this, [this](const QString &location) {
        // The page opens over the screen, which stays beneath it.
        if (shown() && m_router)
            m_router->pushLocationOnce(location);
    });
    m_upNext = new UpNextModel(*m_scheduler, this);
    connect(m_upNext, &UpNextModel::playNextRequested, this, &PlayerViewModel::playNextEpisode);
    connect(m_upNext, &UpNextModel::closeRequested, this, &PlayerViewModel::closeUpNext);
    connect(m_upNext, &UpNextModel::replayRequested, this, &PlayerViewModel::replay);
    connect(m_upNext, &UpNextModel::openItemRequested, this, &PlayerViewModel::navigateToItem);
    m_picker = new EpisodePickerModel(this);
    connect(m_picker, &EpisodePickerModel::openedChanged, this, &PlayerViewModel::changed);
    // The position refers to the queue stored by showEpisodePicker(), not to the current one.
    // Choosing the episode that is already selected in that queue does nothing.
    connect(m_picker, &EpisodePickerModel::episodeChosen, this, [this](int position) {
        if (!shown() || !m_pickerQueue || !m_pickerQueue->isValidIndex(position) ||
            position == m_pickerQueue->index)
            return;
        detach(playEpisode(m_pickerQueue->at(position)));
    });
    // The link hands out functions rather than values because it is built before start() creates
    // the session, and because the item changes with each episode. Captures and downloads thus
    // read the state of the moment they ask.
    PlayerScreenLink link;
    link.shown = [this] { return shown(); };
    link.session = [this] { return m_session; };
    link.item = [this] { return m_args ? std::optional<MediaItem>(m_args->item) : std::nullopt; };
    link.isLive = [this] { return isLive(); };
    m_captures = new PlayerCaptures(link, *m_scheduler, this);
    m_downloads = new PlayerDownloads(link, *m_scheduler, this);
    // The controls are hidden while a download runs.
    connect(m_downloads, &PlayerDownloads::downloadingChanged, this, &PlayerViewModel::changed);
}

PlayerViewModel::~PlayerViewModel() { close(); }

// --- inputs -------------------------------------------------------------

void PlayerViewModel::setArgsValue(const QVariant &value) {
    if (m_started)
        return; // the screen plays what it was opened with
    m_argsValue = value;
    // A value of another type leaves the arguments empty, and start() then does nothing.
    m_args.reset();
    if (value.metaType() == QMetaType::fromType<PlayerLocation>())
        m_args = PlayerArgs::from(value.value<PlayerLocation>());
    changed();
}

void PlayerViewModel::setRouter(Router *router) {
    if (router == m_router)
        return;
    m_router = router;
    changed();
}

// The window is passed to the window control once, in start(), so a later change would have no
// effect and is ignored.
void PlayerViewModel::setWindow(QWindow *window) {
    if (window == m_window || m_started)
        return;
    m_window = window;
    changed();
}

// The view size is an input of zoomScale(), so a new size calls for a new scale.
void PlayerViewModel::setViewSize(QSizeF size) {
    if (size == m_viewSize)
        return;
    m_viewSize = size;
    Q_EMIT zoomChanged();
}

void PlayerViewModel::setUpNextOverlay(bool drawn) {
    if (drawn == m_upNextOverlay)
        return;
    m_upNextOverlay = drawn;
    changed();
}

// The common end of a change to the screen's state. The seek bar and the up-next panel get their
// new inputs before the signal goes out, so a listener that reads them finds them in step with the
// screen.
void PlayerViewModel::changed() {
    // Hidden controls end a hover or drag on the seek bar without a seek.
    m_seekBar->setShown(controlsShown());
    updateUpNext();
    Q_EMIT screenChanged();
}

// Before start() there is nothing to show next, so the model gets no inputs. start() itself ends
// with changed(), which brings the first ones.
void PlayerViewModel::updateUpNext() {
    if (!m_args || !m_started)
        return;
    m_upNext->setInputs({m_args->queue, m_args->item, isLive(), upNextVisible(), m_upNextAutoAdvance});
}

// --- derived state ------------------------------------------------------

IPlayer &PlayerViewModel::player() const { return m_session->player(); }

QString PlayerViewModel::streamUrl() const { return m_args ? m_args->item.streamUrl() : QString(); }

qint64 PlayerViewModel::nowMs() const { return m_clock->nowMs(); }

QString PlayerViewModel::title() const { return m_args ? headingTitle(m_args->item.name()) : QString(); }

VideoController *PlayerViewModel::videoController() const {
    return m_session ? m_session->videoController() : nullptr;
}

// m_controlsVisible is only the wish set by pointer, keys and the hide timer. The up-next panel
// and a running download override it without changing it, so the controls can return when those
// end.
bool PlayerViewModel::controlsShown() const {
    return m_controlsVisible && !upNextVisible() && !m_downloads->downloading();
}

// The cursor has to stay wherever there is something to click, even after the controls themselves
// have gone.
bool PlayerViewModel::cursorShown() const {
    return controlsShown() || m_infoOpen || m_settingsOpen || upNextVisible() || m_picker->opened();
}

bool PlayerViewModel::playing() const { return m_session && player().state().playing; }

bool PlayerViewModel::buffering() const { return m_session && player().state().buffering; }

// Before the session exists the volume reads as full. Afterwards the player's value is held within
// 0 to 100, the same range setVolume() enforces.
double PlayerViewModel::volume() const {
    return m_session ? std::clamp(player().state().volume, 0.0, 100.0) : 100.0;
}

bool PlayerViewModel::isFavourite() const {
    if (!m_args || !m_started)
        return false;
    // The set is null while favourites have no loaded value; the item then counts as not a
    // favourite until the provider reports a change.
    const FavoriteSet *set = favoritesProvider().state().valueOrNull();
    return set && set->contains(m_args->item.id());
}

double PlayerViewModel::zoomScale() const {
    return zoomScaleFor(videoZoomProvider().value(), dynamicFillResultProvider().value(), m_viewSize);
}

// Builds the status layer from the live or the movie state, whichever applies. Before start() it
// is a default view, so no opening status appears for something that was never opened.
StatusView PlayerViewModel::status() const {
    if (!m_started)
        return {};
    StatusView view = statusViewFor(isLive(), m_liveStatus, m_vodStatus, m_vodAttempts);
    // Refused, or gone from the server: the card came without attempts, and
    // the server's answer (the detail) stands in place of its message.
    const bool over = isLive() ? m_liveStatus == LiveStatus::Ended : m_vodStatus == VodStatus::Failed;
    if (over && m_check && m_check->isFinal())
        view.message.clear();
    return view;
}

// Gives a translation key, and only for a card. The server's reason goes first because it was
// asked about this very stream; the last player error serves only when the server gave no reason.
QString PlayerViewModel::statusDetailKey() const {
    if (status().layer != StatusView::Layer::Card)
        return {};
    if (m_check && !m_check->reasonKey().isEmpty())
        return m_check->reasonKey();
    return m_lastError ? m_lastError->key : QString();
}

// --- set-up -------------------------------------------------------------

void PlayerViewModel::start() {
    // Runs once per screen, never after close(), and only with valid arguments. close() relies on
    // m_started to know whether there is anything to undo.
    if (m_started || m_closed || !m_args)
        return;
    m_started = true;
    PlayerScreenEnvironment &env = playerScreenEnvironment();
    m_shutdown = env.shutdown ? env.shutdown : &ShutdownCoordinator::instance();
    // The history may be missing; takeHistoryArgs() then returns nothing and no write is
    // attempted.
    m_history = env.history ? env.history() : nullptr;

    if (env.makeWindowControl) {
        m_windowControl = env.makeWindowControl(m_window);
        connect(m_windowControl.get(), &WindowControl::fullScreenChanged, this,
                &PlayerViewModel::onWindowFullScreenChanged);
    }
    if (env.makeScreenSaverInhibitor)
        m_screenSaver = env.makeScreenSaverInhibitor();

    // The screen's last history write comes before the session's own exit
    // task stops the player, so it is registered first.
    QPointer<PlayerViewModel> self(this);
    // The task holds the screen weakly, since it sits with the shutdown coordinator and may be run
    // when the screen is already gone.
    m_exitTask = makeShutdownTask([self] { return saveForExit(self); });
    m_shutdown->registerTask(m_exitTask);

    m_session = PlayerSession::create({env.makePlayer, m_shutdown});
    m_session->enableAutoResume();
    IPlayer &p = player();

    m_trackPrefs = std::make_unique<TrackPrefsApplier>(p, trackPrefsProvider());
    m_settings = new PlayerSettingsModel(p, qualityProvider(), videoZoomProvider(), subtitleSettingsProvider(),
                                         trackPrefsProvider(), this);
    if (isLive()) {
        m_programme = new LiveProgrammeLine(env.guide ? env.guide() : liveGuideProvider(), *m_scheduler, this);
        const MediaItem &item = m_args->item;
        // A channel without a guide id is looked up by its stream id instead.
        m_programme->setChannel(item.sourceId(),
                                item.epgChannelId().isEmpty() ? item.streamId() : item.epgChannelId());
    }
    m_seekBar->setLive(isLive());
    m_seekBar->setHasGoLive(isLive());
    m_infoPanel->setItem(m_args->item, m_args->queue);

    // The saved quality cap, auto while it loads; only stored before open.
    const QualityCap *cap = qualityProvider().state().valueOrNull();
    // Remembering the applied cap lets onQualityChanged() skip a report that brings the same
    // value. If the cap is still loading, Auto is applied now and the saved one follows through
    // that handler.
    m_lastQuality = cap ? *cap : QualityCap::Auto;
    detach(m_session->applyQualityCap(qualityCapMpvValue(*m_lastQuality)));
    // Connections to the shared providers and the player are collected so that close() can cut
    // them in one go.
    m_subscriptions << connect(&qualityProvider(), &ProviderBase::changed, this, &PlayerViewModel::onQualityChanged);

    // Not awaited: a failed open reaches the global error handler, and the
    // watchdog still retries a movie.
    detach(m_session->open(streamUrl(), m_args->startMs));

    // Detection gets the player only after the open has been issued, and its notices appear
    // through the same short text as the zoom labels.
    m_bars = std::make_unique<BlackBarDetection>(p, *m_scheduler, dynamicFillResultProvider());
    connect(m_bars.get(), &BlackBarDetection::noticeRequested, this, [this](const QString &text) { showHud(text); });
    m_bars->kickOff(streamUrl());

    if (!isLive())
        startVodWatchdog();

    // Subtitle settings go back to their saved values for each new item; playEpisode() does the
    // same for the episodes that follow. Here the reset is put off through the scheduler rather
    // than done inside start().
    m_firstFrame = m_scheduler->singleShot(0, [this] {
        if (shown())
            subtitleSettingsProvider().resetToPersisted();
    });
    scheduleHide();
    // Regular writes limit what a crash can lose to about the last ten seconds of watching.
    m_historyTimer = m_scheduler->periodic(kHistoryEveryMs, [this] { saveHistory(); });

    m_subscriptions << connect(&p, &IPlayer::positionChanged, this, &PlayerViewModel::onPosition);
    m_subscriptions << connect(&p, &IPlayer::durationChanged, this, &PlayerViewModel::onDuration);
    m_subscriptions << connect(&p, &IPlayer::completedChanged, this, &PlayerViewModel::onCompleted);
    m_subscriptions << connect(&p, &IPlayer::errorOccurred, this, &PlayerViewModel::onError);
    m_subscriptions << connect(&p, &IPlayer::openFailed, this, &PlayerViewModel::onOpenFailed);
    m_subscriptions << connect(&p, &IPlayer::playingChanged, this, &PlayerViewModel::onPlaying);
    m_subscriptions << connect(&p, &IPlayer::tracksChanged, this, [this](const PlayerTracks &tracks) {
        if (shown())
            m_trackPrefs->handleTracks(tracks);
    });
    m_subscriptions << connect(&p, &IPlayer::bufferChanged, this, [this] { feedSeekBar(); });
    m_subscriptions << connect(&p, &IPlayer::bufferingChanged, this, &PlayerViewModel::playbackChanged);
    m_subscriptions << connect(&p, &IPlayer::volumeChanged, this, &PlayerViewModel::playbackChanged);
    m_subscriptions << connect(&p, &IPlayer::subtitleChanged, this, [this](const QStringList &lines) {
        // Blank lines are dropped before the comparison, so a report that differs only in blank
        // lines causes no redraw, and one with nothing but blanks counts as no subtitle.
        QStringList shownLines;
        for (const QString &line : lines) {
            if (!line.trimmed().isEmpty())
                shownLines.append(line);
        }
        if (shownLines == m_subtitleLines)
            return;
        m_subtitleLines = shownLines;
        Q_EMIT subtitleChanged();
    });
    m_subscriptions << connect(&videoZoomProvider(), &ProviderBase::changed, this,
                               &PlayerViewModel::onZoomModeChanged);
    m_subscriptions << connect(&dynamicFillResultProvider(), &ProviderBase::changed, this,
                               &PlayerViewModel::zoomChanged);
    m_subscriptions << connect(&favoritesProvider(), &FavoritesNotifier::changed, this,
                               &PlayerViewModel::favouriteChanged);
    favoritesProvider().state(); // starts the first read

    // What the player reported before the screen listened (a player that
    // answers at once) counts as reported now.
    if (p.state().durationMs > 0)
        onDuration(p.state().durationMs);
    if (p.state().playing)
        onPlaying(true);

    // The first full announcement: whatever the calls above changed without a signal reaches the
    // view here.
    feedSeekBar();
    changed();
    Q_EMIT statusChanged();
    Q_EMIT zoomChanged();
    Q_EMIT favouriteChanged();
}

// --- reports --------------------------------------------------------------

void PlayerViewModel::feedSeekBar() {
    // Also called for buffer reports and after a refused seek, so it reads everything afresh from
    // the player. A live stream passes a buffer of 0 whatever the player holds.
    if (!m_session)
        return;
    const PlayerState &state = player().state();
    m_seekBar->setValues(state.positionMs, isLive() ? 0 : state.bufferMs, state.durationMs);
}

// After completion the seek bar still follows the player, but the stored position stays at the end
// that onCompleted() set, and neither watch time nor up-next sees further reports until replay()
// or a new episode.
void PlayerViewModel::onPosition(qint64 positionMs) {
    if (!shown())
        return;
    feedSeekBar();
    if (m_completed)
        return;
    m_watch.report(positionMs, nowMs());
    m_positionMs = positionMs;
    m_upNext->setPlayback(m_positionMs, m_durationMs);
    // The panel opens while the episode is still playing, so it must not advance by itself yet;
    // onCompleted() turns that on.
    if (shouldAutoOpenUpNext(positionMs)) {
        m_upNextTriggered = true;
        m_upNextShown = true;
        m_upNextAutoAdvance = false;
        changed();
    }
}

// A duration above zero is the proof that a movie has opened. Zero only updates the bar and the
// panel and leaves the status alone.
void PlayerViewModel::onDuration(qint64 durationMs) {
    if (!shown())
        return;
    feedSeekBar();
    m_durationMs = durationMs;
    m_upNext->setPlayback(m_positionMs, m_durationMs);
    if (durationMs > 0 && !isLive() && m_vodStatus != VodStatus::Ok)
        markVodOk();
}

// The pending check must go: playback may begin before a duration is known, and the watchdog,
// which looks at the duration alone, would then reopen a movie that is already running.
void PlayerViewModel::markVodOk() {
    m_vodWatchdog.cancel();
    m_vodAttempts = 0;
    setVodStatus(VodStatus::Ok);
}

// An error of equal or higher rank replaces the stored one, so a later vague report does not hide
// a telling one. Live channels show it through the status, movies as a passing notice. Only a
// channel in the Ok state starts a reconnect; errors during a reconnect change nothing but the
// text.
void PlayerViewModel::onError(const QString &text) {
    if (!shown())
        return;
    logPlayer(QStringLiteral("error: ") + text);
    if (const std::optional<PlayerErrorNotice> notice = playerErrorNotice(text)) {
        if (!m_lastError || notice->rank >= m_lastError->rank)
            m_lastError = notice;
        if (isLive())
            Q_EMIT statusChanged();
        else
            showNotice(*notice);
    }
    if (isLive() && m_liveStatus == LiveStatus::Ok)
        tryLiveReconnect(QStringLiteral("error: ") + text); // log
}

void PlayerViewModel::onOpenFailed() {
    // A live stream's failure goes through its reconnect, which asks first.
    if (!shown() || isLive() || m_vodChecked || m_vodStatus == VodStatus::Ok)
        return;
    // One failed open asks the server once. Retries by the watchdog can fail again without a new
    // question, until forgetServerAnswer() clears the mark for a new item or a manual retry.
    m_vodChecked = true;
    detach(askServer(++m_checkRound, QString()));
}

// Asks the server about the current address and decides whether trying again makes sense. The
// reason is taken by value because the coroutine outlives the caller's string. If the environment
// offers no check, a default StreamCheck stands as the answer.
QCoro::Task<> PlayerViewModel::askServer(int round, QString reconnectReason) {
    QPointer<PlayerViewModel> self(this);
    StreamCheck check;
    if (const auto &ask = playerScreenEnvironment().checkStream) {
        QCoro::Task<StreamCheck> asking = ask(streamUrl());
        check = co_await asking;
    }
    // The round tells whether the question still matters. If round 3 is waiting and an episode
    // change raises the counter to 4, the answer to round 3 is dropped and cannot mark the new
    // episode as failed.
    if (!self || !self->shown() || round != self->m_checkRound)
        co_return;
    self->m_check = check;
    const QString answer = QStringLiteral(" (HTTP ") + QString::number(check.status) + QLatin1Char(')'); // log
    if (self->isLive()) {
        // The channel may have recovered while the server was being asked, through the confirm
        // timer in onPlaying(). Starting attempts then would interrupt a running stream.
        if (self->m_liveStatus != LiveStatus::Reconnecting)
            co_return;
        if (check.isFinal()) {
            logPlayer(QStringLiteral("live stream refused by its server") + answer + QStringLiteral(" - not reconnecting"));
            self->setLiveStatus(LiveStatus::Ended);
            co_return;
        }
        self->startLiveAttempts(reconnectReason);
    } else if (check.isFinal() && self->m_vodStatus != VodStatus::Ok) {
        logPlayer(QStringLiteral("VOD open refused by its server") + answer + QStringLiteral(" - not retrying"));
        // Left running, the watchdog would open a refused address again and turn the failed status
        // back to Opening.
        self->m_vodWatchdog.cancel();
        self->setVodStatus(VodStatus::Failed);
        self->dismissNotice(); // the card says it
        co_return;
    }
    Q_EMIT self->statusChanged(); // the reason on the card
}

// Raising the round matters as much as clearing the answer: a question already on its way would
// otherwise bring the old answer back.
void PlayerViewModel::forgetServerAnswer() {
    m_check.reset();
    m_vodChecked = false;
    ++m_checkRound;
}

// Reports of play and pause settle the opening state. A movie that plays has opened, whether or
// not its duration is known; a reconnecting channel must first hold out for the confirm time.
void PlayerViewModel::onPlaying(bool isPlaying) {
    if (!shown())
        return;
    Q_EMIT playbackChanged();
    updateScreenSaver();
    if (isLive()) {
        if (!isPlaying) {
            m_liveConfirmTimer.cancel();
        } else if (m_liveStatus == LiveStatus::Reconnecting) {
            // All conditions are tested again when the time is up, since playback may have stopped
            // meanwhile. A position above zero shows that the stream really moves and is not just
            // reported as playing.
            m_liveConfirmTimer = m_scheduler->singleShot(kLiveConfirmMs, [this] {
                if (!shown() || !player().state().playing || m_liveStatus != LiveStatus::Reconnecting ||
                    player().state().positionMs <= 0)
                    return;
                // The poll does not look at the live status, so if it ran later and found the
                // channel paused, it would start another attempt.
                m_liveCheckTimer.cancel();
                m_liveAttempts = 0;
                setLiveStatus(LiveStatus::Ok);
            });
        }
    } else if (isPlaying && m_vodStatus != VodStatus::Ok) {
        markVodOk();
    }
}

// The player's end of stream is not always the end of the item. decideCompletion() sorts the
// cases; only Complete goes on to finish the episode, while a mid-file end or an overshooting seek
// changes nothing.
void PlayerViewModel::onCompleted(bool completed) {
    if (!completed || !shown())
        return;
    const PlayerState &state = player().state();
    // Stays empty when the user has not sought in this session, which is different from a seek
    // zero milliseconds ago.
    std::optional<qint64> sinceSeek;
    if (const std::optional<QDateTime> at = m_session->lastUserSeekAt())
        sinceSeek = nowMs() - at->toMSecsSinceEpoch();
    const CompletionDecision decision = decideCompletion(isLive(), state.positionMs, state.durationMs, sinceSeek);
    if (!decision.logLine.isEmpty())
        logPlayer(decision.logLine);
    switch (decision.action) {
    case CompletionAction::Reconnect:
        tryLiveReconnect(QStringLiteral("completed"));
        return;
    case CompletionAction::MidFile:
    case CompletionAction::SeekOvershoot:
        return;
    case CompletionAction::Complete:
        break;
    }
    // Written before the pause and before the flags change, from the position and duration the
    // player reports at its end.
    saveHistory();
    detach(ignoringFailure(player().pause()));
    m_completed = true;
    // The last position report may fall short of the end, so the stored position is set to the
    // full length. With no duration known it keeps the last report.
    if (state.durationMs > 0)
        m_positionMs = state.durationMs;
    m_upNextShown = true;
    m_upNextTriggered = true;
    m_upNextAutoAdvance = true;
    m_controlsVisible = false;
    changed();
}

// --- opening watchdog -----------------------------------------------------

void PlayerViewModel::setVodStatus(VodStatus status) {
    if (status == m_vodStatus) {
        Q_EMIT statusChanged(); // the attempt count may have moved
        return;
    }
    m_vodStatus = status;
    Q_EMIT statusChanged();
}

void PlayerViewModel::setLiveStatus(LiveStatus status) {
    if (status == m_liveStatus)
        return;
    m_liveStatus = status;
    Q_EMIT statusChanged();
}

// Starts the count afresh for a new item. start() and playEpisode() use it; retryVod() sets its
// own count and arms the timer directly.
void PlayerViewModel::startVodWatchdog() {
    if (isLive() || !shown())
        return;
    m_vodAttempts = 0;
    m_vodWatchdog = m_scheduler->singleShot(kVodCheckMs, [this] { checkVodOpen(); });
    Q_EMIT statusChanged();
}

// Runs one step of the opening watchdog and arms the next. With no duration, the first check makes
// a plain open, each later one reopens with a fresh cache, and once kMaxVodAttempts have been made
// the next check gives up. Every attempt therefore gets its full waiting time before it is judged.
void PlayerViewModel::checkVodOpen() {
    if (!shown() || isLive())
        return;
    const PlayerState &state = player().state();
    if (state.durationMs > 0) {
        logPlayer(QStringLiteral("VOD open watchdog: healthy, clearing"));
        m_vodAttempts = 0;
        setVodStatus(VodStatus::Ok);
        return;
    }
    if (m_vodAttempts >= kMaxVodAttempts) {
        logPlayer(QStringLiteral("VOD open exhausted after ") + QString::number(m_vodAttempts) +
                  QStringLiteral(" attempts"));
        setVodStatus(VodStatus::Failed);
        return;
    }
    const int n = ++m_vodAttempts;
    // The point reached wins over the requested start. With a start of 600000 ms and a position of
    // 0 the retry opens at 600000; with a position of 605000 it opens at 605000.
    const qint64 resumeAt = state.positionMs > 0 ? state.positionMs : m_args->startMs;
    logPlayer(QStringLiteral("VOD retry attempt ") + QString::number(n) + QStringLiteral(" (wipeCache=") +
              flag(n >= 2) + QStringLiteral(", resumeAt=") + QString::number(resumeAt / 1000) +
              QStringLiteral("s)"));
    setVodStatus(VodStatus::Opening);
    if (n == 1)
        detach(m_session->open(streamUrl(), resumeAt));
    else
        detach(m_session->reopenWithFreshCache(streamUrl(), resumeAt));
    m_vodWatchdog = m_scheduler->singleShot(kVodCheckMs, [this] { checkVodOpen(); });
}

// The user's retry goes straight to the fresh cache and counts as attempt 1, so a following
// watchdog step is number 2 and wipes the cache again. The status is set directly, so that a
// single signal goes out after the old server answer has been forgotten.
void PlayerViewModel::retryVod() {
    if (!shown() || isLive())
        return;
    m_vodAttempts = 1;
    m_vodStatus = VodStatus::Opening;
    forgetServerAnswer();
    Q_EMIT statusChanged();
    detach(m_session->reopenWithFreshCache(streamUrl(), m_args->startMs));
    m_vodWatchdog = m_scheduler->singleShot(kVodCheckMs, [this] { checkVodOpen(); });
}

// --- live reconnect -------------------------------------------------------

void PlayerViewModel::tryLiveReconnect(const QString &reason) {
    // An error and an end of stream often report the same drop. The first one moves the status
    // away from Ok, and this test then ignores the second.
    if (!isLive() || !shown() || m_liveStatus != LiveStatus::Ok)
        return;
    const qint64 now = nowMs();
    // Catches a channel that recovers and breaks again at once. With the last reconnect begun at
    // 10000 ms, a drop at 12000 ends the channel, while one at 14000 starts a new round.
    if (m_lastReconnectAtMs && now - *m_lastReconnectAtMs < kReconnectThrottleMs) {
        logPlayer(QStringLiteral("reconnect throttled (last=") + QString::number(now - *m_lastReconnectAtMs) +
                  QStringLiteral("ms ago) - ending"));
        setLiveStatus(LiveStatus::Ended);
        return;
    }
    m_lastReconnectAtMs = now;
    m_liveAttempts = 0;
    // The answer from an earlier drop must not supply the reason if this round ends in a card.
    m_check.reset();
    setLiveStatus(LiveStatus::Reconnecting);
    // The server is asked first: a refusal ends the channel without attempts.
    detach(askServer(++m_checkRound, reason));
}

// Reached only through askServer(), once the server has not refused the stream. The first attempt
// is counted here and later ones in checkLiveReconnect().
void PlayerViewModel::startLiveAttempts(const QString &reason) {
    m_liveAttempts = 1;
    logPlayer(QStringLiteral("live reconnect attempt 1 (reason=") + reason + QLatin1Char(')'));
    detach(m_session->goLive());
    m_liveCheckTimer = m_scheduler->singleShot(kLiveCheckMs, [this] { checkLiveReconnect(); });
}

// Judges the attempt made kLiveCheckMs earlier. With attempt 1 at 0 s, the check at 5 s makes
// attempt 2 and the one at 10 s marks the channel ended. Success takes both playing and a position
// above zero.
void PlayerViewModel::checkLiveReconnect() {
    if (!shown() || !isLive())
        return;
    if (player().state().playing && player().state().positionMs > 0) {
        logPlayer(QStringLiteral("live reconnect succeeded"));
        m_liveAttempts = 0;
        setLiveStatus(LiveStatus::Ok);
        return;
    }
    if (m_liveAttempts < kMaxLiveAttempts) {
        ++m_liveAttempts;
        logPlayer(QStringLiteral("live reconnect attempt ") + QString::number(m_liveAttempts));
        detach(m_session->goLive());
        m_liveCheckTimer = m_scheduler->singleShot(kLiveCheckMs, [this] { checkLiveReconnect(); });
        return;
    }
    logPlayer(QStringLiteral("live reconnect exhausted - marking ended"));
    setLiveStatus(LiveStatus::Ended);
}

// --- up next ----------------------------------------------------------------

bool PlayerViewModel::shouldAutoOpenUpNext(qint64 positionMs) const {
    // m_upNextTriggered is a latch: once the panel has opened or been closed for this episode, it
    // does not open by itself again until replay() or a new episode clears it.
    if (m_upNextTriggered || m_upNextShown || isLive() || !hasNextEpisode())
        return false;
    const qint64 duration = player().state().durationMs;
    if (duration < 1)
        return false;
    // Opens within the last minute. For an episode of 1500000 ms, position 1439000 leaves 61000
    // and stays closed, while 1440000 leaves exactly 60000 and opens. At zero or below, the end is
    // left to onCompleted().
    const qint64 left = duration - positionMs;
    return left > 0 && left <= 60000;
}

// The latch is set, not cleared, because the next position report in the last minute would
// otherwise open the panel again straight away.
void PlayerViewModel::closeUpNext() {
    if (!shown())
        return;
    m_upNextShown = false;
    m_upNextTriggered = true;
    m_upNextAutoAdvance = false;
    changed();
}

// Clears the latch as well, so the panel may open again near the end of the second viewing.
// m_completed is cleared before the seek so that the positions which follow are counted again.
void PlayerViewModel::replay() {
    if (!shown())
        return;
    m_upNextShown = false;
    m_upNextTriggered = false;
    m_upNextAutoAdvance = false;
    m_completed = false;
    changed();
    // Goes to the player directly and not through seekTo(), so a stream that cannot jump back
    // shows no refusal notice here.
    detach(ignoringFailure(player().seek(0)));
    detach(m_session->playByUser());
}

// --- episodes ---------------------------------------------------------------

void PlayerViewModel::playNextEpisode() {
    if (shown() && hasNextEpisode())
        detach(playEpisode(m_args->queue->advance()));
}

void PlayerViewModel::playPreviousEpisode() {
    if (shown() && hasPreviousEpisode())
        detach(playEpisode(m_args->queue->back()));
}

// Replaces the running item within the same screen and session. The order is history for the old
// item, stop, swap of the arguments, reset of everything kept per episode, then open. The queue
// comes by value because the coroutine outlives the call, and an invalid index ends it before
// anything is touched.
QCoro::Task<> PlayerViewModel::playEpisode(SeriesQueue queue) {
    if (!queue.isValidIndex(queue.index))
        co_return;
    const SeriesEpisode episode = queue.current();
    PlayerArgs next{queue.itemFor(episode), false, 0, queue};

    saveHistory(); // still for the item that was playing
    QPointer<PlayerViewModel> self(this);
    // The coroutine's own reference keeps the session alive across both waits, whatever happens to
    // the screen.
    std::shared_ptr<PlayerSession> session = m_session;
    try {
        // A failed stop is logged and the change goes on, since the open that follows replaces the
        // stream anyway.
        QCoro::Task<> stopping = session->player().stop();
        co_await stopping;
    } catch (const AppError &e) {
        logPlayer(QStringLiteral("_playEpisode stop failed: ") + e.message());
    }
    // The screen may have been closed during the stop; opening the next episode then would start
    // playback with nobody watching.
    if (!self || !self->shown())
        co_return;

    // The swap waits for the stop, so a periodic history write that falls into it still names the
    // old episode. From here to changed() nothing waits, so no other work sees half of the new
    // state.
    m_args = next;
    m_argsValue = QVariant::fromValue(next.location());
    m_upNextShown = false;
    m_upNextTriggered = false;
    m_upNextAutoAdvance = false;
    m_completed = false;
    m_infoOpen = false;
    m_settingsOpen = false;
    m_positionMs = 0;
    m_durationMs = 0;
    m_controlsVisible = true;
    m_vodStatus = VodStatus::Opening;
    m_lastError.reset();
    forgetServerAnswer();
    // Keeps the first position of the new episode from being measured against the last one of the
    // old.
    m_watch.forgetLastReport();
    m_trackPrefs->resetForNextItem();
    m_upNext->setPlayback(0, 0);
    m_infoPanel->setItem(next.item, next.queue);
    m_picker->close();
    changed();
    Q_EMIT statusChanged();
    Q_EMIT favouriteChanged();
    scheduleHide();
    subtitleSettingsProvider().resetToPersisted();

    try {
        QCoro::Task<> opening = session->open(next.item.streamUrl(), 0);
        co_await opening;
    } catch (const AppError &e) {
        logPlayer(QStringLiteral("_playEpisode open failed: ") + e.message() + QLatin1Char('\n'));
        if (self && self->shown())
            self->setVodStatus(VodStatus::Opening);
    }
    // Armed after a failed open too, which is how that open gets its retries. If the duration
    // arrived during the open, the first check simply finds the movie healthy.
    if (self)
        self->startVodWatchdog();
}

// --- history ----------------------------------------------------------------

std::optional<HistorySaveArgs> PlayerViewModel::takeHistoryArgs() {
    // Collects what one history write needs. It returns nothing when there is no history, item or
    // session, or when a movie has no duration yet.
    if (!m_history || !m_args || !m_session)
        return std::nullopt;
    const MediaItem &item = m_args->item;
    HistorySaveArgs args;
    args.contentId = item.id();
    args.sourceId = item.sourceId();
    // A live channel has no meaningful position or length, so its entry carries only the item and
    // its source.
    if (isLive())
        return args;
    const PlayerState &state = player().state();
    if (state.durationMs < 1)
        return std::nullopt; // the sums wait for the next write
    args.duration = micros(state.durationMs);
    args.position = micros(state.positionMs);
    if (const std::optional<SeriesQueue> &queue = m_args->queue) {
        args.parentId = queue->seriesContentId();
        if (queue->isValidIndex(queue->index))
            args.episodeLabel = episodeLabel(queue->current());
    }
    // A null category leaves the field unset, while an empty but present name is passed on as it
    // is.
    if (!item.categoryName().isNull())
        args.categoryName = item.categoryName();
    // Taking the totals hands them over to this write, so it comes after every early return;
    // otherwise watch time would be lost to a write that never happens.
    const WatchAccounting::Totals totals = m_watch.take();
    args.actualWatch = micros(totals.actualWatchMs);
    args.seekForwardCount = totals.seekForwardCount;
    args.seekBackwardCount = totals.seekBackwardCount;
    args.seekForwardJump = micros(totals.seekForwardJumpMs);
    args.seekBackwardJump = micros(totals.seekBackwardJumpMs);
    return args;
}

// Starts the write without waiting. The arguments are gathered at once, so the caller may change
// the item right afterwards.
void PlayerViewModel::saveHistory() {
    if (m_savedForExit)
        return; // the exit road wrote the last one
    if (std::optional<HistorySaveArgs> args = takeHistoryArgs())
        detach(saveHistoryPoint(QPointer<PlayerViewModel>(this), m_history, std::move(*args)));
}

// Uses no member directly and holds both objects weakly, so a write begun while the screen closes
// can still finish and report.
QCoro::Task<> PlayerViewModel::saveHistoryPoint(QPointer<PlayerViewModel> screen, QPointer<HistoryNotifier> history,
                                                HistorySaveArgs args) {
    if (!history)
        co_return;
    try {
        QCoro::Task<> saving = history->save(std::move(args));
        co_await saving;
        if (screen)
            screen->m_historyFailing = false;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // Only the first failure in a row is shown to the user. With a write every ten seconds, a
        // lasting fault would otherwise raise six notices a minute. A successful write clears the
        // mark, and a failure after the screen has gone is always reported.
        if (screen && screen->m_historyFailing) {
            log::tagged(QStringLiteral("History"), QStringLiteral("save failed again: ") + currentExceptionText());
        } else {
            reportSaveFailure(QStringLiteral("history"), failure);
            if (screen)
                screen->m_historyFailing = true;
        }
    }
}

// The last write when the application quits with the screen open. A closed screen has already
// written its own in close(), so it is skipped here.
QCoro::Task<> PlayerViewModel::saveForExit(QPointer<PlayerViewModel> screen) {
    if (!screen || screen->m_closed || screen->m_savedForExit)
        co_return;
    std::optional<HistorySaveArgs> args = screen->takeHistoryArgs();
    QPointer<HistoryNotifier> history = screen->m_history;
    // Set before the wait, and after the arguments are taken, so that neither the periodic timer
    // nor close() adds a second write while this one is under way.
    screen->m_savedForExit = true;
    if (!args || !history)
        co_return;
    QCoro::Task<> saving = saveHistoryPoint(screen, history, std::move(*args));
    co_await saving;
}

// --- leaving and full screen --------------------------------------------------

void PlayerViewModel::back() {
    if (shown())
        detach(leave());
}

// The sound stops before the page goes. The session is only silenced here; its disposal belongs to
// close(). The screen is tested again after the wait because it may have been left by another road
// meanwhile.
QCoro::Task<> PlayerViewModel::leave() {
    saveHistory();
    QPointer<PlayerViewModel> self(this);
    std::shared_ptr<PlayerSession> session = m_session;
    QCoro::Task<> silencing = session->silence();
    co_await silencing;
    if (self && self->shown() && self->m_router)
        self->m_router->pop();
}

void PlayerViewModel::toggleFullscreen() {
    if (shown())
        detach(switchFullscreen());
}

// The wanted state is stored before the window follows. A second toggle during the switch
// therefore asks for the opposite, and the window's own report finds the flag already matching.
// Without a window control only the flag changes.
QCoro::Task<> PlayerViewModel::switchFullscreen() {
    const bool wanted = !m_fullscreen;
    m_fullscreen = wanted;
    changed();
    QPointer<PlayerViewModel> self(this);
    if (m_windowControl) {
        try {
            QCoro::Task<> switching = m_windowControl->setFullScreen(wanted);
            co_await switching;
        } catch (...) {
        }
    }
    if (self && self->shown())
        Q_EMIT self->focusRequested();
}

// Also covers a window that enters or leaves full screen without this screen having asked, and
// then brings the flag into line.
void PlayerViewModel::onWindowFullScreenChanged(bool fullScreen) {
    if (!shown())
        return;
    if (fullScreen != m_fullscreen) {
        m_fullscreen = fullScreen;
        changed();
    }
    Q_EMIT focusRequested();
}

// --- keys, pointer, controls ---------------------------------------------------

bool PlayerViewModel::handleKey(int key, int modifiers, bool autoRepeat) {
    if (!shown())
        return false;
    if (m_picker->opened()) {
        // The sheet is modal: Escape closes it, nothing reaches the player.
        if (key == Qt::Key_Escape)
            m_picker->close();
        return true;
    }
    // The decision is made by playerKeyOutcome() from a copy of the state, and only runKeyAction()
    // acts on it. A new condition for a key therefore needs a field here first.
    const PlayerState &state = player().state();
    PlayerKeyState keyState;
    keyState.positionMs = state.positionMs;
    keyState.durationMs = state.durationMs;
    keyState.playing = state.playing;
    keyState.volume = state.volume;
    keyState.hasNextEpisode = hasNextEpisode();
    keyState.hasPreviousEpisode = hasPreviousEpisode();
    keyState.settingsOpen = m_settingsOpen;
    keyState.infoOpen = m_infoOpen;
    keyState.upNextShown = upNextVisible();
    keyState.fullscreen = m_fullscreen;
    const PlayerKeyOutcome outcome = playerKeyOutcome(
        PlayerKeyEvent{key, Qt::KeyboardModifiers(modifiers), autoRepeat, false}, keyState);
    if (outcome.showControls)
        showControls();
    runKeyAction(outcome);
    return outcome.handled;
}

// The switch has no default branch, so a compiler that checks enum switches can point out a newly
// added action.
void PlayerViewModel::runKeyAction(const PlayerKeyOutcome &outcome) {
    switch (outcome.action) {
    case PlayerKeyAction::None:
        return;
    case PlayerKeyAction::Screenshot:
        m_captures->capture();
        return;
    case PlayerKeyAction::Seek:
        seekTo(outcome.seekMs);
        return;
    case PlayerKeyAction::TogglePlayPause:
        togglePlayPause();
        return;
    case PlayerKeyAction::SetVolume:
        setVolume(outcome.volume);
        return;
    case PlayerKeyAction::ToggleFullscreen:
        toggleFullscreen();
        return;
    case PlayerKeyAction::ToggleInfo:
    // Closing shares the toggle, so CloseInfo must be chosen only while the panel is open;
    // infoOpen in the key state exists for that. CloseSettings below depends on settingsOpen in
    // the same way.
    case PlayerKeyAction::CloseInfo:
        toggleInfo();
        return;
    case PlayerKeyAction::CycleZoom:
        cycleZoom();
        return;
    case PlayerKeyAction::DetectBlackBars:
        detach(detectBlackBarsDebug());
        return;
    case PlayerKeyAction::NextEpisode:
        playNextEpisode();
        return;
    case PlayerKeyAction::PreviousEpisode:
        playPreviousEpisode();
        return;
    case PlayerKeyAction::CloseSettings:
        toggleSettings();
        return;
    case PlayerKeyAction::CloseUpNext:
        closeUpNext();
        return;
    case PlayerKeyAction::Back:
        back();
        return;
    }
}

// A report of the same point is no movement. Without this test, repeated reports from a resting
// pointer would restart the countdown and the controls would never hide.
void PlayerViewModel::pointerAt(QPointF point) {
    if (!shown() || point == m_pointer)
        return;
    m_pointer = point;
    showControls();
}

// A single click acts only after 300 ms, because a first click cannot yet be told from the start
// of a double click.
void PlayerViewModel::clickPicture() {
    if (!shown())
        return;
    // A second click within the double-click time makes it a double click.
    m_clickTimer = m_scheduler->singleShot(kDoubleClickMs, [this] { runClick(); });
}

void PlayerViewModel::runClick() {
    if (!shown() || upNextVisible())
        return;
    // With a panel open, a click on the picture closes the panel and leaves playback alone.
    if (m_infoOpen || m_settingsOpen) {
        m_infoOpen = false;
        m_settingsOpen = false;
        showControls();
        changed();
        return;
    }
    showControls();
    // A movie that is still opening or has failed, or a stream with no known duration, gets only
    // its controls shown and is not paused.
    if ((isLive() || m_vodStatus == VodStatus::Ok) && player().state().durationMs > 0)
        togglePlayPause();
}

// Drops the waiting single click, which would otherwise pause or resume playback in addition to
// the full-screen switch.
void PlayerViewModel::doubleClickPicture() {
    m_clickTimer.cancel();
    toggleFullscreen();
}

// Every call restarts the three-second countdown, also when the controls are already visible.
void PlayerViewModel::showControls() {
    if (!m_controlsVisible) {
        m_controlsVisible = true;
        changed();
    }
    scheduleHide();
}

// The conditions are tested when the time is up, not when it starts, so a panel opened meanwhile
// keeps the controls. The timer does not rearm itself in that case; closing the info or settings
// panel starts a new one.
void PlayerViewModel::scheduleHide() {
    m_hideTimer = m_scheduler->singleShot(kHideAfterMs, [this] {
        if (!shown() || m_infoOpen || m_settingsOpen || upNextVisible() || m_picker->opened() ||
            !m_controlsVisible)
            return;
        m_controlsVisible = false;
        changed();
    });
}

// Info and settings exclude each other, so opening one closes the other. The hide countdown starts
// only on closing, because an open panel holds the controls anyway.
void PlayerViewModel::toggleInfo() {
    if (!shown())
        return;
    m_infoOpen = !m_infoOpen;
    if (m_infoOpen)
        m_settingsOpen = false;
    m_controlsVisible = true;
    changed();
    if (!m_infoOpen)
        scheduleHide();
}

void PlayerViewModel::toggleSettings() {
    if (!shown())
        return;
    m_settingsOpen = !m_settingsOpen;
    if (m_settingsOpen)
        m_infoOpen = false;
    m_controlsVisible = true;
    changed();
    if (!m_settingsOpen)
        scheduleHide();
}

void PlayerViewModel::showEpisodePicker() {
    if (!shown() || !hasQueue())
        return;
    showControls();
    // Kept as a copy, because the position chosen later counts in the list the picker was given,
    // even if the current queue has changed by then.
    m_pickerQueue = m_args->queue;
    m_picker->open(*m_args->queue);
}

// Replaces this screen instead of opening above it, unlike a page opened from the info panel. A
// live channel starts playing at once, while other items lead to their detail page.
void PlayerViewModel::navigateToItem(const MediaItem &item) {
    if (!shown() || !m_router || item.isNull())
        return;
    if (item.kind() == MediaKind::Live)
        m_router->replace(kPlayerRoute, QVariant::fromValue(PlayerLocation::live(item)));
    else
        m_router->replace(detailLocation(item));
}

void PlayerViewModel::togglePlayPause() {
    if (!shown())
        return;
    if (player().state().playing)
        detach(m_session->pauseByUser());
    else
        detach(m_session->playByUser());
}

// Held at the start: from 4000 ms it goes to 0 and not to a negative position.
void PlayerViewModel::seekBack10() {
    if (shown())
        seekTo(std::max<qint64>(player().state().positionMs - 10000, 0));
}

void PlayerViewModel::seekForward10() {
    if (!shown())
        return;
    // A duration of zero means it is not known, so the target then has no upper limit. With
    // 1500000 ms known, a step from 1495000 lands on 1500000.
    const qint64 duration = player().state().durationMs;
    qint64 target = player().state().positionMs + 10000;
    if (duration != 0)
        target = std::clamp<qint64>(target, 0, duration);
    seekTo(target);
}

// The seek bar, the keys and the ten-second steps all pass through here, so the test for streams
// that cannot jump covers each of them.
void PlayerViewModel::seekTo(qint64 positionMs) {
    if (!shown())
        return;
    const PlayerState &state = player().state();
    if (!state.canSeekTo(positionMs)) {
        // The player would freeze while it reads its way there (or refuses
        // to go back) and report the point as its position: the bar stays
        // where playback is, and the history never gets a point not played.
        QString held;
        // Lists the cached ranges in whole seconds for the log, so a refusal can be compared with
        // what the player held at that moment.
        for (const SeekRange &range : state.seekableRanges)
            held += QStringLiteral(" %1-%2s").arg(range.startMs / 1000).arg(range.endMs / 1000);
        logPlayer(QStringLiteral("seek to ") + QString::number(positionMs / 1000) +
                  QStringLiteral("s refused: the server cannot jump in this stream (cached:") +
                  (held.isEmpty() ? QStringLiteral(" nothing") : held) + QLatin1Char(')'));
        showNotice(PlayerErrorNotice{QString::fromLatin1(trKey("player.noSeek")), 3});
        // The bar may already show the point the user let go of, so it is fed the real position
        // again.
        feedSeekBar();
        return;
    }
    detach(m_session->seekByUser(positionMs));
}

void PlayerViewModel::setVolume(double level) {
    if (shown())
        detach(ignoringFailure(player().setVolume(std::clamp(level, 0.0, 100.0))));
}

// The earlier level is not remembered: unmuting goes to 100 whatever the volume was before.
void PlayerViewModel::toggleMute() {
    if (shown())
        setVolume(player().state().volume == 0 ? 100 : 0);
}

void PlayerViewModel::toggleFavourite() {
    if (shown())
        runSaving(QStringLiteral("favourite"), favoritesProvider().toggle(m_args->item.sourceId(), m_args->item.id()));
}

// --- notices ----------------------------------------------------------------

void PlayerViewModel::showHud(const QString &text, qint64 forMs) {
    // There is one short text at a time; a new one takes the place of the old and stays for its
    // own time.
    if (!shown())
        return;
    m_hudText = text;
    Q_EMIT hudChanged();
    m_hudTimer = m_scheduler->singleShot(forMs, [this] {
        if (!shown())
            return;
        m_hudText.clear();
        Q_EMIT hudChanged();
    });
}

void PlayerViewModel::showNotice(const PlayerErrorNotice &notice) {
    // A vaguer report of the same trouble does not replace a telling one.
    if (m_notice && m_notice->rank > notice.rank)
        return;
    m_notice = notice;
    Q_EMIT noticeChanged();
    // A notice of equal rank also gets here, so repeated trouble renews the text and its five
    // seconds.
    m_noticeTimer = m_scheduler->singleShot(kNoticeMs, [this] { dismissNotice(); });
}

// Called by the timer and also directly when a failure card takes over. With no notice up it emits
// nothing.
void PlayerViewModel::dismissNotice() {
    m_noticeTimer.cancel();
    if (!m_notice)
        return;
    m_notice.reset();
    Q_EMIT noticeChanged();
}

// --- zoom, quality, screen saver ------------------------------------------------

void PlayerViewModel::cycleZoom() {
    // The new mode reaches the picture through the provider's change signal and
    // onZoomModeChanged(); only the label is shown from here.
    const VideoZoomMode mode = videoZoomProvider().cycle();
    showHud(videoZoomModeLabel(mode));
}

// Fill mode needs the measured bars, so entering it starts a detection. Any other mode clears the
// result, which zoomScale() would otherwise still be given.
void PlayerViewModel::onZoomModeChanged() {
    Q_EMIT zoomChanged();
    if (!shown())
        return;
    if (videoZoomProvider().value() == VideoZoomMode::Fill)
        detach(m_bars->runFillAutoDetect(streamUrl()));
    else
        dynamicFillResultProvider().clear();
}

void PlayerViewModel::onQualityChanged() {
    if (!shown())
        return;
    const QualityCap *cap = qualityProvider().state().valueOrNull();
    // A provider without a value, or one that reports the cap already applied, must not send the
    // session another command.
    if (!cap || (m_lastQuality && *cap == *m_lastQuality))
        return;
    m_lastQuality = *cap;
    detach(m_session->applyQualityCap(qualityCapMpvValue(*cap)));
}

// Measures the bars on request and shows the outcome as text. It does not store the result for the
// zoom. One run at a time is allowed, marked by m_detectingBars.
QCoro::Task<> PlayerViewModel::detectBlackBarsDebug() {
    if (m_detectingBars)
        co_return;
    m_detectingBars = true;
    showHud(morvet::tr(QStringLiteral("player.bars.detectingFrames")));
    QPointer<PlayerViewModel> self(this);
    std::shared_ptr<PlayerSession> session = m_session;
    Scheduler *scheduler = m_scheduler;
    std::optional<BlackBarResult> result;
    try {
        QCoro::Task<std::optional<BlackBarResult>> detecting = BlackBarDetector::detect(session->player(), *scheduler);
        result = co_await detecting;
    } catch (...) {
        // The mark has to be cleared before the exception goes on, or the key would do nothing for
        // the rest of the screen's life.
        if (self)
            self->m_detectingBars = false;
        throw;
    }
    log::tagged(QStringLiteral("BlackBarDetector"),
                QStringLiteral("result: ") + (result ? result->toString() : QStringLiteral("null")));
    if (!self)
        co_return;
    self->m_detectingBars = false;
    if (!self->shown())
        co_return;
    if (!result) {
        self->showHud(morvet::tr(QStringLiteral("player.bars.failed")));
        co_return;
    }
    // Up to half a percent per side counts as no bar. On a height of 1080 that is 5.4 rows, so a
    // thin dark edge is not reported.
    const bool bars = result->top > 0.005 || result->bottom > 0.005 || result->left > 0.005 || result->right > 0.005;
    self->showHud(bars ? barsNotice(*result) : morvet::tr(QStringLiteral("player.bars.none")), 5000);
}

// The screen saver is held off only while something plays, so a paused movie lets it come on.
void PlayerViewModel::updateScreenSaver() {
    if (m_screenSaver)
        m_screenSaver->setInhibited(shown() && player().state().playing);
}

// --- closing ----------------------------------------------------------------

void PlayerViewModel::close() {
    // Safe to repeat, since the destructor calls it as well. A screen that never started has no
    // timers, session or exit task, so it returns before touching them.
    if (m_closed)
        return;
    const bool wasStarted = m_started;
    if (wasStarted)
        saveHistory(); // before anything stops the reports it reads
    m_closed = true;
    if (!wasStarted)
        return;
    // Leaving full screen further down makes the window report a change, and that report must no
    // longer reach a closing screen.
    if (m_windowControl)
        QObject::disconnect(m_windowControl.get(), nullptr, this, nullptr);
    m_hideTimer.cancel();
    m_historyTimer.cancel();
    m_liveCheckTimer.cancel();
    m_liveConfirmTimer.cancel();
    m_vodWatchdog.cancel();
    m_hudTimer.cancel();
    m_noticeTimer.cancel();
    m_firstFrame.cancel();
    m_clickTimer.cancel();
    m_captures->close();
    m_downloads->close();
    // Cut before the session is silenced, because stopping the player produces reports that would
    // otherwise still drive this state.
    for (const QMetaObject::Connection &c : std::as_const(m_subscriptions))
        QObject::disconnect(c);
    m_subscriptions.clear();
    if (m_programme)
        m_programme->stop();
    m_infoPanel->stop();
    m_upNext->stop();
    // Disconnected first, because closing an open picker reports openedChanged, which leads to
    // changed().
    disconnect(m_picker, nullptr, this, nullptr);
    m_picker->close();
    if (m_bars)
        m_bars->close();
    if (m_screenSaver)
        m_screenSaver->setInhibited(false);
    // Gives the window back in its normal state, but only if this screen had it in full screen.
    if (m_fullscreen && m_windowControl)
        detach(ignoringFailure(m_windowControl->setFullScreen(false)));
    // The last history was written at the top of this method, so the exit task has nothing left to
    // do.
    m_shutdown->unregisterTask(m_exitTask);
    detach(silenceAndDispose(m_session));
}

} // namespace morvet
