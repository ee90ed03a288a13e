#include "core/utils/log.h"

#include "core/config/app_config.h"
#include "core/utils/redact.h"

#include <QLoggingCategory>

#include <atomic>
#include <cstdio>

namespace morvet::log {

namespace {

void printLine(const QString &line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::atomic<Sink> g_sink{&printLine};

#ifdef QT_NO_DEBUG
Q_LOGGING_CATEGORY(traceCategory, "morvet.trace", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(traceCategory, "morvet.trace", QtDebugMsg)
#endif

} // namespace

bool tracing() { return traceCategory().isDebugEnabled(); }

void trace(const QString &text) {
    if (tracing())
        app(text);
}

void raw(const QString &line) { g_sink.load()(redact(line)); }

void app(const QString &text) {
    raw(QLatin1Char('[') + AppConfig::instance().appName + QStringLiteral("] ") + text);
}

void tagged(const QString &tag, const QString &text) {
    raw(QLatin1Char('[') + tag + QStringLiteral("] ") + text);
}

Sink setSinkForTesting(Sink sink) { return g_sink.exchange(sink ? sink : &printLine); }

} // namespace morvet::log
