/*
 * Routes log lines into one shared, mutex-guarded list while a LogCapture lives, then puts back
 * the sink it replaced.
 */
#include "support/log_capture.h"

#include <QMutex>

namespace morvet::test {

namespace {
QMutex g_mutex;
QStringList g_lines;
void capture(const QString &line) {
    QMutexLocker lock(&g_mutex);
    g_lines.append(line);
}
} // namespace

LogCapture::LogCapture() {
    QMutexLocker lock(&g_mutex);
    // The list outlives each capture, so lines from an earlier one would otherwise show up here.
    g_lines.clear();
    m_previous = log::setSinkForTesting(&capture);
}

LogCapture::~LogCapture() { log::setSinkForTesting(m_previous); }

QStringList LogCapture::lines() const {
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

bool LogCapture::contains(const QString &fragment) const {
    const QStringList all = lines();
    for (const QString &line : all) {
        if (line.contains(fragment))
            return true;
    }
    return false;
}

} // namespace morvet::test
