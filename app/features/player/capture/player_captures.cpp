/*
 * Takes a screenshot through the session's screenshot service and holds the notice that reports
 * it. A capture runs as a detached coroutine, and its result reaches the notice only while this
 * object lives and the screen is shown. Changes to the notice go through setToast(), which also
 * starts and stops the dismiss timer.
 */
#include "features/player/capture/player_captures.h"

#include "core/platform/file_manager.h"
#include "core/utils/detached.h"
#include "features/player/engine/player_session.h"

#include <QPointer>

namespace morvet {

PlayerCaptures::PlayerCaptures(PlayerScreenLink screen, Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_screen(std::move(screen)), m_scheduler(scheduler) {}

void PlayerCaptures::capture() {
    if (m_screen.shown())
        runDetached(captureScreenshot());
}

QCoro::Task<> PlayerCaptures::captureScreenshot() {
    const std::shared_ptr<PlayerSession> session = m_screen.session();
    const std::optional<MediaItem> item = m_screen.item();
    if (!session || !item)
        co_return;
    QPointer<PlayerCaptures> self(this);
    // The item's name is read before the wait, so the file is named after what was playing at the
    // press.
    QCoro::Task<std::optional<ScreenshotResult>> capturing = session->screenshots().capture(item->name());
    const std::optional<ScreenshotResult> result = co_await capturing;
    // The wait may outlive this object, so self is tested before any member is touched.
    if (!self || !self->m_screen.shown())
        co_return;
    self->setToast(ScreenshotToastData::of(result));
}

void PlayerCaptures::dismiss() {
    if (m_screen.shown())
        setToast(std::nullopt);
}

void PlayerCaptures::openFolder() {
    if (m_toast && m_toast->folder)
        fileManager().openFolder(*m_toast->folder);
}

void PlayerCaptures::close() {
    m_dismissTimer.cancel();
    m_scheduledFor.reset();
}

void PlayerCaptures::setToast(std::optional<ScreenshotToastData> toast) {
    if (!toast) {
        // Forgetting the name lets the next notice start a full 4 s even when its name is the
        // same, as with two failures both named "error".
        m_dismissTimer.cancel();
        m_scheduledFor.reset();
    } else if (toast->fileName != m_scheduledFor) {
        m_scheduledFor = toast->fileName;
        m_dismissTimer = m_scheduler.singleShot(kDisplayMs, [this] {
            if (m_toast && m_screen.shown())
                dismiss();
        });
    }
    if (toast == m_toast)
        return;
    m_toast = std::move(toast);
    Q_EMIT toastChanged();
}

} // namespace morvet
