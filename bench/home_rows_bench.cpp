// The home page's rows over a synthetic library of 150,000 items (30,000
// channels, 90,000 movies, 30,000 series) with a guide of about 1,000,000
// programmes over the channels: the adult removal of the three lists and
// every row (as the view model's worker runs them), best and median of a
// few runs, and a rebuild that reuses the kept lists; once with lists that
// hold no adult titles and once with lists that hold some.
#include "home_bench_data.h"

#include "features/home/home_rows.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace morvet;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The figures of one library: a build as the view model's worker makes it
// when the catalogue lists are new (the adult removal, the hero and every
// row), and a rebuild over the kept lists.
void measure(const char *what, const bench::HomeLibrary &lib, const QDateTime &now) {
    home::Inputs in;
    in.now = now;
    in.movies = lib.movies;
    in.series = lib.series;
    in.history = lib.history;
    in.favourites = lib.favourites;
    in.guide = lib.guide;

    std::vector<double> cold;
    std::vector<double> warm;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        home::Inputs job = in;
        job.safeMovies = home::withoutAdult(in.movies);
        job.safeSeries = home::withoutAdult(in.series);
        job.safeLive = home::withoutAdult(lib.live);
        const MediaItemList hero = home::buildHero(job.safeMovies, job.safeSeries, quint32(run));
        const QList<home::Row> rows = home::buildRows(job);
        cold.push_back(double(timer.nsecsElapsed()) / 1e6);

        timer.restart();
        const QList<home::Row> again = home::buildRows(job);
        warm.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (run == 0)
            std::printf("%s: rows %lld, hero %lld, guide programmes %lld\n", what, qlonglong(rows.size()),
                        qlonglong(hero.size()), qlonglong(lib.programmes));
    }
    std::printf("  home build with the adult removal: best %.1f ms, median %.1f ms\n",
                *std::min_element(cold.begin(), cold.end()), median(cold));
    std::printf("  home rows with the kept lists:     best %.1f ms, median %.1f ms\n",
                *std::min_element(warm.begin(), warm.end()), median(warm));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QDateTime now = QDateTime::currentDateTime();
    // The catalogue lists leave adult titles out unless the adult filter
    // shows them; then the home page removes them itself.
    measure("lists without adult titles", bench::homeLibrary(now), now);
    measure("lists with 1 % adult titles", bench::homeLibrary(now, QStringLiteral("http://img"), 100), now);
    return 0;
}
