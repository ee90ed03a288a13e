/*
 * Keeps the state of an image viewer and saves the current image through a coroutine that can
 * outlive the viewer. Setters emit only on a real change, and key handling just returns an action
 * for the caller to carry out. The shared m_open flag links close(), the destructor, the notice
 * timer and a running save: once it is false, late callbacks leave the model alone.
 */
#include "shared/widgets/viewer/image_viewer_model.h"

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "core/state/app_scope.h"
#include "core/utils/app_error.h"
#include "core/utils/log.h"
#include "shared/widgets/notices/error_reporter.h"
#include "shared/widgets/viewer/photo_saver.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace morvet {

Scheduler &viewScheduler() {
    return AppScope::current().service<Scheduler>([] { return std::make_unique<QtScheduler>(); });
}

ImageViewerModel::ImageViewerModel(QObject *parent) : QObject(parent) {}

// A suspended save holds its own reference to the flag, so it can still read it after the model is
// gone.
ImageViewerModel::~ImageViewerModel() { *m_open = false; }

void ImageViewerModel::setUrls(const QStringList &urls) {
    if (urls == m_urls)
        return;
    m_urls = urls;
    Q_EMIT urlsChanged();
    // The counter includes the list size but is notified by indexChanged, so a new list must emit
    // that too. The index itself stays as it was.
    Q_EMIT indexChanged();
}

void ImageViewerModel::setTitle(const QString &title) {
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void ImageViewerModel::setIndex(int index) {
    if (index == m_index)
        return;
    m_index = index;
    Q_EMIT indexChanged();
}

QString ImageViewerModel::counter() const {
    const LocaleFormat format = LocaleFormat::current();
    // The index starts at zero, so index 0 of five images reads "1 / 5".
    return format.integer(m_index + 1) + QStringLiteral(" / ") + format.integer(m_urls.size());
}

QString ImageViewerModel::saveTooltip() const {
    return m_busy ? morvet::tr(QStringLiteral("imageViewer.saving")) : morvet::tr(QStringLiteral("imageViewer.save"));
}

QString ImageViewerModel::closeTooltip() const { return morvet::tr(QStringLiteral("common.close")); }

int ImageViewerModel::handleKey(int key, bool autoRepeat) const {
    if (key != Qt::Key_Escape && key != Qt::Key_Left && key != Qt::Key_Right)
        return PassOn;
    // Tested before the actions, so holding an arrow moves one page and the repeats are swallowed.
    if (autoRepeat)
        return Consume;
    if (key == Qt::Key_Escape)
        return Close;
    if (key == Qt::Key_Left)
        return m_index >= 1 ? Previous : Consume;
    // With three images, index 2 is the last and Right is consumed. The size is signed, so an
    // empty list compares with -1 and also consumes.
    return m_index < m_urls.size() - 1 ? Next : Consume;
}

void ImageViewerModel::save() { runDetached(saveCurrent()); }

void ImageViewerModel::close() {
    *m_open = false;
    m_noticeTimer.cancel();
}

void ImageViewerModel::showNotice(const QString &text) {
    // Otherwise the previous notice's timer would clear the new text early.
    m_noticeTimer.cancel();
    m_notice = text;
    Q_EMIT noticeChanged();
    QPointer<ImageViewerModel> self(this);
    m_noticeTimer = viewScheduler().singleShot(kNoticeMs, [self] {
        if (!self || !*self->m_open)
            return;
        self->m_notice.clear();
        Q_EMIT self->noticeChanged();
    });
}

void ImageViewerModel::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

QCoro::Task<> ImageViewerModel::saveCurrent() {
    // The busy check keeps saves to one at a time, and the range check covers an empty list or an
    // index left beyond a shorter one.
    if (m_busy || m_index < 0 || m_index >= m_urls.size())
        co_return;
    // Copied, because the list and the index may change while the download is suspended.
    const QString address = m_urls.at(m_index);
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))) {
        showNotice(morvet::tr(QStringLiteral("imageViewer.unsupported")));
        co_return;
    }
    // Set before the first suspension, so that a second call meets the guard above.
    setBusy(true);
    // The model may be destroyed during the download, so the code after it relies on these local
    // copies.
    QPointer<ImageViewerModel> self(this);
    const std::shared_ptr<bool> open = m_open;
    const auto visible = [self, open] { return self && *open; };

    const QString folder = photoFolder(AppPaths::documents(), AppConfig::instance().slug, m_title);
    const QString fileName = photoFileName(m_title, m_index, address);
    const QString target = QDir::cleanPath(QDir(folder).filePath(fileName));
    // The title and address feed into the path, so the cleaned target must lie inside the folder
    // before the download starts. This exit has to clear busy itself.
    if (!photoTargetInside(target, folder)) {
        showNotice(morvet::tr(QStringLiteral("imageViewer.badTarget")));
        setBusy(false);
        co_return;
    }
    bool saved = false;
    try {
        QCoro::Task<> download = downloadPhoto(address, target);
        co_await std::move(download);
        saved = true;
    } catch (const AppError &error) {
        log::app(QStringLiteral("image save failed: ") + error.message());
    }
    // Must come before any member is used after the wait; a closed viewer gets no notice.
    if (!visible())
        co_return;
    showNotice(saved ? morvet::tr(QStringLiteral("imageViewer.saved"), {{QStringLiteral("file"), QFileInfo(target).fileName()}})
                     : morvet::tr(QStringLiteral("imageViewer.saveFailed")));
    setBusy(false);
}

} // namespace morvet
