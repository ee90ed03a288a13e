// The home page's rows over a synthetic library of 150,000 items (30,000
// channels, 90,000 movies, 30,000 series) with a guide of about 1,000,000
// programmes over the channels: the adult removal of the three lists and
// every row (as the view model's worker runs them), best and median of a
// few runs, and a rebuild that reuses the kept lists.
#include "features/home/home_rows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace morvet;

namespace {

const char *const kCategories[] = {"Action Movies", "Comedy", "TR | Ulusal", "Sports HD", "News", "Kids",
                                   "Documentary",   "Drama",  "Horror",      "Music",     "Türk Dizi"};

MediaItemList makeItems(MediaKind kind, int count, int offset, const QDateTime &now, QRandomGenerator &rng) {
    MediaItemList out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        MediaItem::Fields f;
        f.sourceId = QStringLiteral("src%1").arg(i % 3);
        f.streamId = QString::number(offset + i);
        f.name = QStringLiteral("TR: Title %1 (%2)").arg(offset + i).arg(1970 + int(rng.bounded(55)));
        f.kind = kind;
        f.categoryName = QLatin1String(kCategories[rng.bounded(int(std::size(kCategories)))]);
        if (kind != MediaKind::Live) {
            if (rng.bounded(3) != 0)
                f.year = 1970 + int(rng.bounded(55));
            f.rating = rng.generateDouble() * 10;
            f.addedAt = now.addSecs(-qint64(rng.bounded(400 * 86400)));
            f.backdropUrl = QStringLiteral("http://img/%1.jpg").arg(offset + i);
        } else {
            f.epgChannelId = QStringLiteral("ch%1").arg(i);
        }
        f.logoUrl = QStringLiteral("http://img/l%1.png").arg(offset + i);
        out.append(MediaItem(std::move(f)));
    }
    return out;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QRandomGenerator rng(42);
    const QDateTime now = QDateTime::currentDateTime();

    home::Inputs in;
    in.now = now;
    in.movies = makeItems(MediaKind::Movie, 90'000, 0, now, rng);
    in.series = makeItems(MediaKind::Series, 30'000, 100'000, now, rng);
    const MediaItemList live = makeItems(MediaKind::Live, 30'000, 200'000, now, rng);
    for (int i = 0; i < 200; ++i) {
        HistoryEntry e;
        e.contentId = in.movies.at(i * 37).id();
        e.sourceId = in.movies.at(i * 37).sourceId();
        e.duration = std::chrono::seconds(5400);
        e.position = std::chrono::seconds(60 + 20 * i);
        in.history.append(e);
    }
    for (int i = 0; i < 50; ++i)
        in.favourites.add(live.at(i * 11).id());

    // About 33 programmes a channel over a day around now.
    EpgGuideBuilder builders[3] = {EpgGuideBuilder(QStringLiteral("src0")), EpgGuideBuilder(QStringLiteral("src1")),
                                   EpgGuideBuilder(QStringLiteral("src2"))};
    const qint64 nowMs = now.toMSecsSinceEpoch();
    qsizetype programmes = 0;
    for (qsizetype c = 0; c < live.size(); ++c) {
        qint64 start = nowMs - 12 * 3600'000 + qint64(rng.bounded(1800'000));
        for (int p = 0; p < 33; ++p, ++programmes) {
            const qint64 stop = start + 2700'000;
            builders[c % 3].add(EpgProgram(QStringLiteral("ch%1").arg(c), QStringLiteral("Programme %1").arg(p), {},
                                           start, stop));
            start = stop;
        }
    }
    in.guide = EpgSnapshot::fromGuides({builders[0].finish(), builders[1].finish(), builders[2].finish()});

    std::vector<double> cold;
    std::vector<double> warm;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        home::Inputs job = in;
        job.safeMovies = home::withoutAdult(in.movies);
        job.safeSeries = home::withoutAdult(in.series);
        job.safeLive = home::withoutAdult(live);
        const MediaItemList hero = home::buildHero(job.safeMovies, job.safeSeries, quint32(run));
        const QList<home::Row> rows = home::buildRows(job);
        cold.push_back(double(timer.nsecsElapsed()) / 1e6);

        timer.restart();
        const QList<home::Row> again = home::buildRows(job);
        warm.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (run == 0)
            std::printf("rows: %lld, hero: %lld, guide programmes: %lld\n", qlonglong(rows.size()),
                        qlonglong(hero.size()), qlonglong(programmes));
    }
    std::printf("home build with the adult removal: best %.1f ms, median %.1f ms\n",
                *std::min_element(cold.begin(), cold.end()), median(cold));
    std::printf("home rows with the kept lists:     best %.1f ms, median %.1f ms\n",
                *std::min_element(warm.begin(), warm.end()), median(warm));
    return 0;
}
