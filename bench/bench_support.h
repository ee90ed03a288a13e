#pragma once

// Shared pieces of the benchmark programs: input generators, child-process
// measurements and the figures table. Every figure is taken in a fresh child
// process, so its peak memory is that process's own and its memory is
// touched for the first time, as a user's would be.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace bench {

// Under callgrind (valgrind --tool=callgrind --dump-instr=no PROGRAM), ends a
// measured part: the instructions of every thread since the previous mark are
// written out under this name, which bench/callgrind_marks.py lists. Counts
// of instructions do not depend on the machine's load, unlike wall times.
// Does nothing outside callgrind.
inline void instructionMark(const char *name) {
#ifdef CALLGRIND_DUMP_STATS_AT
    CALLGRIND_DUMP_STATS_AT(name);
#else
    (void)name;
#endif
}

inline long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// CPU time (user + system, all threads) the process has used so far.
inline double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Wall and CPU time of one measured step, from its construction.
class Span {
public:
    Span() : m_cpuStart(bench::cpuMs()) { m_timer.start(); }
    double ms() const { return double(m_timer.nsecsElapsed()) / 1e6; }
    double cpuMs() const { return bench::cpuMs() - m_cpuStart; }

private:
    double m_cpuStart;
    QElapsedTimer m_timer;
};

// Prints the one JSON line a measuring child hands back: the step's wall
// time, its CPU time when measured (cpuMs >= 0), and the CPU time of the
// whole process so far.
inline void report(double ms, qint64 count, const QString &what, double cpuMs = -1) {
    QJsonObject o{{"ms", ms},
                  {"peak_kb", double(peakRssKb())},
                  {"count", double(count)},
                  {"what", what},
                  {"process_cpu_ms", bench::cpuMs()}};
    if (cpuMs >= 0)
        o.insert("cpu_ms", cpuMs);
    std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

// Another ecosystem's reader runs with nothing of ours preloaded into it.
inline QProcessEnvironment foreignEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("LD_PRELOAD");
    return env;
}

struct Figure {
    double ms = 0;
    double peakMb = 0;
    qint64 count = 0;
    double cpuMs = -1;        // the step's CPU time, -1 when not measured
    double processCpuMs = -1; // the whole process's, -1 when not reported
};

inline std::optional<Figure> runChild(const QString &program, const QStringList &args, bool foreign = false) {
    QProcess process;
    if (foreign)
        process.setProcessEnvironment(foreignEnvironment());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args);
    if (!process.waitForFinished(600'000) || process.exitCode() != 0) {
        std::fprintf(stderr, "measurement failed: %s %s\n", qPrintable(program), qPrintable(args.join(' ')));
        return std::nullopt;
    }
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    const QJsonObject o = QJsonDocument::fromJson(lines.last()).object();
    return Figure{o.value("ms").toDouble(), o.value("peak_kb").toDouble() / 1024.0,
                  qint64(o.value("count").toDouble()), o.value("cpu_ms").toDouble(-1),
                  o.value("process_cpu_ms").toDouble(-1)};
}

struct Row {
    QString name;
    std::vector<Figure> runs;
    Figure best() const {
        Figure b = runs.front();
        for (const Figure &f : runs) {
            b.ms = std::min(b.ms, f.ms);
            b.peakMb = std::min(b.peakMb, f.peakMb);
            b.cpuMs = std::min(b.cpuMs, f.cpuMs);
            b.processCpuMs = std::min(b.processCpuMs, f.processCpuMs);
        }
        return b;
    }
    double medianMs() const {
        std::vector<double> v;
        for (const Figure &f : runs)
            v.push_back(f.ms);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

// Best and median wall time, best CPU time of the step and of the whole
// process (user + system, all threads; "-" when not measured), peak memory.
inline void printRows(const std::vector<Row> &rows) {
    std::printf("%-46s %10s %10s %10s %10s %10s %10s\n", "", "best ms", "median ms", "CPU ms", "proc CPU",
                "peak MB", "count");
    auto cpu = [](double ms) { return ms < 0 ? QByteArray("-") : QByteArray::number(ms, 'f', 1); };
    for (const Row &row : rows) {
        if (row.runs.empty()) {
            std::printf("%-46s %10s\n", qPrintable(row.name), "failed");
            continue;
        }
        const Figure b = row.best();
        std::printf("%-46s %10.1f %10.1f %10s %10s %10.1f %10lld\n", qPrintable(row.name), b.ms, row.medianMs(),
                    cpu(b.cpuMs).constData(), cpu(b.processCpuMs).constData(), b.peakMb,
                    static_cast<long long>(b.count));
    }
}

// The Python interpreter for the comparison readers, if there is one.
inline QString python() {
    for (const char *name : {"python3", "python"}) {
        QProcess probe;
        probe.setProcessEnvironment(foreignEnvironment());
        probe.start(QString::fromLatin1(name), {"-c", "import xml.etree.ElementTree"});
        if (probe.waitForFinished(10'000) && probe.exitCode() == 0)
            return QString::fromLatin1(name);
    }
    return {};
}

inline QString scriptPath() { return QStringLiteral(MORVET_BENCH_DIR "/compare_parsers.py"); }

// Buffered writer for the generators (the inputs never sit in memory whole).
class Writer {
public:
    explicit Writer(const QString &path) : m_file(path) {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        m_buffer.reserve(1 << 20);
    }
    ~Writer() {
        flush();
        m_file.close();
    }
    Writer &operator<<(const QByteArray &text) {
        m_buffer += text;
        if (m_buffer.size() > (1 << 20) - 4096)
            flush();
        return *this;
    }
    Writer &operator<<(const char *text) { return *this << QByteArray(text); }
    qint64 written() const { return m_file.pos() + m_buffer.size(); }

private:
    void flush() {
        m_file.write(m_buffer);
        m_buffer.clear();
    }
    QFile m_file;
    QByteArray m_buffer;
};

} // namespace bench
