#pragma once

// The rules of the live TV page, free of any view: the genre tokens and tints
// of a channel's category, the popular broadcasters, the programme a channel
// has on air, the evening window, the texts of times, and the computations of
// the discover rows, the spotlight and the hero carousel's candidates. The
// view models run them; tests call them with fixed inputs and times.

#include "features/epg/epg_program.h"
#include "features/epg/epg_snapshot.h"
#include "features/library/favorite_set.h"
#include "features/library/history_entry.h"
#include "features/sources/media_item.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace morvet::live {

// The genre tokens of a category name, as bits.
enum Token : unsigned {
    Spor = 1u << 0,
    Haber = 1u << 1,
    Film = 1u << 2,
    Belgesel = 1u << 3,
    Cocuk = 1u << 4,
    Muzik = 1u << 5,
    Dizi = 1u << 6,
};
inline constexpr int kTokenCount = 7;
using Tokens = unsigned;

// Every token of which a keyword occurs in the lower-cased name; none for a
// null name.
Tokens categoryTokens(const QString &categoryName);

// The discover cards' tint: the first of spor, haber, film, belgesel, cocuk,
// muzik, dizi that the category has, else the raised surface.
QColor paletteForCategory(const QString &categoryName);
// The hero carousel's tint: the same colours for the first six, but a
// series or drama category, like one without a match, takes the raised
// surface.
QColor heroTintForCategory(const QString &categoryName);

// A well-known Turkish broadcaster by name, else a Turkish category
// ("tr " inside, "tr" at the start, "türk" or "turk").
bool isLikelyTrPopular(const MediaItem &item);
// The hero carousel's shorter list, by name only.
bool isPopularBroadcaster(const MediaItem &item);

// The channel's guide channel: its guide id, else its stream id.
QString guideChannel(const MediaItem &item);
// The programme on air at atMs under the guide channel; when that finds
// nothing and the item has a guide id, under its stream id.
std::optional<EpgProgram> nowPlayingFor(const EpgSnapshot &snapshot, const MediaItem &item, qint64 atMs);

// Where the evening row's window starts, in local time: from 19:00 the
// current minute, from 05:00 19:00 of today, and before 05:00 19:00 of the
// same calendar day (the evening still to come).
QDateTime eveningStart(const QDateTime &now);
inline constexpr qint64 kEveningMs = 5 * 3600 * 1000;
inline constexpr qint64 kSoonMs = 3600 * 1000;

// "hh:mm" in local time.
QString clockTime(qint64 ms);
// Start and stop as clock times joined by " – ".
QString spanText(const EpgProgram &program);
// Every run of white space made one space, trimmed (a null text gives "").
QString collapsed(const QString &text);
// The spotlight's remaining time: empty under a minute, else
// tr("live.remainingM") or tr("live.remainingHm").
QString remainingText(qint64 stopMs, qint64 nowMs);

// Watch counts by content identifier.
QHash<QString, int> watchCounts(const QList<HistoryEntry> &history);

// The discover tab's rows for one minute. The maps hold the programmes of
// the channels in the rows, by item id: onAir for every row but soon and
// evening, next for soon (starting within the hour), eveningPrograms for
// evening. The favourites, for-you and genre rows are taken from the whole
// list of channels on air in order K, of which now keeps the first 40.
struct DiscoverData {
    QHash<QString, EpgProgram> onAir;
    QHash<QString, EpgProgram> next;
    QHash<QString, EpgProgram> eveningPrograms;
    MediaItemList now;
    MediaItemList soon, favourites, recent, mostWatched, forYou, eveningRow, newlyAdded;
    MediaItemList sport, news, docs, kids, music;
};
inline constexpr int kNowRow = 40;
inline constexpr int kSoonRow = 30;
inline constexpr int kRow = 20;

DiscoverData computeDiscover(const MediaItemList &items, const EpgSnapshot &snapshot, const FavoriteSet &favourites,
                             const QList<HistoryEntry> &history, const QDateTime &now);

// The spotlight: a channel and its programme.
struct Spotlight {
    MediaItem item;
    EpgProgram program;
    bool valid = false;
};
// Keeps the current spotlight while its programme runs; otherwise picks one
// from the first 40 of the now row: a favourite (one whose programme has a
// description first), else the most watched, else a popular broadcaster,
// else the first.
Spotlight ensureSpotlight(const Spotlight &current, const DiscoverData &data, const FavoriteSet &favourites,
                          const QList<HistoryEntry> &history, qint64 nowMs);

// One card of the hero carousel.
struct HeroCandidate {
    MediaItem item;
    EpgProgram program;
    int score = 0;
};
inline constexpr int kHeroCards = 8;
// Score: 5 per watch, 100 for a favourite, 10 for a popular broadcaster, 3
// for a programme with a description.
int heroScore(const MediaItem &item, const EpgProgram &program, const FavoriteSet &favourites,
              const QHash<QString, int> &counts);
// The best eight channels on air with a programme title, adult titles left
// out, highest score first.
QList<HeroCandidate> selectHeroCandidates(const MediaItemList &items, const EpgSnapshot &snapshot,
                                          const FavoriteSet &favourites, const QList<HistoryEntry> &history,
                                          qint64 nowMs);

// The channels tab's collections, as positions in the list handed in.
// "favs": the favourites, in list order (adult ones when the list holds them).
QList<qint32> favouriteRows(const MediaItemList &items, const FavoriteSet &favourites);
// "recent": the watched channels that are not adult titles, the most
// recently watched first.
QList<qint32> recentRows(const MediaItemList &items, const QList<HistoryEntry> &history);

} // namespace morvet::live
