#pragma once

#include "features/epg/epg_snapshot.h"
#include "features/library/favorite_set.h"
#include "features/library/history_entry.h"
#include "features/sources/media_item.h"
#include "features/sources/series_episode.h"

#include <QDateTime>
#include <QList>
#include <QRgb>
#include <QSet>
#include <QString>

#include <limits>
#include <optional>
#include <random>

namespace morvet::home {

// The rules that choose what each row of the home page shows. All of them
// are pure: the time, the guide and the random draws are handed in, so the
// same inputs give the same rows.

// The block of rows whose order changes once a day, in declaration order.
enum class RotatedRow { NewMovies, NewSeries, TopMovies, TopSeries, Classics };

// How a row is drawn.
enum class RowView { Poster, Backdrop, Live, NewEpisodes };

struct Row {
    QString id;       // "continue", "forYou", ... (stable, for the view)
    QString titleKey; // "home.continueWatching", ...
    RowView view = RowView::Poster;
    MediaItemList items;
    int topMargin = 18;
};

inline constexpr int kRowLimit = 20;
inline constexpr qint64 kRecentWindowSecs = 7'776'000; // 90 days

// The year of the date of `now` times 1000 plus the day of that year (1 for
// 1 January), from the calendar date in local time.
int dayKey(const QDateTime &nowLocal);

// The item's year, else "(dddd)" in its name when from 1900 to 2100.
std::optional<int> extractYear(const MediaItem &item);

// A rating present, above 0 and below 10.
bool validRating(const MediaItem &item);

// A Fisher-Yates shuffle driven by a generator seeded with seed: the same
// seed and input give the same order on every run.
template <class T>
QList<T> shuffleSeeded(QList<T> list, quint32 seed) {
    std::mt19937 generator(seed);
    for (qsizetype i = list.size() - 1; i >= 1; --i) {
        const qsizetype j = qsizetype(generator() % quint32(i + 1));
        list.swapItemsAt(i, j);
    }
    return list;
}

// Keeps the first item of every lower-cased, trimmed display name with its
// year; stops once limit items are kept.
MediaItemList dedupByName(const MediaItemList &items, qsizetype limit = std::numeric_limits<qsizetype>::max());

// Up to 5 rated, recent titles with artwork, in an order drawn from seed.
MediaItemList buildHero(const MediaItemList &movies, const MediaItemList &series, quint32 seed);

// The rows built from the history; empty when the row is hidden. The
// continue row takes the lists before the home page's adult removal and
// applies the adult test itself.
MediaItemList continueRow(const QList<HistoryEntry> &history, const MediaItemList &movies,
                          const MediaItemList &series);
MediaItemList halfFinishedRow(const QList<HistoryEntry> &history, const MediaItemList &movies,
                              const MediaItemList &series);
MediaItemList forYouRow(const QList<HistoryEntry> &history, const MediaItemList &movies,
                        const MediaItemList &series);
MediaItemList favoritesRow(const FavoriteSet &favourites, const MediaItemList &movies, const MediaItemList &series,
                           const MediaItemList &live);

// Ordered lists the rows take their first items from.
MediaItemList latestYears(const MediaItemList &movies, const QDateTime &now);
// The first limit items of the ordered list (all by default).
MediaItemList sortByAddedAt(const MediaItemList &items, const QDateTime &now, bool requireRecentYear = false,
                            qsizetype limit = std::numeric_limits<qsizetype>::max());
// salt: the random number drawn for the catalogue list the items came from.
MediaItemList topRated(const MediaItemList &items, int dayKey, quint32 salt);
MediaItemList classics(const MediaItemList &movies, int dayKey);

// Up to 15 channels: those on air first (favourites, most watched, popular
// broadcasters, the rest), else without any on air the favourite, watched
// and popular ones, then the rest.
MediaItemList smartLiveChannels(const MediaItemList &live, const FavoriteSet &favourites,
                                const QList<HistoryEntry> &history, const EpgSnapshot *guide, const QDateTime &now);
bool isPopularTr(const MediaItem &channel);

// The theme tokens of a category name ("spor", "haber", ...), in table order.
QStringList categoryTokens(const QString &categoryName);

// The rotating block's order for the day.
QList<RotatedRow> rotatedOrder(int dayKey);

// The surface colour of a live tile by its category name.
QRgb livePalette(const QString &categoryName);

// The channel's programme on air at now: the guide channel is its
// epgChannelId, else its streamId.
std::optional<EpgProgram> programOnAir(const EpgSnapshot *guide, const MediaItem &channel, qint64 nowMs);

// The newest episode added in the 90 days up to now (exclusive of the
// window's start, inclusive of now); of equal times the first in the list.
std::optional<SeriesEpisode> newestEpisode(const QList<SeriesEpisode> &episodes, const QDateTime &now);

// The list without the titles that the adult test matches; the list itself
// (the same shared list) when it holds none, which is the usual case, as
// the catalogue lists leave them out unless the adult filter shows them.
MediaItemList withoutAdult(const MediaItemList &items);

// Everything a home build reads. movies and series are the catalogue lists
// before the adult removal (for the continue row); the safe lists have it
// (withoutAdult), and are the same lists when it removed nothing.
struct Inputs {
    MediaItemList movies;
    MediaItemList series;
    MediaItemList safeMovies;
    MediaItemList safeSeries;
    MediaItemList safeLive;
    quint32 movieSalt = 0;
    quint32 seriesSalt = 0;
    QList<HistoryEntry> history;
    FavoriteSet favourites;
    MediaItemList recommendations;
    std::optional<EpgSnapshot> guide;
    QDateTime now; // local time
};

// The rows under the hero, in the page's order; rows that are hidden are
// left out. A backdrop row whose first item belongs to the "demo" source is
// a poster row.
QList<Row> buildRows(const Inputs &in);

} // namespace morvet::home
