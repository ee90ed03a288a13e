#include "features/live_tv/live_rules.h"

#include "core/l10n/locale_notifier.h"
#include "features/library/adult_content.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace morvet::live {

namespace {

struct TokenKeywords {
    Token token;
    std::array<const char16_t *, 4> keywords; // null after the last
};

const std::array<TokenKeywords, kTokenCount> &tokenTable() {
    static const std::array<TokenKeywords, kTokenCount> table{{
        {Spor, {u"spor", u"sport"}},
        {Haber, {u"haber", u"news"}},
        {Film, {u"film", u"movie", u"cinema"}},
        {Belgesel, {u"belgesel", u"document"}},
        {Cocuk, {u"\u00e7ocuk", u"cocuk", u"kids", u"cartoon"}},
        {Muzik, {u"m\u00fczik", u"muzik", u"music"}},
        {Dizi, {u"dizi", u"series", u"drama"}},
    }};
    return table;
}

// The tints in the order the tokens are tested.
const std::array<std::pair<Token, QRgb>, kTokenCount> &tintTable() {
    static const std::array<std::pair<Token, QRgb>, kTokenCount> table{{
        {Spor, 0xFF1F4A3F},
        {Haber, 0xFF1F344A},
        {Film, 0xFF3D2A4A},
        {Belgesel, 0xFF3D331F},
        {Cocuk, 0xFF4A2A38},
        {Muzik, 0xFF3F1F4A},
        {Dizi, 0xFF2A2A4A},
    }};
    return table;
}

constexpr QRgb kNoTint = 0xFF1F1F27;

QColor tintFor(const QString &categoryName, bool withDizi) {
    const Tokens tokens = categoryTokens(categoryName);
    for (const auto &[token, colour] : tintTable()) {
        if (token == Dizi && !withDizi)
            continue;
        if (tokens & token)
            return QColor::fromRgba(colour);
    }
    return QColor::fromRgba(kNoTint);
}

template <size_t N>
bool nameHasAny(const MediaItem &item, const std::array<const char16_t *, N> &keywords) {
    const QString name = item.name().toLower();
    for (const char16_t *keyword : keywords)
        if (name.contains(QStringView(keyword)))
            return true;
    return false;
}

constexpr std::array<const char16_t *, 11> kHeroPopular = {
    u"trt 1", u"trt1", u"atv", u"show tv", u"star tv", u"fox", u"kanal d", u"tv8", u"ntv", u"beyaz tv", u"now tv"};
constexpr std::array<const char16_t *, 13> kTrPopular = {
    u"trt 1", u"trt1", u"atv", u"show tv", u"star tv", u"fox", u"kanal d", u"tv8", u"ntv",
    u"cnn t\u00fcrk", u"cnnturk", u"beyaz tv", u"now tv"};

bool isAdultItem(const MediaItem &item) { return isAdult(item); }

QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Favourites first, then the higher watch count.
void sortByOrderK(MediaItemList &list, const FavoriteSet &favourites, const QHash<QString, int> &counts) {
    std::stable_sort(list.begin(), list.end(), [&](const MediaItem &a, const MediaItem &b) {
        const bool fa = favourites.contains(a.id());
        const bool fb = favourites.contains(b.id());
        if (fa != fb)
            return fa;
        return counts.value(a.id()) > counts.value(b.id());
    });
}

MediaItemList firstOf(const MediaItemList &list, qsizetype n) { return list.size() > n ? list.first(n) : list; }

// The content identifiers by watch count, highest first (the first
// occurrence in history order breaks ties).
QStringList byWatchCount(const QList<HistoryEntry> &history, const QHash<QString, int> &counts) {
    QStringList ids;
    QSet<QString> seen;
    for (const HistoryEntry &entry : history)
        if (!seen.contains(entry.contentId)) {
            seen.insert(entry.contentId);
            ids.append(entry.contentId);
        }
    std::stable_sort(ids.begin(), ids.end(),
                     [&](const QString &a, const QString &b) { return counts.value(a) > counts.value(b); });
    return ids;
}

} // namespace

Tokens categoryTokens(const QString &categoryName) {
    if (categoryName.isNull())
        return 0;
    const QString lower = categoryName.toLower();
    Tokens tokens = 0;
    for (const TokenKeywords &entry : tokenTable())
        for (const char16_t *keyword : entry.keywords)
            if (keyword && lower.contains(QStringView(keyword))) {
                tokens |= entry.token;
                break;
            }
    return tokens;
}

