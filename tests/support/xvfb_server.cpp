/*
 * Runs Xvfb as a child process and takes pictures of its screen with a separate ffmpeg process for
 * each grab. The constructor blocks until the server has reported its display number; an empty
 * display name marks a failed start, and grab() then returns a null image without starting ffmpeg.
 * grabUntil() repeats grab() until the caller's check accepts a picture, for which
 * containsColour() can serve.
 */
#include "support/xvfb_server.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cstdlib>

namespace morvet::test {

XvfbServer::XvfbServer(int width, int height) : m_width(width), m_height(height) {
    // -displayfd 1: the server writes the display number it found free to its
    // standard output once it accepts clients.
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(width).arg(height),
                                             QStringLiteral("-br"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server.waitForStarted(10'000))
        return;
    QByteArray number;
    QDeadlineTimer deadline(30'000);
    // The number may come in parts: "9" and then "9\n" give ":99", and without the newline it is
    // not trusted as complete. The short waits let the loop notice a dead server or the deadline.
    while (!number.contains('\n') && m_server.state() == QProcess::Running && !deadline.hasExpired()) {
        m_server.waitForReadyRead(100);
        number += m_server.readAllStandardOutput();
    }
    if (number.contains('\n'))
        m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
}

XvfbServer::~XvfbServer() {
    if (m_server.state() == QProcess::Running) {
        // A polite end first, which lets the X server remove its lock file and socket; kill() is
        // for one that does not react.
        m_server.terminate();
        if (!m_server.waitForFinished(10'000))
            m_server.kill();
    }
    m_server.waitForFinished(5'000);
}

QImage XvfbServer::grab() const {
    if (m_display.isEmpty())
        return {};
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-video_size"),
                  QStringLiteral("%1x%2").arg(m_width).arg(m_height), QStringLiteral("-i"), m_display,
                  QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("image2pipe"),
                  QStringLiteral("-vcodec"), QStringLiteral("png"), QStringLiteral("-")});
    // False as well when ffmpeg could not be started, so a missing program gives a null image.
    if (!ffmpeg.waitForFinished(30'000) || ffmpeg.exitCode() != 0)
        return {};
    return QImage::fromData(ffmpeg.readAllStandardOutput(), "PNG");
}

// Grabs at least once, even with a timeout of 0. The deadline is checked only between grabs, so a
// slow grab can overrun it.
QImage XvfbServer::grabUntil(const std::function<bool(const QImage &)> &seen, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    QImage image;
    do {
        image = grab();
        if (!image.isNull() && seen(image))
            return image;
        QThread::msleep(250);
    } while (!deadline.hasExpired());
    return image;
}

bool containsColour(const QImage &image, QRgb colour) {
    // In this format each pixel is one QRgb, which the cast below relies on. A null image has no
    // rows and gives false.
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb p = line[x];
            // A channel of 200 accepts 194 to 206; all three must fit in the same pixel.
            if (std::abs(qRed(p) - qRed(colour)) <= 6 && std::abs(qGreen(p) - qGreen(colour)) <= 6 &&
                std::abs(qBlue(p) - qBlue(colour)) <= 6)
                return true;
        }
    }
    return false;
}

QProcessEnvironment programEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test programs' own settings: the program draws as on a desktop, and
    // says why when its window system fails it.
    env.remove(QStringLiteral("QT_QUICK_BACKEND"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    QString options = env.value(QStringLiteral("ASAN_OPTIONS"));
    // Changed only when the option is already there; the other options in the string stay as they
    // are.
    if (options.contains(QStringLiteral("fast_unwind_on_malloc=0"))) {
        options.replace(QStringLiteral("fast_unwind_on_malloc=0"), QStringLiteral("fast_unwind_on_malloc=1"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), options);
    }
    return env;
}

} // namespace morvet::test
