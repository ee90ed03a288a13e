// Reading a 100 MB XMLTV guide (1,000 channels, 300,000 programmes with
// titles, descriptions, categories and zone offsets) into EpgPrograms,
// against Python's ElementTree (whole tree, iterparse) and expat readers
// on the same file in the same run, with the floor of reading the file into
// memory once; and the same guide gzip-compressed once and twice, inflated
// as it is read (its memory should be the plain file's and the inflaters'
// buffers).
//
//   xmltv_bench [programmes] [runs]
//   xmltv_bench --generate FILE [programmes]   (only writes the input)
#include "bench_support.h"

#include "features/epg/xmltv_parser.h"

#include <QTemporaryDir>

#include <zlib.h>

using namespace morvet;

namespace {

// Titles and words go into the XML as they stand, so an ampersand has to be written here as an
// entity already. The list's length is tied to the n % 10 that indexes it; a shorter list would be
// read past its end.
const char *const kTitles[] = {"Akşam Haberleri", "Premier League Live", "Documentary: The Deep Sea",
                               "Morning Show", "Kids Club", "Film: The Long Road Home", "Weather &amp; Traffic",
                               "Music Non-Stop", "Late Night Talk", "Dizi: Yeni Bölüm"};
const char *const kCategories[] = {"News", "Sports", "Documentary", "Entertainment", "Kids", "Movie", "Music",
                                   "Series", "Talk", "Weather"};
// Indexed by c % 5, so the five offsets take turns over the channels and one channel keeps the
// same offset throughout.
const char *const kZones[] = {"+0000", "+0100", "+0300", "-0500", "+0530"};
// Exactly 32 entries, to match the next() % 32 that picks from them.
const char *const kWords[] = {"a",      "story",   "about",  "the",     "city",  "and",    "its",     "people",
                              "who",    "live",    "between", "hope",   "fear",  "during", "one",     "long",
                              "winter", "while",   "their",  "friends", "try",   "to",     "change",  "everything",
                              "güzel",  "şehir",   "hayat",  "ve",      "umut",  "yeni",   "bölüm",   "&amp;"};

// The text depends on nothing but the programme count: with the same count, every call writes the
// same guide. Any added, dropped or reordered call of next() changes everything written after it.
void generateGuide(const QString &path, int programmes) {
    bench::Writer out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
           "<tv generator-info-name=\"bench\">\n";
    const int channels = 1000;
    for (int c = 0; c < channels; ++c) {
        const QByteArray id = "channel" + QByteArray::number(c) + ".example";
        out << "  <channel id=\"" << id << "\">\n    <display-name lang=\"en\">Channel " << QByteArray::number(c)
            << "</display-name>\n    <icon src=\"http://logo.example.net/" << QByteArray::number(c)
            << ".png\"/>\n  </channel>\n";
    }
    // Whole division: 300,000 gives 300 programmes a channel, 1,500 gives 1 (1,000 in all), and a
    // count under 1,000 gives channels without programmes.
    const int perChannel = programmes / channels;
    quint32 seed = 12345;
    auto next = [&seed]() {
        // A linear congruential generator that relies on quint32 wrapping at 2^32. The low bits of
        // such a generator repeat after short periods, so the lowest eight are dropped before
        // callers take a remainder.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int c = 0; c < channels; ++c) {
        const QByteArray id = "channel" + QByteArray::number(c) + ".example";
        const char *zone = kZones[c % 5];
        // The clock digits are the same for every channel and the zone is only appended, so the
        // instants differ: "20240501000000 +0300" is 21:00 UTC on 30 April.
        qint64 t = QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        for (int p = 0; p < perChannel; ++p) {
            // 30 to 90 minutes in quarter-hour steps: a draw of 2 gives 1800 + 1800 = 3600
            // seconds.
            const qint64 length = 1800 + 900 * (next() % 5);
            auto stamp = [](qint64 secs) {
                return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString("yyyyMMddHHmmss").toLatin1();
            };
            // A number unique in the whole guide, which keeps titles distinct. With 300 a channel,
            // channel 2's programme 5 is 605: title 5 followed by "605", category 5 ("Movie") and,
            // being odd, no second category.
            const int n = c * perChannel + p;
            out << "  <programme start=\"" << stamp(t) << " " << zone << "\" stop=\"" << stamp(t + length) << " "
                << zone << "\" channel=\"" << id << "\">\n";
            out << "    <title lang=\"en\">" << kTitles[n % 10] << " " << QByteArray::number(n) << "</title>\n";
            out << "    <desc lang=\"en\">";
            // 12 to 24 words.
            const int words = 12 + int(next() % 13);
            for (int w = 0; w < words; ++w) {
                if (w)
                    out << " ";
                out << kWords[next() % 32];
            }
            out << ".</desc>\n";
            out << "    <category lang=\"en\">" << kCategories[n % 10] << "</category>\n";
            // Every other programme has two categories, and they can be equal: 604 gets "Kids" and
            // "Movie", but 6 gets "Music" twice, as (3 + 3) % 10 is 6 again.
            if (n % 2 == 0)
                out << "    <category lang=\"en\">" << kCategories[(n / 2 + 3) % 10] << "</category>\n";
            out << "  </programme>\n";
            // The next programme starts where this one stops, so a channel's schedule has neither
            // gaps nor overlaps.
            t += length;
        }
    }
    out << "</tv>\n";
}

// A gzip-compressed copy of a file, as guide providers publish it.
void gzipFile(const QString &from, const QString &to) {
    QFile in(from);
    in.open(QIODevice::ReadOnly);
    gzFile out = gzopen(QFile::encodeName(to).constData(), "wb6");
    QByteArray chunk;
    // Copies 1 MiB at a time, so the guide is never whole in memory here; an empty read ends the
    // loop.
    while (!(chunk = in.read(1 << 20)).isEmpty())
        gzwrite(out, chunk.constData(), unsigned(chunk.size()));
    // Writes out what zlib still buffers and the gzip trailer; without it the copy would be cut
    // short.
    gzclose(out);
}

// One figure in this process: the wall and CPU time of the step; the
// report also gives the process's CPU time up to then, start-up and the
// release of what was read included.
int measure(const QString &mode, const QString &path) {
    if (mode == "baseline") { // nothing read: the process with Qt and libApp loaded
        bench::report(0, 0, mode, 0);
        return 0;
    }
    double ms = 0;
    double cpuMs = 0;
    qint64 count = 0;
    {
        // Started before the file is opened, so opening counts towards the time.
        const bench::Span span;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Both live until the block ends. In "memory" mode the file's bytes are therefore still
        // held while the programmes are built, and the peak covers the two together.
        QByteArray bytes;
        QList<EpgProgram> programs;
        if (mode == "floor") {
            bytes = file.readAll();
            // Bytes here, programmes in the other modes.
            count = bytes.size();
        } else if (mode == "file") {
            programs = XmltvParser::parse(file);
            count = programs.size();
        } else if (mode == "memory") {
            bytes = file.readAll();
            programs = XmltvParser::parse(bytes);
            count = programs.size();
        } else if (mode == "gzip" || mode == "gzip2") {
            // The two modes make the same call; they differ in the file the parent passes and the
            // name reported. The parser is given only the path, not the number of layers.
            programs = XmltvParser::parseFile(path);
            count = programs.size();
        }
        // Taken while the data is still alive, so freeing it is not part of these two figures.
        ms = span.ms();
        cpuMs = span.cpuMs();
    } // what was read is released here
    bench::report(ms, count, mode, cpuMs);
    return 0;
}

} // namespace