QColor paletteForCategory(const QString &categoryName) { return tintFor(categoryName, true); }
QColor heroTintForCategory(const QString &categoryName) { return tintFor(categoryName, false); }

bool isLikelyTrPopular(const MediaItem &item) {
    if (nameHasAny(item, kTrPopular))
        return true;
    const QString category = item.categoryName().toLower();
    return category.contains(QLatin1String("tr ")) || category.startsWith(QLatin1String("tr")) ||
           category.contains(QStringView(u"t\u00fcrk")) || category.contains(QLatin1String("turk"));
}

bool isPopularBroadcaster(const MediaItem &item) { return nameHasAny(item, kHeroPopular); }

QString guideChannel(const MediaItem &item) {
    return item.epgChannelId().isEmpty() ? item.streamId() : item.epgChannelId();
}

std::optional<EpgProgram> nowPlayingFor(const EpgSnapshot &snapshot, const MediaItem &item, qint64 atMs) {
    std::optional<EpgProgram> found = snapshot.nowPlaying(item.sourceId(), guideChannel(item), atMs);
    if (!found && !item.epgChannelId().isEmpty())
        found = snapshot.nowPlaying(item.sourceId(), item.streamId(), atMs);
    return found;
}

QDateTime eveningStart(const QDateTime &now) {
    const QDateTime local = now.toLocalTime();
    const QTime time = local.time();
    if (time.hour() >= 19)
        return QDateTime(local.date(), QTime(time.hour(), time.minute()));
    // Before 05:00 the evening to come is that of the same calendar day.
    return QDateTime(local.date(), QTime(19, 0));
}

QString clockTime(qint64 ms) {
    const QTime time = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().time();
    return two(time.hour()) + QLatin1Char(':') + two(time.minute());
}

QString spanText(const EpgProgram &program) {
    return clockTime(program.startMs()) + QStringLiteral(" \u2013 ") + clockTime(program.stopMs());
}

QString collapsed(const QString &text) { return text.simplified(); }

QString remainingText(qint64 stopMs, qint64 nowMs) {
    const qint64 left = stopMs - nowMs;
    const qint64 minutes = left / 60000;
    if (minutes < 1)
        return {};
    const qint64 hours = left / 3600000;
    if (hours < 1)
        return tr(QStringLiteral("live.remainingM"), {{QStringLiteral("m"), QString::number(minutes)}});
    return tr(QStringLiteral("live.remainingHm"),
              {{QStringLiteral("h"), QString::number(hours)}, {QStringLiteral("m"), QString::number(minutes % 60)}});
}

QHash<QString, int> watchCounts(const QList<HistoryEntry> &history) {
    QHash<QString, int> counts;
    for (const HistoryEntry &entry : history)
        ++counts[entry.contentId];
    return counts;
}

