// The live TV page's computations over a big guide: the discover rows (all
// thirteen and the spotlight) and the hero carousel's candidates, for 10,000
// live channels with 100 programmes each (a million programmes), with 500
// favourites and 2,000 history entries. Prints the best and the median of
// several runs of each.
//
//   live_discover_bench [channels] [perChannel] [runs]
#include "epg_bench_data.h"

#include "features/live_tv/live_rules.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace morvet;

namespace {

// Channel c takes entry c % 10, so the list must keep at least ten entries.
const char *const kCategories[] = {"TR | Spor", "TR | Haber", "UK | News", "DE | Film", "Belgesel",
                                   "Kids", "Music", "TR Ulusal", "Series", "General"};

// Times each call of run, which must return a count; the printed line shows the count of the last
// call. runs must be at least 1, as the best is the first of the sorted times. For an even number
// of runs the median is the upper of the two middle times: 4 runs print the third fastest.
template <class F>
void measure(const char *what, int runs, F &&run) {
    std::vector<double> ms;
    qsizetype size = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        size = run();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s best %8.2f ms   median %8.2f ms   (%lld shown)\n", what, ms.front(), ms[ms.size() / 2],
                static_cast<long long>(size));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int channels = args.size() > 1 ? args[1].toInt() : 10'000;
    const int perChannel = args.size() > 2 ? args[2].toInt() : 100;
    const int runs = args.size() > 3 ? args[3].toInt() : 7;

    // Built once, outside the timings. The source id is the one the channels get below, and
    // forEachGuideProgram and guideChannelId are both given the same 0.
    EpgGuideBuilder builder(QStringLiteral("s0"));
    bench::forEachGuideProgram(0, channels, perChannel,
                               [&](const QString &channel, qint64 start, qint64 stop, const QString &title,
                                   const QString &description, const QStringList &categories) {
                                   builder.add(EpgProgram(channel, title, description, start, stop, categories));
                               });
    const EpgSnapshot snapshot = EpgSnapshot::fromGuides({builder.finish()});

    MediaItemList items;
    items.reserve(channels);
    FavoriteSet favourites;
    QList<HistoryEntry> history;
    for (int c = 0; c < channels; ++c) {
        MediaItem::Fields f;
        f.sourceId = QStringLiteral("s0");
        f.streamId = QString::number(c);
        f.name = QStringLiteral("Channel %1 HD").arg(c);
        f.categoryName = QString::fromLatin1(kCategories[c % 10]);
        f.epgChannelId = bench::guideChannelId(0, c);
        // Each channel is one minute older than the one before it, so channel 0 is the newest and
        // channel 1,440 is a day older.
        f.addedAt = QDateTime::fromMSecsSinceEpoch(bench::guideStartMs() - qint64(c) * 60'000);
        items.append(MediaItem(std::move(f)));
        if (c % 20 == 0)
            favourites.add(items.last().id());
        // 10,000 channels give 2,000 history entries here and 500 favourites above. Multiples of
        // 20 are multiples of 5 too, so each favourite is also in the history.
        if (c % 5 == 0) {
            HistoryEntry entry;
            entry.contentId = items.last().id();
            entry.sourceId = QStringLiteral("s0");
            history.append(entry);
        }
    }
    // Halfway through the guide's days, in the evening.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(bench::guideStartMs() + qint64(perChannel) * 26 * 60'000);
    std::printf("%d channels, %lld programmes, at %s\n", channels, static_cast<long long>(snapshot.programCount()),
                qPrintable(now.toString(Qt::ISODate)));

    // Declared outside the lambda because the spotlight measurement reads what the last discover
    // run left here, so discover has to be measured first.
    live::DiscoverData data;
    measure("discover rows", runs, [&] {
        data = live::computeDiscover(items, snapshot, favourites, history, now);
        return data.now.size();
    });
    // The first argument is empty on every run, so no run starts from an earlier spotlight. The
    // count shown is 1 for a valid spotlight, else 0.
    measure("spotlight", runs, [&] {
        return live::ensureSpotlight({}, data, favourites, history, now.toMSecsSinceEpoch()).valid ? 1 : 0;
    });
    measure("hero candidates", runs, [&] {
        return live::selectHeroCandidates(items, snapshot, favourites, history, now.toMSecsSinceEpoch()).size();
    });
    measure("collection \"recent\"", runs, [&] { return live::recentRows(items, history).size(); });
    return 0;
}
