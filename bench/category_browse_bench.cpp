// The category browse layout over a big catalogue (150,000 items in 600
// categories by default): the derived data of a list (categories, buckets,
// normalised names), and the panel's list for a search keystroke, both as
// plain functions and through the view model, from the request to the
// result on the UI thread. Prints the median and the worst of the rounds.
//
//   category_browse_bench [items] [rounds]
#include "core/l10n/locale_notifier.h"
#include "shared/widgets/browse/category_browse_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace morvet;

namespace {

// Builds the same list for the same count, with no randomness, so rounds can be compared. The word
// pair repeats every 400 items and the number every 997, so a name comes back after 398,800 items
// and the default 150,000 are all different. Item 20 is "Kurtlar Vadisi 20".
MediaItemList catalogue(int count) {
    static const char *const prefixes[] = {"TR", "DE", "UK", "FR", "AR", "RU", "JP", "ES"};
    static const char *const genres[] = {"Aksiyon", "Komedi", "Dram", "Belgesel", "Çocuk", "Korku", "Bilim Kurgu",
                                         "Familie", "Krimi", "Sport", "Новости", "ドラマ", "أفلام", "Western"};
    static const char *const words[] = {"Kurtlar", "Vadisi", "Matrix", "Reloaded", "Yeşilçam", "Öğretmen", "Доктор",
                                        "Хаус", "東京", "物語", "القاهرة", "Nights", "Return", "Empire", "Şehir",
                                        "Gece", "Star", "Wars", "Episode", "Legend"};
    MediaItemList items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        MediaItem::Fields f;
        f.sourceId = QStringLiteral("src");
        f.streamId = QString::number(i);
        f.name = QString::fromUtf8(words[i % 20]) + QLatin1Char(' ') + QString::fromUtf8(words[(i / 20) % 20]) +
                 QStringLiteral(" %1").arg(i % 997);
        // Runs of 250 items share a category, and the numbering starts over after 600 categories,
        // which is 150,000 items.
        const int category = (i / 250) % 600;
        // Categories 49, 99 and so on up to 599 leave the name unset, which gives 3,000
        // uncategorised items by default. Category 9 becomes "DE | Sport 9".
        if (category % 50 != 49) {
            f.categoryName = QString::fromUtf8(prefixes[category % 8]) + QStringLiteral(" | ") +
                             QString::fromUtf8(genres[category % 14]) + QStringLiteral(" %1").arg(category);
        }
        f.kind = MediaKind::Movie;
        items.append(MediaItem(f));
    }
    return items;
}

struct Stats {
    double median = 0;
    double worst = 0;
};

// Takes the list by value, so sorting leaves the caller's order alone. It needs at least one time.
// Seven rounds give the fourth smallest as the median; an even number gives the upper of the two
// middle values.
Stats stats(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

void print(const char *what, const Stats &s) {
    std::printf("%-58s median %8.1f ms   worst %8.1f ms\n", what, s.median, s.worst);
}

// Runs a local event loop until done() holds and returns whether it does. The condition is tested
// on every shownUpdated and also each millisecond, which catches a change that comes without that
// signal.
bool waitFor(CategoryBrowseModel &model, const std::function<bool()> &done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&model, &CategoryBrowseModel::shownUpdated, &loop, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    // The wait gives up after ten seconds, and the result is then false unless done() holds by
    // that time.
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    // Tested before the loop is entered, because the condition may hold already and nothing needs
    // waiting for.
    if (!done())
        loop.exec();
    return done();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 150'000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    (void)localeProvider().translations();

    const MediaItemList items = catalogue(count);
    std::printf("category browse layout, %d items, %d rounds\n", count, rounds);

    std::vector<double> build;
    std::shared_ptr<const BrowseIndex> index;
    // Each round replaces the index; the searches below run on the one from the last round.
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        index = buildBrowseIndex(items, QStringLiteral("Other"));
        build.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("  %lld categories in %lld buckets\n", static_cast<long long>(index->categories.size()),
                static_cast<long long>(index->buckets.size()));
    print("derived data of the list (function)", stats(build));

    // Growing prefixes of one word, two words together, "Vadisi" with a letter left out,
    // "Yeşilçam" typed without its marks, and a text that no generated name contains.
    const char *const queries[] = {"k", "ku", "kur", "kurt", "kurtl", "kurtlar", "kurtlar vadisi", "vadsi",
                                   "yesilcam", "zzzzzzzz"};
    for (const char *q : queries) {
        std::vector<double> ms;
        std::size_t shown = 0;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            // Splitting the query into tokens is inside the measured time; counting the rows is
            // not.
            const BrowseShown result =
                computeBrowseShown(*index, {}, searchTokens(QString::fromUtf8(q)), true);
            ms.push_back(t.nsecsElapsed() / 1e6);
            shown = static_cast<std::size_t>(result.rows.size());
        }
        const QString what = QStringLiteral("search \"%1\", grouped, %2 shown (function)").arg(QString::fromUtf8(q)).arg(shown);
        print(what.toUtf8().constData(), stats(ms));
    }

    // Through the view model: the request on the UI thread, the work on a
    // worker, the result back in the grid's model.
    std::vector<double> load;
    std::vector<double> keys;
    // A new model in each round, so the load starts with no earlier list or search text.
    for (int r = 0; r < rounds; ++r) {
        CategoryBrowseModel model;
        model.setGridWidth(1400);
        const MediaItemList fresh = catalogue(count); // a new list object each round
        QElapsedTimer t;
        t.start();
        model.setItems(fresh);
        // Taken before the wait, to show how long the call itself holds the UI thread; the load
        // figure runs on from the same start to the filled grid.
        const double requested = t.nsecsElapsed() / 1e6;
        // Both conditions are needed: loading has ended and every item of the new list is shown,
        // as no search is set yet.
        waitFor(model, [&] { return !model.loading() && model.shownCount() == fresh.size(); });
        load.push_back(t.nsecsElapsed() / 1e6);
        if (r == 0)
            std::printf("  setItems returned after %.2f ms (the work runs on a worker)\n", requested);
        int updates = 0;
        QObject::connect(&model, &CategoryBrowseModel::shownUpdated, [&updates] { ++updates; });
        QString typed;
        // Iterating a QByteArray leaves out the terminating zero that a plain literal would add as
        // a last character. The 13 letters over seven rounds give 91 times.
        for (const char c : QByteArray("kurtlarvadisi")) {
            typed.append(QLatin1Char(c));
            // Read before the text is set, so an update sent from within setSearchText counts as
            // well.
            const int before = updates;
            QElapsedTimer k;
            k.start();
            model.setSearchText(typed);
            waitFor(model, [&] { return updates > before; });
            keys.push_back(k.nsecsElapsed() / 1e6);
        }
    }
    print("new list to a grid ready (view model)", stats(load));
    print("search keystroke to its result in the grid (view model)", stats(keys));
    return 0;
}