// Plays three parts: a child that measures one mode, a generator, and otherwise the parent that
// makes the inputs and starts this same executable once per figure. A process's peak memory never
// falls, so readers sharing a process would hide each other's.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Must come before the counts are parsed, or a child would take itself for a parent.
    if (args.size() == 4 && args[1] == "--measure")
        return measure(args[2], args[3]);
    if (args.size() >= 3 && args[1] == "--generate") {
        generateGuide(args[2], args.size() > 3 ? args[3].toInt() : 300'000);
        return 0;
    }

    const int programmes = args.size() > 1 ? args[1].toInt() : 300'000;
    const int runs = args.size() > 2 ? args[2].toInt() : 3;
    // Removes the guide and both compressed copies when main returns, so it has to outlive the
    // runs.
    QTemporaryDir dir;
    const QString path = dir.filePath("guide.xml");
    generateGuide(path, programmes);
    const QString gzipped = path + ".gz";
    const QString twice = gzipped + ".gz";
    gzipFile(path, gzipped);
    gzipFile(gzipped, twice);
    std::printf("XMLTV guide: %d programmes, %.1f MB (%.1f MB gzip-compressed), %d runs each (fresh process per "
                "run)\n",
                programmes, double(QFile(path).size()) / 1e6, double(QFile(gzipped).size()) / 1e6, runs);

    const QString self = app.applicationFilePath();
    const QString py = bench::python();
    // The order must match the enum below, whose values index this list.
    std::vector<bench::Row> rows = {{"start-up only (Qt and libApp loaded)", {}},
                                    {"floor: read the file into memory once", {}},
                                    {"Morvet: stream the file into EpgPrograms", {}},
                                    {"Morvet: read into memory, then parse", {}},
                                    {"Python 3 ElementTree whole tree", {}},
                                    {"Python 3 ElementTree iterparse", {}},
                                    {"Python 3 expat callbacks", {}},
                                    {"Morvet: stream the .xml.gz file, inflated", {}},
                                    {"Morvet: stream a twice-compressed file", {}}};
    // In the order of Tree, Iter and Expat, since a result is stored at Tree + m.
    const char *const pyModes[] = {"xmltv-tree", "xmltv-iter", "xmltv-expat"};
    enum { Baseline, Floor, Ours, OursMemory, Tree, Iter, Expat, Gzip, Gzip2 };
    // Each round runs every reader once. A child that yields no figure adds nothing, so a row may
    // hold fewer runs than asked for, or none; hence the checks for empty rows below.
    for (int r = 0; r < runs; ++r) {
        if (auto f = bench::runChild(self, {"--measure", "baseline", path}))
            rows[Baseline].runs.push_back(*f);
        if (auto f = bench::runChild(self, {"--measure", "floor", path}))
            rows[Floor].runs.push_back(*f);
        if (auto f = bench::runChild(self, {"--measure", "file", path}))
            rows[Ours].runs.push_back(*f);
        if (auto f = bench::runChild(self, {"--measure", "memory", path}))
            rows[OursMemory].runs.push_back(*f);
        if (auto f = bench::runChild(self, {"--measure", "gzip", gzipped}))
            rows[Gzip].runs.push_back(*f);
        if (auto f = bench::runChild(self, {"--measure", "gzip2", twice}))
            rows[Gzip2].runs.push_back(*f);
        if (!py.isEmpty())
            for (int m = 0; m < 3; ++m)
                if (auto f = bench::runChild(py, {bench::scriptPath(), pyModes[m], path}, true))
                    rows[Tree + m].runs.push_back(*f);
    }
    bench::printRows(rows);
    if (!rows[Ours].runs.empty()) {
        const bench::Figure ours = rows[Ours].best();
        // Zero stands for "no Python time yet". Times of 9000, 6000 and 7000 ms leave 9000, 6000,
        // 6000; without Python it stays zero and the speed line is left out.
        double fastest = 0;
        for (int m = Tree; m <= Expat; ++m)
            if (!rows[m].runs.empty())
                fastest = fastest == 0 ? rows[m].best().ms : std::min(fastest, rows[m].best().ms);
        if (fastest > 0)
            std::printf("speed: %.1fx faster than the fastest Python reader (target >= 10x)\n", fastest / ours.ms);
        if (!rows[Tree].runs.empty())
            std::printf("memory: %.0f%% of the whole-tree reader's peak (target <= 25%%, about 265 MB)\n",
                        100.0 * ours.peakMb / rows[Tree].best().peakMb);
        if (!rows[Baseline].runs.empty())
            std::printf("memory above start-up: Morvet %.1f MB\n", ours.peakMb - rows[Baseline].best().peakMb);
        if (!rows[Floor].runs.empty())
            std::printf("Morvet takes %.1fx the floor\n", ours.ms / rows[Floor].best().ms);
        // No newline yet: the start-up share may follow on the same line.
        std::printf("CPU: Morvet's read %.0f ms, its whole process %.0f ms (target <= 2000 ms)", ours.cpuMs,
                    ours.processCpuMs);
        if (!rows[Baseline].runs.empty())
            std::printf(", of which start-up alone %.0f ms", rows[Baseline].best().processCpuMs);
        std::printf("\n");
        // The sign is always printed; a negative difference means a lower peak than the plain
        // file's.
        for (int m : {Gzip, Gzip2})
            if (!rows[m].runs.empty())
                std::printf("%s: peak %.1f MB, %+.1f MB against the plain file (target: no more than the "
                            "inflaters' buffers, under 1 MB a layer)\n",
                            m == Gzip ? "gzip" : "twice gzip", rows[m].best().peakMb,
                            rows[m].best().peakMb - ours.peakMb);
    }
    return 0;
}
