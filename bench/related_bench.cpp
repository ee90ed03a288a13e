// Related titles, tag lists and personal recommendations over a synthetic
// library of 150,000 items (30,000 channels, 90,000 movies, 30,000 series;
// every movie and series with a detail): the index build off the UI thread
// (time, index size, peak memory, the longest UI-thread gap meanwhile), one
// related query, one tag list and one recommendation run.
#include "features/recommendations/personalized_recommender.h"
#include "features/recommendations/related_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <QCoroTask>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace morvet;

namespace {

// Linux gives ru_maxrss in kilobytes. It is a high-water mark that never falls, so a difference of
// two readings shows only growth beyond the earlier peak.
long peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

QString word(QRandomGenerator &rng, int vocabulary) {
    // Skewed towards the first words, as in real plots.
    const double u = rng.generateDouble();
    // Cubing u favours small numbers: u = 0.5 gives one eighth of the vocabulary, so with 6,000
    // words half of the draws fall among the first 750.
    const int n = int(double(vocabulary) * u * u * u);
    static const char *syllables[] = {"ka", "lo", "mi", "ne", "ra", "su", "ti", "vo", "ze", "an", "or", "el"};
    QString w;
    // Writes n + 7 in base 12 with a syllable per digit, lowest digit first, so different numbers
    // give different words. The 7 keeps v above zero, so no word is empty: n = 0 gives "vo", and n
    // = 5 gives 12 and thus "kalo".
    int v = n + 7;
    while (v > 0) {
        w += QLatin1String(syllables[v % 12]);
        v /= 12;
    }
    return w;
}

struct Library {
    MediaItemList items;
    DetailsById details;
};

// All random values come from one generator with a fixed seed, so the library is the same in every
// run. Adding or moving a draw changes everything generated after it.
Library makeLibrary() {
    QRandomGenerator rng(7);
    static const char *genres[] = {"Drama", "Comedy", "Action", "Thriller", "Horror", "Science Fiction", "Romance",
                                   "Animation", "Documentary", "Crime", "Family", "Fantasy", "War", "Western",
                                   "History", "Music", "Mystery", "Adventure", "TV Movie", "Kids"};
    Library lib;
    lib.items.reserve(150'000);
    for (int i = 0; i < 150'000; ++i) {
        const MediaKind kind = i < 30'000 ? MediaKind::Live : i < 120'000 ? MediaKind::Movie : MediaKind::Series;
        MediaItem::Fields f;
        f.sourceId = QStringLiteral("src%1").arg(i % 3);
        f.streamId = QString::number(i);
        f.name = QStringLiteral("Title %1").arg(i);
        f.kind = kind;
        // Channels draw from 400 category names and the others from 150. The names overlap, so a
        // category such as number 3 can hold channels as well as movies.
        f.categoryName = QStringLiteral("EN | Category %1").arg(rng.bounded(kind == MediaKind::Live ? 400 : 150));
        if (kind != MediaKind::Live)
            f.year = 1950 + int(rng.bounded(75));
        MediaItem item(std::move(f));
        if (kind != MediaKind::Live) {
            MediaDetail d;
            // One to three draws, which may pick the same genre twice; the cast is drawn in the
            // same way.
            const int g = 1 + int(rng.bounded(3));
            for (int k = 0; k < g; ++k)
                d.genres << QLatin1String(genres[rng.bounded(20)]);
            for (int k = 0; k < 6; ++k)
                d.cast << QStringLiteral("Actor %1 Name").arg(rng.bounded(20'000));
            d.directors << QStringLiteral("Director %1").arg(rng.bounded(3'000));
            d.country = QStringLiteral("Country %1").arg(rng.bounded(30));
            QStringList plot;
            for (int k = 0; k < 55; ++k)
                plot << word(rng, 6'000);
            d.plot = plot.join(QLatin1Char(' ')) + QStringLiteral(".");
            d.keywords << word(rng, 500) << word(rng, 500);
            d.rating = rng.bounded(100) / 10.0;
            // Keyed by the item's id, and only for movies and series, which makes 120,000 details
            // for 150,000 items.
            lib.details.insert(item.id(), d);
        }
        lib.items.append(item);
    }
    return lib;
}

// The coroutine keeps references to its arguments across the suspension, so the service, the
// library and the flag must outlive it. In main they do, as the loop there waits for the flag.
QCoro::Task<> runBuild(RelatedService &service, const Library &lib, bool &done) {
    auto rebuilding = service.rebuild(lib.items, lib.details);
    co_await rebuilding;
    done = true;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const Library lib = makeLibrary();
    // Read after the library is made, so the growth printed later leaves out the memory the
    // library itself took.
    const long before = peakRssMb();
    std::printf("library: %lld items, %lld details, peak %ld MB before the index\n", (long long)lib.items.size(),
                (long long)lib.details.size(), before);

    // The build, off the UI thread, while a 5 ms timer measures the gaps.
    RelatedService service;
    bool done = false;
    QElapsedTimer gapClock;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    // Each tick measures the time since the one before. The 5 ms interval is part of it, so a gap
    // of about 5 ms means that nothing held the thread up.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, gapClock.restart());
    });
    ticker.start();
    // Started before the build is launched, so any work the launch does on this thread counts in
    // the first gap.
    gapClock.start();
    QElapsedTimer wall;
    wall.start();
    auto building = runBuild(service, lib, done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    const double buildMs = double(wall.nsecsElapsed()) / 1e6;
    ticker.stop();
    const RelatedIndexPtr index = service.index();
    std::printf("build:     %8.1f ms   index %6.1f MB   %u tokens   peak %ld MB (+%ld)   longest UI gap %lld ms\n",
                buildMs, double(index->bytes()) / 1048576.0, index->tokenCount(), peakRssMb(), peakRssMb() - before,
                (long long)longestGap);

    // Related: 300 movies and series at random.
    QRandomGenerator rng(11);
    std::vector<double> times;
    qsizetype found = 0;
    for (int i = 0; i < 300; ++i) {
        // Positions 30,000 to 149,999 are the movies and series, so the item picked always has a
        // detail.
        const MediaItem &item = lib.items.at(30'000 + rng.bounded(120'000));
        QElapsedTimer t;
        t.start();
        found += service.related(item, lib.items).size();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // The indices printed next fit exactly 300 sorted times: 150 is the median and 285 the 95th
    // percentile. They must change along with the loop count.
    std::sort(times.begin(), times.end());
    std::printf("related:   median %6.2f ms   p95 %6.2f ms   max %6.2f ms   (%.1f results each)\n", times[150],
                times[285], times.back(), double(found) / 300);

    // Tags: genres, cast names, directors, categories.
    times.clear();
    found = 0;
    // Entry k of tags goes with entry k of types. The texts must be spelled as makeLibrary() forms
    // them. Seven tags over 20 rounds give 140 times, so the median is index 70 and the 95th
    // percentile index 133.
    const QStringList tags[] = {{"Drama", "Science Fiction", "War"},
                                {"Actor 17 Name", "Actor 1234 Name"},
                                {"Director 5"},
                                {"EN | Category 3"}};
    const QString types[] = {"genre", "cast", "dir", "cat"};
    for (int round = 0; round < 20; ++round) {
        for (int k = 0; k < 4; ++k) {
            for (const QString &tag : tags[k]) {
                QElapsedTimer t;
                t.start();
                found += service.byTag(tag, types[k], lib.items, std::nullopt).size();
                times.push_back(double(t.nsecsElapsed()) / 1e6);
            }
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("byTag:     median %6.2f ms   p95 %6.2f ms   max %6.2f ms\n", times[times.size() / 2],
                times[times.size() * 95 / 100], times.back());

    // Recommendations from 60 ratings, 40 favourites, 20 watchlist items and
    // 300 history entries.
    PersonalizedRecommender::Inputs in;
    in.items = lib.items;
    in.details = lib.details;
    for (int i = 0; i < 60; ++i) {
        const MediaItem &item = lib.items.at(30'000 + rng.bounded(120'000));
        // Ratings run from 1 to 10. Items are drawn with repetition and the map is keyed by id, so
        // there may be slightly fewer than 60 entries.
        in.ratings.insert(item.id(), RatingEntry{item.id(), item.sourceId(), double(1 + rng.bounded(10)), {}, {}});
    }
    for (int i = 0; i < 40; ++i)
        in.favourites.add(lib.items.at(30'000 + rng.bounded(120'000)).id());
    for (int i = 0; i < 20; ++i)
        in.watchlistIds.insert(lib.items.at(30'000 + rng.bounded(120'000)).id());
    for (int i = 0; i < 300; ++i) {
        HistoryEntry e;
        e.contentId = lib.items.at(30'000 + rng.bounded(120'000)).id();
        e.duration = std::chrono::seconds(6000);
        // Alternates between nearly finished, 5,900 of 6,000 seconds or 98 percent, and broken off
        // early at 1,000 seconds or 17 percent.
        e.position = std::chrono::seconds(i % 2 ? 5900 : 1000);
        e.actualWatch = e.position;
        in.history.append(e);
    }
    times.clear();
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        // Assigned, not added up as in the loops above: all five runs use the same inputs, and the
        // number printed is that of the last one.
        found = PersonalizedRecommender::computeNow(in).size();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // With five sorted runs, index 0 is the best and index 2 the median.
    std::sort(times.begin(), times.end());
    std::printf("compute:   best %6.1f ms   median %6.1f ms   (%lld recommended)\n", times[0], times[2],
                (long long)found);
    return 0;
}
