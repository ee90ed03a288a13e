// The person page's library matches over a synthetic library of 150,000
// items (30,000 channels, 90,000 movies, 30,000 series): the match keys of
// the snapshot (made once per snapshot), then the matches of one person with
// 80 credits, first with the keys to make and then with the keys kept.
#include "features/tmdb/person_view_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>

using namespace morvet;

namespace {

MediaItem item(int n, MediaKind kind, const QString &name) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("s%1").arg(n % 3);
    f.streamId = QString::number(n);
    f.name = name;
    f.kind = kind;
    return MediaItem(std::move(f));
}

// One to three of 16 words give at most 4,368 different titles, so titles repeat often in the
// library and credits find matches. The bound of 16 must follow the length of the array.
QString title(QRandomGenerator &rng) {
    static const char *words[] = {"Silent", "River", "Heat", "Night", "Léon", "Dark", "City", "Storm",
                                  "Gölge",  "Last",  "Road", "Winter", "Ghost", "Empire", "Blue", "Fire"};
    QString t;
    const int count = 1 + int(rng.bounded(3));
    for (int i = 0; i < count; ++i)
        t += (i ? QStringLiteral(" ") : QString()) + QString::fromUtf8(words[rng.bounded(16)]);
    return t;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The fixed seed gives the same library and credits in every run.
    QRandomGenerator rng(42);
    MediaItemList library;
    library.reserve(150'000);
    for (int n = 0; n < 150'000; ++n) {
        const MediaKind kind = n < 30'000 ? MediaKind::Live : n < 120'000 ? MediaKind::Movie : MediaKind::Series;
        const QString prefix = n % 4 == 0 ? QStringLiteral("EN: ") : QString();
        // Every fourth name has a prefix, and all have a year from 1950 to 2024 and a tag, so a
        // name never equals a bare credit title. Item 4 might be "EN: Dark River (1954) [4K]".
        library.append(item(n, kind, prefix + title(rng) + QStringLiteral(" (%1) [4K]").arg(1950 + n % 75)));
    }
    QList<TmdbPersonCredit> credits;
    for (int i = 0; i < 80; ++i) {
        TmdbPersonCredit c;
        c.title = title(rng);
        c.date = QStringLiteral("%1-01-01").arg(1970 + i % 50);
        credits.append(c);
    }

    QElapsedTimer timer;
    timer.start();
    // Held until the end of main, so the pointer comparison below is between two live objects. The
    // library must stay unchanged between the two calls.
    const std::shared_ptr<const CatalogueMatchKeys> keys = catalogueMatchKeys(library);
    const qint64 keysMs = timer.elapsed();
    timer.restart();
    const MediaItemList first = matchCatalog(credits, *keys);
    const qint64 firstMs = timer.elapsed();
    // This time covers both fetching the keys again and the matching.
    timer.restart();
    const std::shared_ptr<const CatalogueMatchKeys> again = catalogueMatchKeys(library);
    const MediaItemList second = matchCatalog(credits, *again);
    const qint64 keptMs = timer.elapsed();

    std::printf("library items               %lld\n", static_cast<long long>(library.size()));
    std::printf("match keys of the snapshot  %lld ms\n", static_cast<long long>(keysMs));
    std::printf("matches (80 credits)        %lld ms, %lld items\n", static_cast<long long>(firstMs),
                static_cast<long long>(first.size()));
    std::printf("keys kept + matches         %lld ms (same keys: %s)\n", static_cast<long long>(keptMs),
                again == keys ? "yes" : "no");
    // The exit code is 1 if the two passes found different numbers of items; which items they are
    // is not compared.
    return second.size() == first.size() ? 0 : 1;
}
