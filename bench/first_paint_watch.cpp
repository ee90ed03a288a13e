// Measures, from outside, how long a program takes from its start to its
// first painted frame on an X server (the start-up benchmark runs it under a
// private Xvfb whose root window is black).
//
//   first_paint_watch [--timeout-ms N] [--log FILE] [--maps FILE] PROGRAM [ARGS...]
//
// It waits until the screen is unpainted, starts PROGRAM, and reads a set of
// screen rows from the X server again and again until one of their pixels is
// neither black (nothing there yet) nor the windows' clear colour #0B0B0F (a
// window without its content). Prints one JSON line {"first_paint_ms": ...}
// and terminates PROGRAM. With --maps, the files PROGRAM has mapped at its
// first frame (its libraries and plugins) are written to FILE, one a line. The watched program is not changed in any way: no
// variable, option or hook of its own is involved.
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <QSet>

#include <cstdio>

namespace {

constexpr QRgb kClearColour = 0x0B0B0F;
constexpr int kRows = 24;

// True when any sampled pixel shows content.
bool painted(QScreen *screen) {
    const QRect area = screen->geometry();
    for (int i = 0; i < kRows; ++i) {
        const int y = area.top() + (area.height() * (2 * i + 1)) / (2 * kRows);
        const QImage row = screen->grabWindow(0, area.left(), y, area.width(), 1).toImage();
        for (int x = 0; x < row.width(); ++x) {
            const QRgb pixel = row.pixel(x, 0) & 0xFFFFFF;
            if (pixel != 0 && pixel != kClearColour)
                return true;
        }
    }
    return false;
}

void writeMappedFiles(qint64 pid, const QString &path) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QFile out(path);
    if (!maps.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QSet<QByteArray> seen;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf(" /");
        if (slash < 0)
            continue;
        const QByteArray file = line.mid(slash + 1).trimmed();
        if (!seen.contains(file)) {
            seen.insert(file);
            out.write(file + '\n');
        }
    }
}

int fail(const char *message) {
    std::fprintf(stderr, "first_paint_watch: %s\n", message);
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    qint64 timeoutMs = 30'000;
    QString logFile = QStringLiteral("/dev/null");
    QString mapsFile;
    while (args.size() >= 2 && args.first().startsWith(QStringLiteral("--"))) {
        const QString option = args.takeFirst();
        const QString value = args.takeFirst();
        if (option == QStringLiteral("--timeout-ms"))
            timeoutMs = value.toLongLong();
        else if (option == QStringLiteral("--log"))
            logFile = value;
        else if (option == QStringLiteral("--maps"))
            mapsFile = value;
        else
            return fail("unknown option");
    }
    if (args.isEmpty())
        return fail("usage: first_paint_watch [--timeout-ms N] [--log FILE] [--maps FILE] PROGRAM [ARGS...]");
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || QGuiApplication::platformName() != QStringLiteral("xcb"))
        return fail("needs an X server (DISPLAY)");

    QElapsedTimer clearing;
    clearing.start();
    while (painted(screen)) {
        if (clearing.elapsed() > 10'000)
            return fail("the screen is not black before the start");
        QThread::msleep(20);
    }

    QProcess program;
    program.setStandardOutputFile(logFile, QIODevice::Append);
    program.setStandardErrorFile(logFile, QIODevice::Append);
    program.setProgram(args.takeFirst());
    program.setArguments(args);

    QElapsedTimer clock;
    clock.start();
    program.start();
    if (!program.waitForStarted(10'000))
        return fail("the program did not start");
    qint64 firstPaintMs = -1;
    while (clock.elapsed() < timeoutMs) {
        if (painted(screen)) {
            firstPaintMs = clock.elapsed();
            if (!mapsFile.isEmpty())
                writeMappedFiles(program.processId(), mapsFile);
            break;
        }
        QCoreApplication::processEvents();
        if (program.state() == QProcess::NotRunning)
            break;
        QThread::usleep(500);
    }

    program.terminate();
    if (!program.waitForFinished(10'000)) {
        program.kill();
        program.waitForFinished(5'000);
    }
    if (firstPaintMs < 0)
        return fail("no painted frame (the program ended or timed out)");
    const QJsonObject figures{{QStringLiteral("first_paint_ms"), double(firstPaintMs)}};
    std::printf("%s\n", QJsonDocument(figures).toJson(QJsonDocument::Compact).constData());
    return 0;
}
