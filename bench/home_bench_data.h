/*
 * Builds a whole made-up library in memory, with the dates placed around the given instant. One
 * random generator runs through movies, series, channels and then the guide, so an added or
 * removed draw changes everything after it. The history and the favourites are picked from the
 * finished lists at fixed steps and refer to items by id. The guide meets the channels through the
 * source id and channel id that both sides build from the channel's index.
 */
#pragma once

// The home benchmarks' library: 150,000 items (90,000 movies, 30,000
// series, 30,000 channels) in three sources, a history of 200 movies, 50
// favourite channels and a guide of about 1,000,000 programmes over the
// channels, 33 a channel over a day around now. The same seed gives the
// same library.
#include "features/epg/epg_snapshot.h"
#include "features/library/favorite_set.h"
#include "features/library/history_entry.h"
#include "features/sources/media_item.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QString>

#include <iterator>

namespace bench {

struct HomeLibrary {
    morvet::MediaItemList movies, series, live;
    QList<morvet::HistoryEntry> history;
    morvet::FavoriteSet favourites;
    morvet::EpgSnapshot guide;
    // Counted while the guide is filled: 30,000 channels of 33 programmes make 990,000.
    qsizetype programmes = 0;
};

// Artwork addresses start with imageBase; adultEvery > 0 names every
// adultEvery-th item of each list as an adult title.
inline morvet::MediaItemList homeItems(morvet::MediaKind kind, int count, int offset, const QDateTime &now,
                                       QRandomGenerator &rng, const QString &imageBase, int adultEvery) {
    using namespace morvet;
    static const char *const categories[] = {"Action Movies", "Comedy", "TR | Ulusal", "Sports HD",
                                             "News",          "Kids",   "Documentary", "Drama",
                                             "Horror",        "Music",  "Türk Dizi"};
    MediaItemList out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        MediaItem::Fields f;
        // The guide loop picks its builder by the same remainder; change one and the channels lose
        // their programmes.
        f.sourceId = QStringLiteral("src%1").arg(i % 3);
        f.streamId = QString::number(offset + i);
        f.name = QStringLiteral("TR: Title %1 (%2)").arg(offset + i).arg(1970 + int(rng.bounded(55)));
        // With adultEvery at 10 these are items 9, 19, 29 and so on; 0 turns it off.
        if (adultEvery > 0 && i % adultEvery == adultEvery - 1)
            f.name = QStringLiteral("XXX ") + f.name;
        f.kind = kind;
        f.categoryName = QLatin1String(categories[rng.bounded(int(std::size(categories)))]);
        if (kind != MediaKind::Live) {
            // About one item in three has no year. The year is drawn apart from the one in the
            // title, so the two can differ.
            if (rng.bounded(3) != 0)
                f.year = 1970 + int(rng.bounded(55));
            f.rating = rng.generateDouble() * 10;
            f.addedAt = now.addSecs(-qint64(rng.bounded(400 * 86400)));
            f.backdropUrl = QStringLiteral("%1/%2.jpg").arg(imageBase).arg(offset + i);
        } else {
            // Numbered by the index without the offset, as the guide loop does.
            f.epgChannelId = QStringLiteral("ch%1").arg(i);
        }
        f.logoUrl = QStringLiteral("%1/l%2.png").arg(imageBase).arg(offset + i);
        out.append(MediaItem(std::move(f)));
    }
    return out;
}

inline HomeLibrary homeLibrary(const QDateTime &now, const QString &imageBase = QStringLiteral("http://img"),
                               int adultEvery = 0) {
    using namespace morvet;
    QRandomGenerator rng(42);
    HomeLibrary lib;
    // The offsets keep stream ids apart: movies end at 89,999, series start at 100,000 and
    // channels at 200,000.
    lib.movies = homeItems(MediaKind::Movie, 90'000, 0, now, rng, imageBase, adultEvery);
    lib.series = homeItems(MediaKind::Series, 30'000, 100'000, now, rng, imageBase, adultEvery);
    lib.live = homeItems(MediaKind::Live, 30'000, 200'000, now, rng, imageBase, adultEvery);
    for (int i = 0; i < 200; ++i) {
        HistoryEntry e;
        e.contentId = lib.movies.at(i * 37).id();
        e.sourceId = lib.movies.at(i * 37).sourceId();
        e.duration = std::chrono::seconds(5400);
        // Positions run from 60 to 4,040 seconds of 5,400, so each title is begun and none is
        // finished.
        e.position = std::chrono::seconds(60 + 20 * i);
        lib.history.append(e);
    }
    for (int i = 0; i < 50; ++i)
        lib.favourites.add(lib.live.at(i * 11).id());

    EpgGuideBuilder builders[3] = {EpgGuideBuilder(QStringLiteral("src0")), EpgGuideBuilder(QStringLiteral("src1")),
                                   EpgGuideBuilder(QStringLiteral("src2"))};
    const qint64 nowMs = now.toMSecsSinceEpoch();
    for (qsizetype c = 0; c < lib.live.size(); ++c) {
        // Starts 12 to 11.5 hours before now. The 33 programmes of 45 minutes fill 24.75 hours
        // without a gap, so each channel has one on now and more than 12 hours to come.
        qint64 start = nowMs - 12 * 3600'000 + qint64(rng.bounded(1800'000));
        for (int p = 0; p < 33; ++p, ++lib.programmes) {
            const qint64 stop = start + 2700'000;
            builders[c % 3].add(EpgProgram(QStringLiteral("ch%1").arg(c), QStringLiteral("Programme %1").arg(p), {},
                                           start, stop));
            start = stop;
        }
    }
    lib.guide = EpgSnapshot::fromGuides({builders[0].finish(), builders[1].finish(), builders[2].finish()});
    return lib;
}

} // namespace bench
