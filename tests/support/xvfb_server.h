#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace morvet::test {

// A private X server (Xvfb) with a black root window, for starting a program
// on a real display and looking at what it shows. The server picks its own
// display number; it ends with this object.
class XvfbServer {
public:
    explicit XvfbServer(int width = 1280, int height = 800);
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    bool isRunning() const { return !m_display.isEmpty(); }
    QString display() const { return m_display; } // ":N"

    // The whole screen as it is now (through ffmpeg's X11 capture); a null
    // image when it cannot be read.
    QImage grab() const;

    // Grabs the screen until seen(image) holds or timeoutMs pass; the last
    // image grabbed (null when none could be).
    QImage grabUntil(const std::function<bool(const QImage &)> &seen, int timeoutMs = 60'000) const;

private:
    QProcess m_server;
    QString m_display;
    int m_width;
    int m_height;
};

// The environment for a program that a test starts on such a display: this
// process's own without the test programs' scene graph and logging settings,
// and a sanitized program keeps fast allocation stacks (with full ones Mesa's
// software OpenGL draws its first window too late for the tests' waits).
QProcessEnvironment programEnvironment();

// True when the image holds a pixel of this colour (each channel within 6).
bool containsColour(const QImage &image, QRgb colour);

} // namespace morvet::test
