/*
 * Works out what the live TV page shows from four inputs handed in by the caller: the channels,
 * the guide snapshot, the favourites and the watch history. Category names become genre bits,
 * which pick the tints and fill the genre and for-you rows. The two big computations note
 * programmes as places in the guide, sort positions or indexes, and make programme records only
 * for what may end up on a card. ensureSpotlight works on the result of computeDiscover, so that
 * has to run first. The current time is always an argument, and no result is kept between calls.
 */
#include "features/live_tv/live_rules.h"

#include "core/l10n/locale_notifier.h"
#include "features/library/adult_content.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace morvet::live {

namespace {

// Entries with fewer than four keywords leave the remaining slots null by aggregate
// initialisation; Spor, for one, has two keywords and two null slots.
struct TokenKeywords {
    Token token;
    std::array<const char16_t *, 4> keywords; // null after the last
};

// Built once, on the first call. The keywords have to be lower case, because categoryTokens
// compares them with a lower-cased name, and they match inside words: "document" also finds
// "Documentary".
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
    // The order decides the tint of a category with several tokens: "Spor Haber" has both bits and
    // takes the Spor colour because that row comes first.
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

// Written as ARGB with full alpha like the tints, since QColor::fromRgba takes the alpha byte over
// as it is.
constexpr QRgb kNoTint = 0xFF1F1F27;

// Works out all tokens of the name once, then lets the first table row whose bit is set decide.
// "Film Dizi" gives the Film colour either way; "Dizi" alone gives its own colour or, without
// withDizi, kNoTint.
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

// A plain substring test on the lower-cased name, so "fox" matches "Fox HD". The keywords must be
// lower case, and the array size must equal the number of names: a spare slot would be null, and
// an empty search text is found in every name.
template <size_t N>
bool nameHasAny(const MediaItem &item, const std::array<const char16_t *, N> &keywords) {
    const QString name = item.name().toLower();
    for (const char16_t *keyword : keywords)
        if (name.contains(QStringView(keyword)))
            return true;
    return false;
}

// Names are compared as they are spelled, with no spaces removed, which is why "trt 1" and "trt1"
// are both listed.
constexpr std::array<const char16_t *, 11> kHeroPopular = {
    u"trt 1", u"trt1", u"atv", u"show tv", u"star tv", u"fox", u"kanal d", u"tv8", u"ntv", u"beyaz tv", u"now tv"};
constexpr std::array<const char16_t *, 13> kTrPopular = {
    u"trt 1", u"trt1", u"atv", u"show tv", u"star tv", u"fox", u"kanal d", u"tv8", u"ntv",
    u"cnn t\u00fcrk", u"cnnturk", u"beyaz tv", u"now tv"};

bool isAdultItem(const MediaItem &item) { return isAdult(item); }

// Pads to two digits with a zero: 7 becomes "07".
QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The size is tested because first(n) must not be asked for more items than the list holds.
MediaItemList firstOf(const MediaItemList &list, qsizetype n) { return list.size() > n ? list.first(n) : list; }

// The content identifiers by watch count, highest first (the first
// occurrence in history order breaks ties).
QStringList byWatchCount(const QList<HistoryEntry> &history, const QHash<QString, int> &counts) {
    // Each id once with its count and its first place; sorted by count
    // (highest first), then by that place.
    struct Watched {
        // Taken from the counts handed in; an id they lack gets 0.
        int count;
        // Index into ids, which serves both as the tie-breaker and as the way back to the id.
        qsizetype first;
    };
    std::vector<Watched> watched;
    QStringList ids;
    QSet<QString> seen;
    for (const HistoryEntry &entry : history)
        if (!seen.contains(entry.contentId)) {
            seen.insert(entry.contentId);
            // ids.size() is read before the append below, so it is the index this id is about to
            // get.
            watched.push_back({counts.value(entry.contentId), ids.size()});
            ids.append(entry.contentId);
        }
    // No two entries share the same first place, so the order is fully determined and an unstable
    // sort is enough. With the history a, b, b, c, a both a and b count 2, and the result is a, b,
    // c.
    std::sort(watched.begin(), watched.end(), [](const Watched &a, const Watched &b) {
        return a.count != b.count ? a.count > b.count : a.first < b.first;
    });
    QStringList ordered;
    ordered.reserve(ids.size());
    for (const Watched &w : watched)
        ordered.append(ids.at(w.first));
    return ordered;
}

// Positions in the order of a key, highest first, equal keys in position
// order; only the first `count` are put in order (all by default).
template <class Key>
std::vector<qsizetype> highestFirst(std::vector<std::pair<Key, qsizetype>> keyed,
                                    size_t count = std::numeric_limits<size_t>::max()) {
    // Needs only != and < of the key, so it serves numbers and QDateTime alike. Positions differ,
    // so no two entries are equal and the unstable sorts below still give one definite order.
    const auto before = [](const std::pair<Key, qsizetype> &a, const std::pair<Key, qsizetype> &b) {
        return a.first != b.first ? b.first < a.first : a.second < b.second;
    };
    // Also keeps the middle iterator of partial_sort inside the vector when fewer entries exist
    // than were asked for.
    if (count >= keyed.size()) {
        std::sort(keyed.begin(), keyed.end(), before);
    } else {
        std::partial_sort(keyed.begin(), keyed.begin() + qsizetype(count), keyed.end(), before);
        // The entries past count are in no particular order after partial_sort and have to go.
        // Keys 5, 9, 5 with a count of 2 give the positions 1, 0.
        keyed.resize(count);
    }
    std::vector<qsizetype> order;
    order.reserve(keyed.size());
    for (const auto &entry : keyed)
        order.push_back(entry.second);
    return order;
}

} // namespace

