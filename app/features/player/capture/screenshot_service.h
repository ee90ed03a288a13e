#pragma once

#include "core/state/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace morvet {

class IPlayer;

// A saved player screenshot.
struct ScreenshotResult {
    QString file;
};

// The frame the player shows now as JPEG bytes: libmpv's raw screenshot,
// encoded on a worker. Nothing when there is no frame or it cannot be
// encoded.
QCoro::Task<std::optional<QByteArray>> frameAsJpeg(IPlayer &player);

// JPEG bytes of an image (on any thread); empty when it cannot be encoded.
QByteArray encodeJpeg(const QImage &image, int quality = 90);

// Saves the player's current frame as
// "<documents>/<slug>/screenshots/<title>_<yyyy-MM-dd_HH-mm-ss>.jpg", the
// title made safe as a file name (the slug for an empty one) and the time
// the local time of the AppScope's Clock. A file of that name is replaced.
class ScreenshotService {
public:
    explicit ScreenshotService(IPlayer &player);

    // The saved picture, or nothing (no frame, no folder, a failed write).
    // Never fails; logs nothing.
    QCoro::Task<std::optional<ScreenshotResult>> capture(QString title);

    // "<documents>/<slug>/screenshots", made with its parents when missing;
    // fails with AppError when it cannot be made.
    static QString ensureDirectory();

    // "<title>_<yyyy-MM-dd_HH-mm-ss>.jpg"
    static QString fileNameFor(const QString &title, const QDateTime &localTime, const QString &slug);

private:
    IPlayer &m_player;
};

} // namespace morvet
