/*
 * Runs the screen's download as one sequence: stop the player, fetch the file, open the stream
 * again at the old position, then publish the outcome. A single record holds first the progress
 * and then the outcome, and the overlay and the notice each read it only in the states meant for
 * them. Because the sequence waits several times, it checks after those waits that this object and
 * the screen are still there. The flags m_stopping and m_downloading decide what another press of
 * the button does meanwhile.
 */
#include "features/player/capture/player_downloads.h"

#include "core/l10n/locale_format.h"
#include "core/platform/file_manager.h"
#include "core/utils/detached.h"
#include "features/player/capture/download_format.h"
#include "features/player/engine/player_session.h"

#include <QPointer>

namespace morvet {

namespace {

// Waits for the task and swallows its exception, so a failed reopen or pause cannot keep the
// download's outcome from being published.
QCoro::Task<> ignoringFailure(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

PlayerDownloads::PlayerDownloads(PlayerScreenLink screen, Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_screen(std::move(screen)), m_scheduler(scheduler) {}

// --- what the overlay shows ------------------------------------------------------

const DownloadToastData *PlayerDownloads::progressRecord() const {
    // The pointer leads into m_record, so it holds only until the next setRecord(). Null means the
    // overlay's texts stay empty.
    return m_downloading && m_record && m_record->state == DownloadToastState::Progress ? &*m_record : nullptr;
}

QString PlayerDownloads::title() const { return m_item ? m_item->displayName() : QString(); }

QString PlayerDownloads::posterUrl() const {
    if (!m_item)
        return {};
    // Poster and backdrop stand in for each other: with only one of the two addresses set, both
    // getters give that one.
    return m_item->logoUrl().isEmpty() ? m_item->backdropUrl() : m_item->logoUrl();
}

QString PlayerDownloads::backdropUrl() const {
    if (!m_item)
        return {};
    return m_item->backdropUrl().isEmpty() ? m_item->logoUrl() : m_item->backdropUrl();
}

QString PlayerDownloads::bytesText() const {
    const DownloadToastData *p = progressRecord();
    if (!p)
        return {};
    const LocaleFormat format = LocaleFormat::current();
    // Without an announced size only the received amount is shown, since there is nothing to
    // compare it with.
    if (!p->total)
        return format.bytes(double(p->received));
    QString text = format.bytes(double(p->received)) + QStringLiteral(" / ") + format.bytes(double(*p->total));
    // The fraction runs from 0 to 1 and the formatter is given percent: 512 of 2048 bytes is 0.25
    // and is passed as 25.0 with one decimal.
    if (p->fraction)
        text += QStringLiteral("   •   ") + format.percent(*p->fraction * 100.0, 1);
    return text;
}

QString PlayerDownloads::speedText() const {
    const DownloadToastData *p = progressRecord();
    // A speed of 1 byte per second or less gives no text, so 0.8 is hidden and 1.5 is shown.
    if (!p || !p->bytesPerSecond || *p->bytesPerSecond <= 1)
        return {};
    return LocaleFormat::current().bytesPerSecond(*p->bytesPerSecond);
}

QString PlayerDownloads::timeLeftText() const {
    const DownloadToastData *p = progressRecord();
    if (!p)
        return {};
    const std::optional<std::chrono::seconds> left = timeLeft(p->received, p->total, p->bytesPerSecond);
    return left ? LocaleFormat::current().shortDuration(*left) : QString();
}

// --- the notice ------------------------------------------------------------------

std::optional<DownloadToastData> PlayerDownloads::toast() const {
    if (!m_record || m_record->state == DownloadToastState::Progress)
        return std::nullopt;
    return m_record;
}

QString PlayerDownloads::toastTitleKey() const {
    if (!toastShown())
        return {};
    switch (m_record->state) {
    case DownloadToastState::Success:
        return QStringLiteral("player.downloadSaved");
    case DownloadToastState::Cancelled:
        return QStringLiteral("player.downloadCancelled");
    case DownloadToastState::Unsupported:
        return QStringLiteral("player.downloadUnsupported");
    case DownloadToastState::Error:
    case DownloadToastState::Progress:
        // An outcome without a title of its own falls through to the general failure title.
        break;
    }
    return QStringLiteral("player.downloadFailed");
}

bool PlayerDownloads::toastCanOpenFolder() const {
    return toastShown() && m_record->state == DownloadToastState::Success && m_record->fileName &&
           (m_record->filePath || m_record->folder);
}

QString PlayerDownloads::toastKey() const {
    if (!toastShown())
        return {};
    // A saved "film.mp4" gives "DownloadToastState.success-film.mp4"; a failure has no file name
    // and ends in the dash, as "DownloadToastState.error-".
    return toString(m_record->state) + QLatin1Char('-') + m_record->fileName.value_or(QString());
}

void PlayerDownloads::setRecord(std::optional<DownloadToastData> record) {
    // The notice's own timer: restarted when the notice gets an outcome of
    // another state than the one it runs for; stopped when it gets none.
    const std::optional<DownloadToastData> before = toast();
    m_record = std::move(record);
    const std::optional<DownloadToastData> now = toast();
    // A progress record counts as no notice too, so starting a new download stops the timer of the
    // last outcome. Clearing the state lets a second success in a row get its own 5 s.
    if (!now) {
        m_dismissTimer.cancel();
        m_scheduledFor.reset();
    } else if (now->state != m_scheduledFor) {
        m_scheduledFor = now->state;
        m_dismissTimer = m_scheduler.singleShot(kDisplayMs, [this] {
            if (toastShown() && m_screen.shown())
                dismiss();
        });
    }
    Q_EMIT progressChanged();
    // The notice is compared before and after, so a run of progress reports, where both are empty,
    // signals only progressChanged.
    if (before != now)
        Q_EMIT toastChanged();
}

void PlayerDownloads::dismiss() {
    if (m_screen.shown() && m_record)
        setRecord(std::nullopt);
}

void PlayerDownloads::openFolder() {
    if (!toastCanOpenFolder())
        return;
    // Prefers the full path, which lets the file manager show the file itself, and falls back to
    // its folder.
    if (m_record->filePath)
        fileManager().showFile(*m_record->filePath);
    else
        fileManager().openFolder(*m_record->folder);
}

void PlayerDownloads::close() {
    m_dismissTimer.cancel();
    m_scheduledFor.reset();
}

// --- the action -------------------------------------------------------------------

void PlayerDownloads::toggle() {
    if (!m_screen.shown() || m_screen.isLive())
        return;
    // Still true while the stream reopens after the transfer; a press then cancels nothing,
    // because the service has no running download.
    if (m_downloading) {
        if (const std::shared_ptr<PlayerSession> session = m_screen.session())
            session->downloads().cancel();
        return;
    }
    if (m_stopping)
        return; // the press before is stopping the player
    runDetached(toggleDownload());
}

QCoro::Task<> PlayerDownloads::toggleDownload() {
    const std::shared_ptr<PlayerSession> session = m_screen.session();
    const std::optional<MediaItem> item = m_screen.item();
    if (!session || !item)
        co_return;
    QPointer<PlayerDownloads> self(this);
    // Address, position and play state are read before the stop, because they are needed to bring
    // playback back afterwards.
    const QString url = item->streamUrl();
    const qint64 positionMs = session->player().state().positionMs;
    const bool wasPlaying = session->player().state().playing;

    m_stopping = true;
    bool stopped = true;
    try {
        QCoro::Task<> stopping = session->player().stop();
        co_await stopping;
    } catch (...) {
        // A failed stop does not prevent the download, but the stream is then not opened again at
        // the end.
        stopped = false;
    }
    if (!self)
        co_return;
    m_stopping = false;
    if (!m_screen.shown())
        co_return;

    // No wait lies between clearing m_stopping and setting this, so a press always finds one of
    // the two flags set.
    m_downloading = true;
    m_item = item;
    Q_EMIT downloadingChanged();
    // An empty report gives the overlay a record before the service sends its first one, and takes
    // down the notice of an earlier download.
    setRecord(DownloadToastData::progress(DownloadProgress{}));

    DownloadService::ProgressFn onProgress = [self](const DownloadProgress &report) {
        // A report that comes after the download was closed off must not overwrite the outcome
        // with progress.
        if (self && self->m_downloading && self->m_screen.shown())
            self->setRecord(DownloadToastData::progress(report));
    };
    std::optional<DownloadToastData> outcome;
    try {
        QCoro::Task<DownloadResult> downloading =
            session->downloads().download(std::move(onProgress), item->displayName(), url);
        const DownloadResult result = co_await downloading;
        outcome = DownloadToastData::saved(result);
    } catch (...) {
        outcome = DownloadToastData::failed(std::current_exception());
    }

    // Playback comes back where it was, in the state it was; not once the
    // screen has gone (its session is disposed).
    if (stopped && self && self->m_screen.shown()) {
        QCoro::Task<> reopening = ignoringFailure(session->open(url, positionMs));
        co_await reopening;
        // The reopen may take a while, so the screen is tested again before the pause. The pause
        // is asked for only when the video was paused before the download.
        if (!wasPlaying && self && self->m_screen.shown()) {
            QCoro::Task<> pausing = ignoringFailure(session->pauseByUser());
            co_await pausing;
        }
    }
    if (!self || !self->m_screen.shown())
        co_return;
    // Cleared before the signals go out, so that bindings reading the overlay's properties find
    // the download over.
    self->m_downloading = false;
    self->m_item.reset();
    self->setRecord(outcome);
    Q_EMIT self->downloadingChanged();
}

} // namespace morvet