// Collects one bit for each matching genre: "Spor & Haber" gives 1 | 2 = 3.
Tokens categoryTokens(const QString &categoryName) {
    if (categoryName.isNull())
        return 0;
    const QString lower = categoryName.toLower();
    Tokens tokens = 0;
    // Null slots are skipped on purpose: a view of a null pointer is empty, and contains() would
    // find it in every name.
    for (const TokenKeywords &entry : tokenTable())
        for (const char16_t *keyword : entry.keywords)
            if (keyword && lower.contains(QStringView(keyword))) {
                tokens |= entry.token;
                // Leaves the keyword loop only; the remaining tokens are still tested, since a
                // name can have several.
                break;
            }
    return tokens;
}

QColor paletteForCategory(const QString &categoryName) { return tintFor(categoryName, true); }
QColor heroTintForCategory(const QString &categoryName) { return tintFor(categoryName, false); }

bool isLikelyTrPopular(const MediaItem &item) {
    if (nameHasAny(item, kTrPopular))
        return true;
    // Reached only when the channel's name matched nothing. The test for "tr" at the start also
    // takes categories such as "TR|Spor", where no space follows.
    const QString category = item.categoryName().toLower();
    return category.contains(QLatin1String("tr ")) || category.startsWith(QLatin1String("tr")) ||
           category.contains(QStringView(u"t\u00fcrk")) || category.contains(QLatin1String("turk"));
}

bool isPopularBroadcaster(const MediaItem &item) { return nameHasAny(item, kHeroPopular); }

QString guideChannel(const MediaItem &item) {
    return item.epgChannelId().isEmpty() ? item.streamId() : item.epgChannelId();
}

// computeDiscover and selectHeroCandidates repeat this lookup order on guide indexes, to avoid
// making records. A change to the order has to be made in all three places.
std::optional<EpgProgram> nowPlayingFor(const EpgSnapshot &snapshot, const MediaItem &item, qint64 atMs) {
    std::optional<EpgProgram> found = snapshot.nowPlaying(item.sourceId(), guideChannel(item), atMs);
    // Without a guide id the first lookup already used the stream id, so a second one could find
    // nothing new.
    if (!found && !item.epgChannelId().isEmpty())
        found = snapshot.nowPlaying(item.sourceId(), item.streamId(), atMs);
    return found;
}

// Seconds are dropped, so at 20:15:42 the window starts at 20:15:00 and a programme that began
// with this minute still counts. At 14:00 and at 02:00 the result is 19:00 of the same date.
QDateTime eveningStart(const QDateTime &now) {
    const QDateTime local = now.toLocalTime();
    const QTime time = local.time();
    if (time.hour() >= 19)
        return QDateTime(local.date(), QTime(time.hour(), time.minute()));
    // Before 05:00 the evening to come is that of the same calendar day.
    return QDateTime(local.date(), QTime(19, 0));
}

// Seconds are cut off, not rounded: 20:59:59 gives "20:59".
QString clockTime(qint64 ms) {
    const QTime time = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().time();
    return two(time.hour()) + QLatin1Char(':') + two(time.minute());
}

