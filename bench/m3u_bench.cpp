// Reading a 100,000-entry panel-style playlist (about 21 MB) from a local
// file: read + parse + toMediaItems, against Python's plain line-splitting
// reader on the same file in the same run, with the floor of reading the
// file into memory once; and the same with every stream and logo address
// turned into the template of the playlist's account, as the repository
// stores a panel's playlist.
//
//   m3u_bench [entries] [runs]
//   m3u_bench --generate FILE [entries]   (only writes the input)
#include "bench_support.h"

#include "features/sources/m3u_parser.h"
#include "features/sources/m3u_playlist_loader.h"
#include "features/sources/xtream_api.h"

#include <QTemporaryDir>

using namespace morvet;

namespace {

const char *const kCountries[] = {"TR", "UK", "DE", "FR", "US", "IT", "ES", "NL"};
const char *const kGroups[] = {"News", "Sports", "Movies", "Kids", "Music", "Documentary", "Entertainment"};

// Writes the same text for the same number of entries, with no random part. Entry 7, for example,
// is a movie named "NL: Movie 100007 (2021)" in the group "NL | News", with an empty tvg-id and an
// address ending in 100007.mkv.
void generatePlaylist(const QString &path, int entries) {
    bench::Writer out(path);
    out << "#EXTM3U\n";
    for (int i = 0; i < entries; ++i) {
        // Starting at 100000 keeps the number at six digits for up to 900,000 entries, so the
        // entries stay about equally long.
        const QByteArray n = QByteArray::number(100000 + i);
        const QByteArray cc = kCountries[i % 8];
        // The country changes with each entry and the group name every 50 entries, which gives 8 x
        // 7 = 56 different groups once there are 350 entries.
        const QByteArray group = cc + " | " + kGroups[(i / 50) % 7];
        // The last three of every ten entries are movies, the other seven are live channels.
        const bool movie = i % 10 >= 7;
        const QByteArray name = cc + ": " + (movie ? "Movie " : "Channel ") + n + (movie ? " (2021)" : " HD");
        out << "#EXTINF:-1 tvg-id=\"" << (movie ? "" : "ch" + n + "." + cc.toLower()) << "\" tvg-name=\"" << name
            << "\" tvg-logo=\"http://logo.example.net/" << (movie ? "p/" : "c/") << n
            << ".png\" group-title=\"" << group << "\"," << name << "\n";
        if (movie)
            out << "http://panel.example.net:8080/movie/user1234/pass5678/" << n << ".mkv\n";
        else
            out << "http://panel.example.net:8080/live/user1234/pass5678/" << n << ".ts\n";
    }
}

// Runs in a child process that main starts for a single mode, so one mode's memory does not add to
// another's. A mode other than "baseline" and "floor" reads and parses the playlist; "templates"
// then goes on with the items.
int measure(const QString &mode, const QString &path) {
    QElapsedTimer timer;
    timer.start();
    qint64 count = 0;
    if (mode == "baseline") { // nothing read: the process with Qt and libApp loaded
        bench::report(0, 0, mode);
    } else if (mode == "floor") {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        // For the floor the count is in bytes, not in entries.
        count = bytes.size();
    } else {
        const M3uParseResult result = M3uPlaylistLoader::readLocalFile(path);
        const QList<MediaItem> items =
            M3uParser::toMediaItems(QStringLiteral("6f1c2b9e-3d4a-4c5b-8e7f-0a1b2c3d4e5f"), result);
        count = items.size();
        if (mode == "templates") {
            qsizetype templated = 0;
            for (const MediaItem &item : items) {
                // The user name and password must be the ones generatePlaylist writes into the
                // stream addresses.
                const QString stream = XtreamApi::accountStreamTemplate(item.streamUrl(), "user1234", "pass5678");
                const QString logo = XtreamApi::accountStreamTemplate(item.logoUrl(), "user1234", "pass5678");
                templated += stream.size() + logo.size();
            }
            // Using the summed lengths keeps the template work from being dropped as unused; the
            // count becomes 0 if every result was empty.
            count = templated > 0 ? count : 0;
        }
        // Reported while result and items still exist, so the time leaves out freeing them.
        bench::report(double(timer.nsecsElapsed()) / 1e6, count, mode);
        return 0;
    }
    bench::report(double(timer.nsecsElapsed()) / 1e6, count, mode);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // This is how the program calls itself for one measurement; it has to return before the code
    // below, which would generate a playlist and start children again.
    if (args.size() == 4 && args[1] == "--measure")
        return measure(args[2], args[3]);
    if (args.size() >= 3 && args[1] == "--generate") { // --generate FILE [entries]
        generatePlaylist(args[2], args.size() > 3 ? args[3].toInt() : 100'000);
        return 0;
    }

    const int entries = args.size() > 1 ? args[1].toInt() : 100'000;
    const int runs = args.size() > 2 ? args[2].toInt() : 5;
    // The directory and the playlist are removed when dir is destroyed at the end of main, so they
    // outlast all the children.
    QTemporaryDir dir;
    const QString path = dir.filePath("playlist.m3u");
    generatePlaylist(path, entries);
    std::printf("M3U playlist: %d entries, %.1f MB, %d runs each (fresh process per run)\n", entries,
                double(QFile(path).size()) / 1e6, runs);

    const QString self = app.applicationFilePath();
    const QString py = bench::python();
    // The order must match the enum below, whose values are the indexes into rows.
    std::vector<bench::Row> rows = {{"start-up only (Qt and libApp loaded)", {}},
                                    {"floor: read the file into memory once", {}},
                                    {"Morvet: read + parse + toMediaItems", {}},
                                    {"Python 3 line-splitting reader + items", {}},
                                    {"Morvet: ... + account templates", {}}};
    enum { Baseline, Floor, Ours, Python, Templates };
    // Each round runs every reader once, so a slow spell of the machine is spread over the rows
    // instead of hitting one. A child that yields no figure just leaves its row one run shorter.
    for (int r = 0; r < runs; ++r) {
        if (auto f = bench::runChild(self, {"--measure", "baseline", path}))
            rows[Baseline].runs.push_back(*f);
        if (auto f = bench::runChild(self, {"--measure", "floor", path}))
            rows[Floor].runs.push_back(*f);
        if (auto f = bench::runChild(self, {"--measure", "parse", path}))
            rows[Ours].runs.push_back(*f);
        if (!py.isEmpty())
            if (auto f = bench::runChild(py, {bench::scriptPath(), "m3u", path}, true))
                rows[Python].runs.push_back(*f);
        if (auto f = bench::runChild(self, {"--measure", "templates", path}))
            rows[Templates].runs.push_back(*f);
    }
    bench::printRows(rows);
    // Both rows need a figure before best() is asked for. Without Python this whole block is
    // skipped, the start-up and floor lines included.
    if (!rows[Ours].runs.empty() && !rows[Python].runs.empty()) {
        // With 50 ms and 40 MB here against 600 ms and 80 MB for Python, the line says 12.0x
        // faster and 50% of the peak.
        const bench::Figure ours = rows[Ours].best(), theirs = rows[Python].best();
        std::printf("speed: %.1fx faster than Python (target >= 10x); memory: %.0f%% of Python's peak (target <= "
                    "100%%)\n",
                    theirs.ms / ours.ms, 100.0 * ours.peakMb / theirs.peakMb);
        if (!rows[Baseline].runs.empty())
            std::printf("memory above start-up: Morvet %.1f MB\n", ours.peakMb - rows[Baseline].best().peakMb);
        if (!rows[Floor].runs.empty())
            std::printf("Morvet takes %.1fx the floor\n", ours.ms / rows[Floor].best().ms);
    }
    return 0;
}
