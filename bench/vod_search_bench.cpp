// The movie and series browser's own work and the search ranking over a big
// catalogue: the four collections and the hero's featured pick over 100,000
// movies, and the ranking of 150,000 items for typed queries (a word, a typo,
// two words, punctuation only), each as the plain function that the workers
// run. Prints the median and the worst of the rounds.
//
//   vod_search_bench [items] [rounds]
#include "features/search/search_ranking.h"
#include "features/vod/featured_picker.h"
#include "features/vod/vod_collections.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace morvet;

namespace {

// The contents depend only on the index, so runs with the same count measure the same data. Of
// 150,000 items 10,000 are live, 10,000 are series and 130,000 are movies.
MediaItemList catalogue(int count) {
    static const char *const words[] = {"Kurtlar", "Vadisi", "Matrix", "Reloaded", "Yeşilçam", "Öğretmen", "Доктор",
                                        "Хаус", "東京", "物語", "القاهرة", "Nights", "Return", "Empire", "Şehir",
                                        "Gece", "Star", "Wars", "Episode", "Legend"};
    const QDateTime base = QDateTime::fromString(QStringLiteral("2026-01-01T00:00:00"), Qt::ISODate);
    MediaItemList items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        MediaItem::Fields f;
        f.sourceId = QStringLiteral("src");
        f.streamId = QString::number(i);
        // The first word changes with each item and the second after twenty, so a pair returns
        // after 400 items. Item 45 becomes "Öğretmen Matrix 45". The 20 must match the length of
        // the word list.
        f.name = QString::fromUtf8(words[i % 20]) + QLatin1Char(' ') + QString::fromUtf8(words[(i / 20) % 20]) +
                 QStringLiteral(" %1").arg(i % 997);
        f.kind = i % 15 == 0 ? MediaKind::Live : i % 15 == 1 ? MediaKind::Series : MediaKind::Movie;
        // Ratings run from 0.0 to 9.9, so item 47 gets 4.7. Items whose index divides by three
        // have none, and year and date have gaps of their own, so the code under test also meets
        // missing values.
        if (i % 3 != 0)
            f.rating = (i % 100) / 10.0;
        if (i % 4 != 0)
            f.year = 1950 + i % 77;
        // Each item is 37 seconds older than the one before, which puts item 149,999 about 64 days
        // before the base date. The cast keeps the product from overflowing an int at very large
        // counts.
        if (i % 5 != 0)
            f.addedAt = base.addSecs(-qint64(i) * 37);
        if (i % 7 == 0)
            f.backdropUrl = QStringLiteral("http://img/b%1.jpg").arg(i);
        items.append(MediaItem(f));
    }
    return items;
}

// Only the call itself is timed. After sorting, the median is the element at half the size: the
// fourth of seven rounds, or the upper of the two middle ones for an even number. At least one
// round is needed, which main ensures.
void measure(const char *label, int rounds, const std::function<qsizetype()> &work) {
    std::vector<double> times;
    qsizetype size = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        size = work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-44s median %8.2f ms  worst %8.2f ms  (%lld results)\n", label, times[times.size() / 2],
                times.back(), static_cast<long long>(size));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 150000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const MediaItemList all = catalogue(count);
    // The movies are picked out once, ahead of the measurements, so the filtering is in none of
    // the figures.
    MediaItemList movies;
    for (const MediaItem &item : all) {
        if (item.kind() == MediaKind::Movie)
            movies.append(item);
    }
    // A fixed present keeps the date-dependent collections the same whatever day the program runs.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-06-15T12:00:00"), Qt::ISODate);
    std::printf("catalogue: %lld items, %lld movies, %d rounds\n", static_cast<long long>(all.size()),
                static_cast<long long>(movies.size()), rounds);

    measure("collection top rated (movies)", rounds, [&] { return VodCollections::topRated(movies).size(); });
    measure("collection newest (movies)", rounds, [&] { return VodCollections::newest(movies, now).size(); });
    measure("collection recently added (movies)", rounds,
            [&] { return VodCollections::recentlyAdded(movies, now).size(); });
    measure("featured pick (movies)", rounds, [&] { return FeaturedPicker::pick(movies, u"all", now).size(); });

    const AlternateTitlesById alternates;
    const char *const queries[] = {"matrix", "matrx", "star wars", "gece 12", "..", "zzzzqq"};
    for (const char *query : queries) {
        // The label is a named variable because measure receives a bare pointer into it, which has
        // to stay valid until the line is printed.
        const QByteArray label = QByteArray("search \"") + query + "\" (all items)";
        measure(label.constData(), rounds, [&] {
            return SearchRanking::rank(all, alternates, {}, {}, QString::fromUtf8(query)).size();
        });
    }
    return 0;
}