QString spanText(const EpgProgram &program) {
    return clockTime(program.startMs()) + QStringLiteral(" \u2013 ") + clockTime(program.stopMs());
}

QString collapsed(const QString &text) { return text.simplified(); }

// Both divisions round down. With 5,430,000 ms left, minutes is 90 and hours is 1, so the text
// gets h = 1 and m = 90 % 60 = 30. A programme that is already over gives less than one minute and
// so an empty text.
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

// Each history entry is one watch; operator[] starts a new id at 0 before the increment.
QHash<QString, int> watchCounts(const QList<HistoryEntry> &history) {
    QHash<QString, int> counts;
    for (const HistoryEntry &entry : history)
        ++counts[entry.contentId];
    return counts;
}

namespace {

// A programme of the guide by its place: the guide, the channel there and
// its index in start order (guide null: none).
struct ProgramAt {
    // A bare pointer that keeps nothing alive, so a ProgramAt must not be used after the snapshot
    // it was found in is gone.
    const EpgSourceGuide *guide = nullptr;
    qsizetype channel = -1;
    qsizetype index = -1;
    explicit operator bool() const { return guide != nullptr; }
    // Makes the full record. Call it only on a place that tests true, because it goes through
    // guide without a check.
    EpgProgram program() const { return guide->program(channel, index); }
};

// The guides by source id, remembering the last one asked (channels come in
// runs of one source).
class GuideLookup {
public:
    // Holds the snapshot by reference, so the snapshot must outlive the lookup.
    explicit GuideLookup(const EpgSnapshot &snapshot) : m_snapshot(snapshot) {}
    const EpgSourceGuide *operator()(const QString &sourceId) {
        // m_known is needed because an empty first source id would equal the initial m_source and
        // be answered without asking the snapshot. A source without a guide is remembered too, as
        // a null pointer.
        if (!m_known || sourceId != m_source) {
            m_source = sourceId;
            m_guide = m_snapshot.guideOf(sourceId);
            m_known = true;
        }
        return m_guide.get();
    }

private:
    const EpgSnapshot &m_snapshot;
    QString m_source;
    EpgSourceGuidePtr m_guide;
    bool m_known = false;
};

// The genre tokens of category names, each name worked out once.
class TokenCache {
public:
    // Two steps: a repeat of the previous name needs no hash lookup, and other names are looked up
    // and worked out only when new. This pays off because many channels share a category and
    // several rows ask for the same channels.
    Tokens operator()(const QString &categoryName) {
        if (m_known && categoryName == m_last)
            return m_lastTokens;
        const auto found = m_byName.constFind(categoryName);
        const Tokens tokens = found != m_byName.cend() ? *found : m_byName.insert(categoryName, categoryTokens(categoryName)).value();
        m_last = categoryName;
        m_lastTokens = tokens;
        m_known = true;
        return tokens;
    }

private:
    QHash<QString, Tokens> m_byName;
    QString m_last;
    Tokens m_lastTokens = 0;
    bool m_known = false;
};

} // namespace