DiscoverData computeDiscover(const MediaItemList &items, const EpgSnapshot &snapshot, const FavoriteSet &favourites,
                             const QList<HistoryEntry> &history, const QDateTime &now) {
    DiscoverData data;
    const qint64 nowMs = now.toMSecsSinceEpoch();

    // The channel pass.
    MediaItemList list;
    QHash<QString, qsizetype> inList;
    for (const MediaItem &item : items) {
        if (isAdultItem(item))
            continue;
        inList.insert(item.id(), list.size());
        list.append(item);
        const QString channel = guideChannel(item);
        if (std::optional<EpgProgram> onAir = nowPlayingFor(snapshot, item, nowMs))
            data.onAir.insert(item.id(), *onAir);
        if (std::optional<EpgProgram> next = snapshot.nextProgram(item.sourceId(), channel, nowMs);
            next && next->startMs() < nowMs + kSoonMs)
            data.next.insert(item.id(), *next);
    }
    const QHash<QString, int> counts = watchCounts(history);

    // now: on air, in order K.
    for (const MediaItem &item : list)
        if (data.onAir.contains(item.id()))
            data.now.append(item);
    sortByOrderK(data.now, favourites, counts);

    // soon: earliest start first.
    for (const MediaItem &item : list)
        if (data.next.contains(item.id()))
            data.soon.append(item);
    std::stable_sort(data.soon.begin(), data.soon.end(), [&](const MediaItem &a, const MediaItem &b) {
        return data.next.value(a.id()).startMs() < data.next.value(b.id()).startMs();
    });
    data.soon = firstOf(data.soon, kSoonRow);

    for (const MediaItem &item : std::as_const(data.now))
        if (favourites.contains(item.id()) && data.favourites.size() < kRow)
            data.favourites.append(item);

    // for you: the two genre tokens seen most in the history.
    std::array<int, kTokenCount> tokenCounts{};
    for (const HistoryEntry &entry : history) {
        const auto at = inList.constFind(entry.contentId);
        if (at == inList.cend())
            continue;
        const Tokens tokens = categoryTokens(list.at(*at).categoryName());
        for (int bit = 0; bit < kTokenCount; ++bit)
            if (tokens & (1u << bit))
                ++tokenCounts[size_t(bit)];
    }
    std::array<int, kTokenCount> order{};
    for (int bit = 0; bit < kTokenCount; ++bit)
        order[size_t(bit)] = bit;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return tokenCounts[size_t(a)] > tokenCounts[size_t(b)]; });
    Tokens top = 0;
    for (int i = 0; i < 2; ++i)
        if (tokenCounts[size_t(order[size_t(i)])] > 0)
            top |= 1u << order[size_t(i)];
    for (const MediaItem &item : std::as_const(data.now)) {
        if (data.forYou.size() >= kRow)
            break;
        if (favourites.contains(item.id()))
            continue;
        const bool fits = top == 0 ? isLikelyTrPopular(item) : (categoryTokens(item.categoryName()) & top) != 0;
        if (fits)
            data.forYou.append(item);
    }

    // recent and most watched: channels of the list that are on air.
    const auto takeFrom = [&](const QStringList &ids, MediaItemList &row) {
        QSet<QString> taken;
        for (const QString &id : ids) {
            if (row.size() >= kRow)
                break;
            if (taken.contains(id))
                continue;
            const auto at = inList.constFind(id);
            if (at == inList.cend() || !data.onAir.contains(id))
                continue;
            taken.insert(id);
            row.append(list.at(*at));
        }
    };
    QStringList historyOrder;
    historyOrder.reserve(history.size());
    for (const HistoryEntry &entry : history)
        historyOrder.append(entry.contentId);
    takeFrom(historyOrder, data.recent);
    takeFrom(byWatchCount(history, counts), data.mostWatched);

    // evening: the first programme at or after S that starts before E.
    const QDateTime start = eveningStart(now);
    const qint64 startMs = start.toMSecsSinceEpoch();
    const qint64 endMs = startMs + kEveningMs;
    if (endMs > nowMs) {
        for (const MediaItem &item : list) {
            const EpgSourceGuidePtr guide = snapshot.guideOf(item.sourceId());
            if (!guide)
                continue;
            const qsizetype channel = guide->indexOf(guideChannel(item));
            if (channel < 0)
                continue;
            // Programmes are sorted by start: the first one at or after S.
            qsizetype lo = 0;
            qsizetype hi = guide->programCount(channel);
            while (lo < hi) {
                const qsizetype mid = (lo + hi) / 2;
                if (guide->startMs(channel, mid) < startMs)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            if (lo < guide->programCount(channel) && guide->startMs(channel, lo) < endMs) {
                data.eveningPrograms.insert(item.id(), guide->program(channel, lo));
                data.eveningRow.append(item);
            }
        }
        sortByOrderK(data.eveningRow, favourites, counts);
        data.eveningRow = firstOf(data.eveningRow, kRow);
    }

    // newly added: on air, with a time added, the latest first.
    for (const MediaItem &item : list)
        if (item.addedAt().isValid() && data.onAir.contains(item.id()))
            data.newlyAdded.append(item);
    std::stable_sort(data.newlyAdded.begin(), data.newlyAdded.end(),
                     [](const MediaItem &a, const MediaItem &b) { return a.addedAt() > b.addedAt(); });
    data.newlyAdded = firstOf(data.newlyAdded, kRow);

    // The genre rows walk the whole now list.
    const std::array<std::pair<Token, MediaItemList *>, 5> genres{{
        {Spor, &data.sport}, {Haber, &data.news}, {Belgesel, &data.docs}, {Cocuk, &data.kids}, {Muzik, &data.music}}};
    for (const auto &[token, row] : genres)
        for (const MediaItem &item : std::as_const(data.now)) {
            if (row->size() >= kRow)
                break;
            if (categoryTokens(item.categoryName()) & token)
                row->append(item);
        }
    return data;
}

