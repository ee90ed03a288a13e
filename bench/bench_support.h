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

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace bench {

inline long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Prints the one JSON line a measuring child hands back.
inline void report(double ms, qint64 count, const QString &what) {
    QJsonObject o{{"ms", ms}, {"peak_kb", double(peakRssKb())}, {"count", double(count)}, {"what", what}};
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
                  qint64(o.value("count").toDouble())};
}

struct Row {
    QString name;
    std::vector<Figure> runs;
    Figure best() const {
        Figure b = runs.front();
        for (const Figure &f : runs) {
            b.ms = std::min(b.ms, f.ms);
            b.peakMb = std::min(b.peakMb, f.peakMb);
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

inline void printRows(const std::vector<Row> &rows) {
    std::printf("%-46s %10s %10s %10s %10s\n", "", "best ms", "median ms", "peak MB", "count");
    for (const Row &row : rows) {
        if (row.runs.empty()) {
            std::printf("%-46s %10s\n", qPrintable(row.name), "failed");
            continue;
        }
        const Figure b = row.best();
        std::printf("%-46s %10.1f %10.1f %10.1f %10lld\n", qPrintable(row.name), b.ms, row.medianMs(), b.peakMb,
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