// One pass over the channels fills vectors that run parallel to the working list; each row then
// filters and sorts positions in it. Adult titles are dropped in that pass, so they reach no row,
// not even through the favourites or the history.
DiscoverData computeDiscover(const MediaItemList &items, const EpgSnapshot &snapshot, const FavoriteSet &favourites,
                             const QList<HistoryEntry> &history, const QDateTime &now) {
    DiscoverData data;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const QDateTime eveningFrom = eveningStart(now);
    const qint64 startMs = eveningFrom.toMSecsSinceEpoch();
    // At 20:15:42 the window runs from 20:15 to 01:15 of the next day, its end excluded.
    const qint64 endMs = startMs + kEveningMs;
    const bool evening = endMs > nowMs;

    // The channel pass: the working list L and, by position in it, where
    // its programmes are. Nothing is read from the guide's texts here; only
    // the programmes that end up on a card are made into records.
    MediaItemList list;
    list.reserve(items.size());
    QHash<QString, qsizetype> inList; // the last position of each id
    inList.reserve(items.size());
    bool repeatedIds = false;
    std::vector<ProgramAt> onAirOwn, nextOwn, eveningOwn;
    onAirOwn.reserve(size_t(items.size()));
    nextOwn.reserve(size_t(items.size()));
    if (evening)
        eveningOwn.reserve(size_t(items.size()));
    GuideLookup guideOf(snapshot);
    for (const MediaItem &item : items) {
        if (isAdultItem(item))
            continue;
        const qsizetype position = list.size();
        // Read before the insert: when the hash does not grow, the id was already in it, which is
        // how repeated ids are noticed.
        const qsizetype before = inList.size();
        inList.insert(item.id(), position);
        repeatedIds = repeatedIds || inList.size() == before;
        list.append(item);

        ProgramAt onAir, next, tonight;
        if (const EpgSourceGuide *guide = guideOf(item.sourceId())) {
            const bool hasGuideId = !item.epgChannelId().isEmpty();
            const qsizetype channel = guide->indexOf(hasGuideId ? item.epgChannelId() : item.streamId());
            if (channel >= 0) {
                if (const qsizetype at = guide->nowPlayingIndex(channel, nowMs); at >= 0)
                    onAir = {guide, channel, at};
                // The hour's end is excluded: at 20:00 a start at 20:59 counts as soon and one at
                // 21:00 does not.
                if (const qsizetype at = guide->nextIndex(channel, nowMs);
                    at >= 0 && guide->startMs(channel, at) < nowMs + kSoonMs)
                    next = {guide, channel, at};
                if (evening) {
                    // Programmes are sorted by start: the first one at or after S.
                    qsizetype lo = 0;
                    qsizetype hi = guide->programCount(channel);
                    // With starts at 18:30, 19:00, 20:00 and 21:00 and S at 19:00, mid is 2, then
                    // 1, then 0, and lo ends at 1, the 19:00 programme. One that began at 18:30
                    // and still runs is not taken.
                    while (lo < hi) {
                        const qsizetype mid = (lo + hi) / 2;
                        if (guide->startMs(channel, mid) < startMs)
                            lo = mid + 1;
                        else
                            hi = mid;
                    }
                    // lo equals the programme count when everything starts before S, so this is
                    // tested before the start is read.
                    if (lo < guide->programCount(channel) && guide->startMs(channel, lo) < endMs)
                        tonight = {guide, channel, lo};
                }
            }
            // Only the programme on air falls back to the stream id; the next one and the evening
            // one come from the guide channel alone.
            if (!onAir && hasGuideId) {
                const qsizetype byStream = guide->indexOf(item.streamId());
                if (byStream >= 0) {
                    if (const qsizetype at = guide->nowPlayingIndex(byStream, nowMs); at >= 0)
                        onAir = {guide, byStream, at};
                }
            }
        }
        // Pushed even when nothing was found, so that the same position means the same channel in
        // list and in these vectors.
        onAirOwn.push_back(onAir);
        nextOwn.push_back(next);
        if (evening)
            eveningOwn.push_back(tonight);
    }
    const size_t n = size_t(list.size());

    // What stands for an id is what its last channel in L found: the
    // programme on air, the next one and the evening one are kept by id.
    // With every id once (the usual case) a position stands for itself.
    std::vector<qsizetype> idOwner; // position -> the id's last position
    // For the ids a, b, a the owners are 2, 1, 2: both places of a point to its last one.
    if (repeatedIds) {
        idOwner.resize(n);
        for (size_t p = 0; p < n; ++p)
            idOwner[p] = inList.value(list.at(qsizetype(p)).id());
    }
    const auto ownerOf = [&](size_t p) { return repeatedIds ? size_t(idOwner[p]) : p; };
    // By position: the programme its id has (the last one found among the
    // channels of that id).
    const auto byId = [&](const std::vector<ProgramAt> &own) {
        // Nothing to merge, so the places are handed back as they were found.
        if (!repeatedIds)
            return own;
        std::vector<ProgramAt> last(n);
        // Later positions overwrite earlier ones, but one without a programme erases nothing. With
        // the ids a, b, a and a programme at position 0 only, last[2] receives it and the second
        // loop gives it to positions 0 and 2.
        for (size_t p = 0; p < n; ++p)
            if (own[p])
                last[ownerOf(p)] = own[p];
        std::vector<ProgramAt> out(n);
        for (size_t p = 0; p < n; ++p)
            out[p] = last[ownerOf(p)];
        return out;
    };
    const std::vector<ProgramAt> onAirById = byId(onAirOwn);
    const std::vector<ProgramAt> nextById = byId(nextOwn);

    // Favourites and watch counts by position, through the ids' positions.
    std::vector<char> favourite(n, 0);
    // Filled at the last position of an id first and spread to its other positions below. Ids that
    // are not in the working list are ignored.
    std::vector<int> watchCount(n, 0);
    for (const QString &id : favourites.ids())
        if (const auto at = inList.constFind(id); at != inList.cend())
            favourite[size_t(*at)] = 1;
    for (const HistoryEntry &entry : history)
        if (const auto at = inList.constFind(entry.contentId); at != inList.cend())
            ++watchCount[size_t(*at)];
    if (repeatedIds) {
        // An owner is its own owner, so its value is copied onto itself and stays right whatever
        // the order of the positions.
        for (size_t p = 0; p < n; ++p) {
            favourite[p] = favourite[ownerOf(p)];
            watchCount[p] = watchCount[ownerOf(p)];
        }
    }
    // Order K: favourites first, then the higher watch count.
    const auto keyK = [&](size_t p) { return (qint64(favourite[p]) << 32) + watchCount[p]; };
    TokenCache tokensOf;
    const auto itemAt = [&](qsizetype p) -> const MediaItem & { return list.at(p); };

    // now: on air, in order K; the rows below walk the whole ordered list.
    std::vector<std::pair<qint64, qsizetype>> onAirK;
    for (size_t p = 0; p < n; ++p)
        if (onAirById[p])
            onAirK.push_back({keyK(p), qsizetype(p)});
    // A favourite's key is at least 2^32 = 4294967296, so it comes before a channel that is no
    // favourite but has 500 watches (key 500). Equal keys keep the list order.
    const std::vector<qsizetype> nowOrder = highestFirst(std::move(onAirK));
    // Filled by take() and turned into records once at the end, so a channel in several rows has
    // its programme made only once. take() may be called only for positions with a programme on
    // air, since that last step does not test again.
    QSet<qsizetype> onCards; // positions whose programme on air a card shows
    const auto take = [&](MediaItemList &row, qsizetype p) {
        row.append(itemAt(p));
        onCards.insert(qsizetype(ownerOf(size_t(p))));
    };
    for (qsizetype p : nowOrder) {
        if (data.now.size() >= kNowRow)
            break;
        take(data.now, p);
    }

    // soon: earliest start first.
    std::vector<std::pair<qint64, qsizetype>> soonStarts;
    // Starts are negated because highestFirst puts the largest key first: 1000 and 3000 become
    // -1000 and -3000, and 1000 leads. Favourites and watch counts play no part in this row.
    for (size_t p = 0; p < n; ++p)
        if (const ProgramAt &at = nextById[p])
            soonStarts.push_back({-at.guide->startMs(at.channel, at.index), qsizetype(p)});
    for (qsizetype p : highestFirst(std::move(soonStarts), kSoonRow)) {
        if (data.soon.size() >= kSoonRow)
            break;
        data.soon.append(itemAt(p));
        const ProgramAt &at = nextById[size_t(p)];
        // The map is keyed by id, and positions that share an id hold the same programme here, so
        // a second insert changes nothing.
        data.next.insert(itemAt(p).id(), at.program());
    }

    for (qsizetype p : nowOrder) {
        if (data.favourites.size() >= kRow)
            break;
        if (favourite[size_t(p)])
            take(data.favourites, p);
    }

    // for you: the two genre tokens seen most in the history.
    std::array<int, kTokenCount> tokenCounts{};
    // Each watch counts, so a channel watched three times adds three to each token of its
    // category. Entries whose channel is not in the working list add nothing.
    for (const HistoryEntry &entry : history) {
        const auto at = inList.constFind(entry.contentId);
        if (at == inList.cend())
            continue;
        const Tokens tokens = tokensOf(list.at(*at).categoryName());
        // Relies on the Token values being exactly the bits 0 to kTokenCount - 1; a new token
        // needs the next bit and a higher kTokenCount.
        for (int bit = 0; bit < kTokenCount; ++bit)
            if (tokens & (1u << bit))
                ++tokenCounts[size_t(bit)];
    }
    std::array<int, kTokenCount> order{};
    for (int bit = 0; bit < kTokenCount; ++bit)
        order[size_t(bit)] = bit;
    // Stable, so equal counts keep the bit order: with Spor 4, Haber 2 and Film 2 the two chosen
    // are Spor and Haber.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return tokenCounts[size_t(a)] > tokenCounts[size_t(b)]; });
    Tokens top = 0;
    // A token never seen is left out, so top can hold two bits, one or none.
    for (int i = 0; i < 2; ++i)
        if (tokenCounts[size_t(order[size_t(i)])] > 0)
            top |= 1u << order[size_t(i)];
    for (qsizetype p : nowOrder) {
        if (data.forYou.size() >= kRow)
            break;
        // Favourites on air are considered for a row of their own above.
        if (favourite[size_t(p)])
            continue;
        const MediaItem &item = itemAt(p);
        // Without any genre from the history, the likely popular Turkish channels fill the row
        // instead.
        const bool fits = top == 0 ? isLikelyTrPopular(item) : (tokensOf(item.categoryName()) & top) != 0;
        if (fits)
            take(data.forYou, p);
    }

    // recent and most watched: channels of the list that are on air.
    const auto takeFrom = [&](const QStringList &ids, MediaItemList &row) {
        // An id can come several times in the history but gets one card. Ids that are missing from
        // the list or not on air are passed over without using up a place.
        QSet<QString> taken;
        for (const QString &id : ids) {
            if (row.size() >= kRow)
                break;
            if (taken.contains(id))
                continue;
            const auto at = inList.constFind(id);
            if (at == inList.cend() || !onAirById[size_t(*at)])
                continue;
            taken.insert(id);
            take(row, *at);
        }
    };
    QStringList historyOrder;
    historyOrder.reserve(history.size());
    for (const HistoryEntry &entry : history)
        historyOrder.append(entry.contentId);
    // Keeps the order of the history as handed in, so the first entry gives the first card.
    takeFrom(historyOrder, data.recent);
    takeFrom(byWatchCount(history, watchCounts(history)), data.mostWatched);

    // evening: the first programme at or after S that starts before E.
    if (evening) {
        const std::vector<ProgramAt> eveningById = byId(eveningOwn);
        std::vector<std::pair<qint64, qsizetype>> tonight;
        // A position joins through the programme it found itself, while the record comes from the
        // merged places. Those hold one for each such position, so program() below is never called
        // on an empty place.
        for (size_t p = 0; p < n; ++p)
            if (eveningOwn[p])
                tonight.push_back({keyK(p), qsizetype(p)});
        for (qsizetype p : highestFirst(std::move(tonight), kRow)) {
            if (data.eveningRow.size() >= kRow)
                break;
            data.eveningRow.append(itemAt(p));
            data.eveningPrograms.insert(itemAt(p).id(), eveningById[size_t(p)].program());
        }
    }

    // newly added: on air, with a time added, the latest first.
    std::vector<std::pair<QDateTime, qsizetype>> added;
    // Channels without a valid time added are left out, since they have no place in an order by
    // date. Equal times keep the list order.
    for (size_t p = 0; p < n; ++p)
        if (onAirById[p] && itemAt(qsizetype(p)).addedAt().isValid())
            added.push_back({itemAt(qsizetype(p)).addedAt(), qsizetype(p)});
    for (qsizetype p : highestFirst(std::move(added), kRow)) {
        if (data.newlyAdded.size() >= kRow)
            break;
        take(data.newlyAdded, p);
    }

    // The genre rows walk the whole now list.
    const std::array<std::pair<Token, MediaItemList *>, 5> genres{{
        {Spor, &data.sport}, {Haber, &data.news}, {Belgesel, &data.docs}, {Cocuk, &data.kids}, {Muzik, &data.music}}};
    // A category with several tokens puts its channel in several rows: "Spor Haber" goes to both
    // sport and news. The break ends one row only, and the next genre starts again from the top of
    // nowOrder.
    for (const auto &[token, row] : genres)
        for (qsizetype p : nowOrder) {
            if (row->size() >= kRow)
                break;
            if (tokensOf(itemAt(p).categoryName()) & token)
                take(*row, p);
        }

    // The programmes on air that the cards show.
    for (qsizetype p : std::as_const(onCards))
        data.onAir.insert(itemAt(p).id(), onAirById[size_t(p)].program());
    return data;
}

