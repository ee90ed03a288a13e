/*
 * Takes the player's current frame, encodes it as JPEG and saves it in the screenshots folder
 * under a name made of the title and the local time. Encoding and writing run on worker threads
 * while the coroutine waits, so the calling thread is not held up. Failures along the way of a
 * capture end as an empty result, which the caller shows as a failure notice.
 */
#include "features/player/capture/screenshot_service.h"

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/state/scheduler.h"
#include "core/utils/app_error.h"
#include "features/player/capture/download_names.h"
#include "features/player/engine/i_player.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

namespace morvet {

namespace {

QString screenshotsFolder() { return QDir(AppPaths::documentsSlugDir()).filePath(QStringLiteral("screenshots")); }

// Makes the folder and writes the picture through a temporary renamed into
// place (synced to disk by the commit). Gives the file, or nothing.
std::optional<QString> writePicture(QString folder, QString name, QByteArray jpeg) {
    // Succeeds as well when the folder already exists.
    if (!QDir().mkpath(folder))
        return std::nullopt;
    const QString target = QDir(folder).filePath(name);
    // The name comes partly from a title, so the joined path is checked before anything is opened
    // for writing.
    if (!isDirectlyInside(target, folder))
        return std::nullopt;
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return std::nullopt;
    // A short write, as on a full disk, drops the temporary, and a file already under the target
    // name stays as it was.
    if (file.write(jpeg) != jpeg.size()) {
        file.cancelWriting();
        return std::nullopt;
    }
    if (!file.commit())
        return std::nullopt;
    return target;
}

} // namespace

// Gives empty bytes for a null image or a failed encoding; frameAsJpeg() takes both as no picture.
QByteArray encodeJpeg(const QImage &image, int quality) {
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // JPEG has no alpha: the frame is drawn on black.
    const QImage opaque = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!writer.write(opaque))
        return {};
    return bytes;
}

QCoro::Task<std::optional<QByteArray>> frameAsJpeg(IPlayer &player) {
    QCoro::Task<std::optional<QImage>> shooting = player.screenshot();
    const std::optional<QImage> frame = co_await shooting;
    if (!frame || frame->isNull())
        co_return std::nullopt;
    // The worker gets its own QImage, which shares the pixels by reference count, so the frame
    // stays valid for as long as encoding needs it.
    QFuture<QByteArray> encoding = QtConcurrent::run(&encodeJpeg, *frame, 90);
    QByteArray jpeg = co_await encoding;
    if (jpeg.isEmpty())
        co_return std::nullopt;
    co_return jpeg;
}

ScreenshotService::ScreenshotService(IPlayer &player) : m_player(player) {}

QString ScreenshotService::ensureDirectory() {
    const QString folder = screenshotsFolder();
    // Throws where writePicture() returns nothing for the same failure, so callers of this method
    // need to handle an AppError.
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("cannot create the screenshots folder"));
    return folder;
}

// The time part looks like "_2024-05-01_20-15-09.jpg". It has whole seconds, so two captures of
// one title within the same second share a name and the later one replaces the earlier.
QString ScreenshotService::fileNameFor(const QString &title, const QDateTime &localTime, const QString &slug) {
    return sanitize(title, slug) + QLatin1Char('_') + localTime.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
           QStringLiteral(".jpg");
}

QCoro::Task<std::optional<ScreenshotResult>> ScreenshotService::capture(QString title) {
    std::optional<QByteArray> jpeg;
    try {
        QCoro::Task<std::optional<QByteArray>> taking = frameAsJpeg(m_player);
        jpeg = co_await taking;
    } catch (...) {
        co_return std::nullopt; // a disposed player has no frame
    }
    if (!jpeg)
        co_return std::nullopt;
    // The time is read once the frame is encoded, not at the press.
    const QString name = fileNameFor(title, appClock().nowLocal(), AppConfig::instance().slug);
    QFuture<std::optional<QString>> writing = QtConcurrent::run(&writePicture, screenshotsFolder(), name, *jpeg);
    const std::optional<QString> file = co_await writing;
    if (!file)
        co_return std::nullopt;
    co_return ScreenshotResult{*file};
}

} // namespace morvet