Spotlight ensureSpotlight(const Spotlight &current, const DiscoverData &data, const FavoriteSet &favourites,
                          const QList<HistoryEntry> &history, qint64 nowMs) {
    if (current.valid && !current.item.isNull() && current.program.stopMs() > nowMs)
        return current;
    const MediaItemList row = firstOf(data.now, kNowRow);
    MediaItem chosen;

    // A favourite, one whose programme has a description first.
    for (const MediaItem &item : row)
        if (favourites.contains(item.id()) && !data.onAir.value(item.id()).description().isEmpty()) {
            chosen = item;
            break;
        }
    if (chosen.isNull())
        for (const MediaItem &item : row)
            if (favourites.contains(item.id())) {
                chosen = item;
                break;
            }
    if (chosen.isNull() && !history.isEmpty()) {
        const QStringList ids = byWatchCount(history, watchCounts(history));
        for (const QString &id : ids) {
            const auto at = std::find_if(row.cbegin(), row.cend(), [&](const MediaItem &item) { return item.id() == id; });
            if (at != row.cend()) {
                chosen = *at;
                break;
            }
        }
    }
    if (chosen.isNull())
        for (const MediaItem &item : row)
            if (isLikelyTrPopular(item)) {
                chosen = item;
                break;
            }
    if (chosen.isNull() && !row.isEmpty())
        chosen = row.first();

    Spotlight next;
    if (!chosen.isNull() && data.onAir.contains(chosen.id())) {
        next.item = chosen;
        next.program = data.onAir.value(chosen.id());
        next.valid = true;
    }
    return next;
}

int heroScore(const MediaItem &item, const EpgProgram &program, const FavoriteSet &favourites,
              const QHash<QString, int> &counts) {
    int score = 5 * counts.value(item.id());
    if (favourites.contains(item.id()))
        score += 100;
    if (isPopularBroadcaster(item))
        score += 10;
    if (!program.description().isEmpty())
        score += 3;
    return score;
}

QList<HeroCandidate> selectHeroCandidates(const MediaItemList &items, const EpgSnapshot &snapshot,
                                          const FavoriteSet &favourites, const QList<HistoryEntry> &history,
                                          qint64 nowMs) {
    const QHash<QString, int> counts = watchCounts(history);
    QList<HeroCandidate> candidates;
    for (const MediaItem &item : items) {
        if (isAdultItem(item))
            continue;
        std::optional<EpgProgram> program = nowPlayingFor(snapshot, item, nowMs);
        if (!program || program->title().trimmed().isEmpty())
            continue;
        candidates.append({item, *program, heroScore(item, *program, favourites, counts)});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const HeroCandidate &a, const HeroCandidate &b) { return a.score > b.score; });
    if (candidates.size() > kHeroCards)
        candidates.resize(kHeroCards);
    return candidates;
}

QList<qint32> favouriteRows(const MediaItemList &items, const FavoriteSet &favourites) {
    QList<qint32> rows;
    if (favourites.isEmpty())
        return rows;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (favourites.contains(items.at(i).id()))
            rows.append(qint32(i));
    return rows;
}

QList<qint32> recentRows(const MediaItemList &items, const QList<HistoryEntry> &history) {
    QHash<QString, qsizetype> historyIndex;
    for (qsizetype i = history.size() - 1; i >= 0; --i) // the earliest index of an id wins
        historyIndex.insert(history.at(i).contentId, i);
    QList<std::pair<qsizetype, qint32>> found;
    if (historyIndex.isEmpty())
        return {};
    for (qsizetype i = 0; i < items.size(); ++i) {
        const MediaItem &item = items.at(i);
        const auto at = historyIndex.constFind(item.id());
        if (at == historyIndex.cend() || isAdultItem(item))
            continue;
        found.append({*at, qint32(i)});
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<qint32> rows;
    rows.reserve(found.size());
    for (const auto &[index, row] : found)
        rows.append(row);
    return rows;
}

} // namespace morvet::live