Spotlight ensureSpotlight(const Spotlight &current, const DiscoverData &data, const FavoriteSet &favourites,
                          const QList<HistoryEntry> &history, qint64 nowMs) {
    // A programme that stops exactly at nowMs counts as over. While it runs, changes to the
    // favourites or the history do not replace the spotlight.
    if (current.valid && !current.item.isNull() && current.program.stopMs() > nowMs)
        return current;
    const MediaItemList row = firstOf(data.now, kNowRow);
    // Each step below runs only while this is null, so the first rule that finds a channel
    // decides.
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
        // Goes through the whole history by watch count and takes the first id that is also in the
        // row, so a much watched channel that is off air does not block the next one.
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

    // Stays invalid when the row is empty or data has no programme for the chosen channel. The
    // programme is taken from data as it is; nowMs is not compared with it here.
    Spotlight next;
    if (!chosen.isNull() && data.onAir.contains(chosen.id())) {
        next.item = chosen;
        next.program = data.onAir.value(chosen.id());
        next.valid = true;
    }
    return next;
}

namespace {

// A favourite watched 3 times with a description gets 15 + 100 + 3 = 118. Watches can outweigh a
// favourite: 21 of them give 105, against 100 for a favourite never watched. The description comes
// in as a flag so that no record is needed for scoring.
int scoreOf(const MediaItem &item, bool described, const FavoriteSet &favourites, const QHash<QString, int> &counts) {
    int score = 5 * counts.value(item.id());
    if (favourites.contains(item.id()))
        score += 100;
    if (isPopularBroadcaster(item))
        score += 10;
    if (described)
        score += 3;
    return score;
}

} // namespace

int heroScore(const MediaItem &item, const EpgProgram &program, const FavoriteSet &favourites,
              const QHash<QString, int> &counts) {
    return scoreOf(item, !program.description().isEmpty(), favourites, counts);
}

QList<HeroCandidate> selectHeroCandidates(const MediaItemList &items, const EpgSnapshot &snapshot,
                                          const FavoriteSet &favourites, const QList<HistoryEntry> &history,
                                          qint64 nowMs) {
    const QHash<QString, int> counts = watchCounts(history);
    // Every channel on air, scored without making its programme's record;
    // the records are made, best first, only until eight have a title.
    struct OnAir {
        // Index into items, so sorting moves small entries and not whole channels.
        qsizetype item;
        ProgramAt at;
        int score;
    };
    std::vector<OnAir> onAir;
    GuideLookup guideOf(snapshot);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const MediaItem &item = items.at(i);
        if (isAdultItem(item))
            continue;
        const EpgSourceGuide *guide = guideOf(item.sourceId());
        if (!guide)
            continue;
        ProgramAt at;
        const qsizetype channel = guide->indexOf(guideChannel(item));
        if (channel >= 0)
            if (const qsizetype index = guide->nowPlayingIndex(channel, nowMs); index >= 0)
                at = {guide, channel, index};
        // The same fallback as in nowPlayingFor: the stream id is tried only when a guide id was
        // there and led to no programme.
        if (!at && !item.epgChannelId().isEmpty())
            if (const qsizetype byStream = guide->indexOf(item.streamId()); byStream >= 0)
                if (const qsizetype index = guide->nowPlayingIndex(byStream, nowMs); index >= 0)
                    at = {guide, byStream, index};
        if (!at)
            continue;
        onAir.push_back({i, at, scoreOf(item, guide->hasDescription(at.channel, at.index), favourites, counts)});
    }
    // Stable, so channels with equal scores stay in list order.
    std::stable_sort(onAir.begin(), onAir.end(), [](const OnAir &a, const OnAir &b) { return a.score > b.score; });
    QList<HeroCandidate> candidates;
    for (const OnAir &found : onAir) {
        if (candidates.size() >= kHeroCards)
            break;
        // A title of nothing but white space is skipped without using up a card, and the next best
        // channel moves up. This is why the loop walks all of onAir and does not stop after the
        // first eight entries.
        EpgProgram program = found.at.program();
        if (program.title().trimmed().isEmpty())
            continue;
        candidates.append({items.at(found.item), std::move(program), found.score});
    }
    return candidates;
}

// The result holds positions in items, so it is valid only for that same list in that same order.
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
    // Going backwards lets the earlier index overwrite the later one: for the history a, b, a the
    // inserts are a = 2, b = 1, a = 0, which leaves a at 0 and b at 1.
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
    // Sorts by place in the history: with the items b, a and the history a, b, a the pairs (1, 0)
    // and (0, 1) swap, and the rows are 1, 0. Items that share an id have equal keys and keep
    // their list order.
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<qint32> rows;
    rows.reserve(found.size());
    for (const auto &[index, row] : found)
        rows.append(row);
    return rows;
}

} // namespace morvet::live
