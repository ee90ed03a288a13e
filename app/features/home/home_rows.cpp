#include "features/home/home_rows.h"

#include "features/library/adult_content.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <vector>

namespace morvet::home {

namespace {

constexpr double kMinRating = 7.0;
constexpr int kHeroCount = 5;
constexpr int kContinueMax = 18;
constexpr int kHalfFinishedMax = 16;
constexpr int kLiveMax = 15;

// The items of the lists under the wanted identifiers (a later item with
// the same identifier replaces an earlier one). The wanted set is small (a
// history, the favourites), so the catalogue is walked once without making
// an index of it.
QHash<QString, MediaItem> indexOf(const QSet<QString> &wanted, std::initializer_list<const MediaItemList *> lists) {
    QHash<QString, MediaItem> index;
    if (wanted.isEmpty())
        return index;
    for (const MediaItemList *list : lists) {
        for (const MediaItem &item : *list) {
            if (wanted.contains(item.id()))
                index.insert(item.id(), item);
        }
    }
    return index;
}

const QString &keyOf(const HistoryEntry &entry) { return entry.parentId ? *entry.parentId : entry.contentId; }

QSet<QString> historyKeys(const QList<HistoryEntry> &history) {
    QSet<QString> keys;
    for (const HistoryEntry &entry : history)
        keys.insert(keyOf(entry));
    return keys;
}

// The history walk of the continue and half-finished rows.
MediaItemList walkHistory(const QList<HistoryEntry> &history, const QHash<QString, MediaItem> &index, double low,
                          double high, int max, bool moviesAndSeriesOnly) {
    MediaItemList out;
    QSet<QString> taken;
    for (const HistoryEntry &entry : history) {
        if (wholeMs(entry.duration) == 0)
            continue;
        const double progress = entry.progress();
        if (progress < low || progress > high)
            continue;
        const QString &key = keyOf(entry);
        if (taken.contains(key))
            continue;
        taken.insert(key);
        const auto it = index.constFind(key);
        if (it == index.constEnd())
            continue;
        if (isAdult(*it))
            continue;
        if (moviesAndSeriesOnly && it->kind() != MediaKind::Movie && it->kind() != MediaKind::Series)
            continue;
        out.append(*it);
        if (out.size() >= max)
            break;
    }
    return out;
}

MediaItemList firstN(const MediaItemList &items, qsizetype n) { return items.size() <= n ? items : items.first(n); }

struct TokenWords {
    const char *token;
    std::array<const char16_t *, 4> words;
};

const std::array<TokenWords, 12> &tokenTable() {
    static const std::array<TokenWords, 12> table = {{
        {"spor", {u"spor", u"sport"}},
        {"haber", {u"haber", u"news"}},
        {"film", {u"film", u"movie", u"cinema"}},
        {"belgesel", {u"belgesel", u"document"}},
        {"cocuk", {u"\u00e7ocuk", u"cocuk", u"kids", u"cartoon"}},
        {"muzik", {u"m\u00fczik", u"muzik", u"music"}},
        {"dizi", {u"dizi", u"series", u"drama"}},
        {"aksiyon", {u"aksiyon", u"action"}},
        {"komedi", {u"komedi", u"comedy"}},
        {"romantik", {u"romantik", u"romance", u"a\u015fk", u"ask"}},
        {"korku", {u"korku", u"horror"}},
        {"animasyon", {u"animasyon", u"animation", u"anime"}},
    }};
    return table;
}

bool containsAny(const QString &text, std::initializer_list<const char16_t *> words) {
    for (const char16_t *word : words) {
        if (text.contains(QStringView(word)))
            return true;
    }
    return false;
}

// The rating for sorting, absent as 0.
double ratingOf(const MediaItem &item) { return item.rating().value_or(0); }

} // namespace

int dayKey(const QDateTime &nowLocal) {
    const QDate date = nowLocal.toLocalTime().date();
    return date.year() * 1000 + date.dayOfYear();
}

std::optional<int> extractYear(const MediaItem &item) {
    if (item.year())
        return item.year();
    // The first "(dddd)" in the name.
    const QString &name = item.name();
    for (qsizetype i = name.indexOf(QLatin1Char('(')); i >= 0 && i + 5 < name.size();
         i = name.indexOf(QLatin1Char('('), i + 1)) {
        int year = 0;
        bool digits = true;
        for (qsizetype k = 1; k <= 4 && digits; ++k) {
            const QChar c = name.at(i + k);
            digits = c >= QLatin1Char('0') && c <= QLatin1Char('9');
            year = year * 10 + (c.unicode() - u'0');
        }
        if (!digits || name.at(i + 5) != QLatin1Char(')'))
            continue;
        if (year < 1900 || year > 2100)
            return std::nullopt;
        return year;
    }
    return std::nullopt;
}

bool validRating(const MediaItem &item) {
    const std::optional<double> rating = item.rating();
    return rating && *rating > 0 && *rating < 10;
}

MediaItemList dedupByName(const MediaItemList &items, qsizetype limit) {
    MediaItemList out;
    QSet<QString> seen;
    for (const MediaItem &item : items) {
        const std::optional<int> year = extractYear(item);
        QString key = item.displayName().toLower().trimmed();
        key += QLatin1Char('|');
        if (year)
            key += QString::number(*year);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(item);
        if (out.size() >= limit)
            break;
    }
    return out;
}

MediaItemList buildHero(const MediaItemList &movies, const MediaItemList &series, quint32 seed) {
    MediaItemList candidates;
    for (const MediaItemList *list : {&movies, &series}) {
        for (const MediaItem &item : *list) {
            if (!validRating(item) || *item.rating() < kMinRating)
                continue;
            const std::optional<int> year = extractYear(item);
            if (!year || *year < 2010)
                continue;
            if (item.backdropUrl().isEmpty() && item.logoUrl().isEmpty())
                continue;
            candidates.append(item);
        }
    }
    candidates = dedupByName(candidates);
    if (candidates.isEmpty())
        return {};
    return firstN(shuffleSeeded(candidates, seed), kHeroCount);
}

MediaItemList continueRow(const QList<HistoryEntry> &history, const MediaItemList &movies,
                          const MediaItemList &series) {
    if (history.isEmpty())
        return {};
    const MediaItemList out = walkHistory(history, indexOf(historyKeys(history), {&movies, &series}), 0.02, 0.97, kContinueMax, true);
    return out.size() < 3 ? MediaItemList() : out;
}

MediaItemList halfFinishedRow(const QList<HistoryEntry> &history, const MediaItemList &movies,
                              const MediaItemList &series) {
    if (history.size() < 4)
        return {};
    const MediaItemList out =
        walkHistory(history, indexOf(historyKeys(history), {&movies, &series}), 0.15, 0.70, kHalfFinishedMax, false);
    return out.size() < 4 ? MediaItemList() : out;
}

MediaItemList forYouRow(const QList<HistoryEntry> &history, const MediaItemList &movies,
                        const MediaItemList &series) {
    if (history.size() < 5)
        return {};
    const QHash<QString, MediaItem> index = indexOf(historyKeys(history), {&movies, &series});
    QStringList order; // tokens in the order first counted
    QHash<QString, int> counts;
    QSet<QString> watched;
    for (const HistoryEntry &entry : history) {
        watched.insert(keyOf(entry));
        const auto it = index.constFind(keyOf(entry));
        if (it == index.constEnd())
            continue;
        for (const QString &token : categoryTokens(it->categoryName())) {
            if (!counts.contains(token))
                order.append(token);
            ++counts[token];
        }
    }
    if (order.isEmpty())
        return {};
    std::stable_sort(order.begin(), order.end(),
                     [&](const QString &a, const QString &b) { return counts.value(a) > counts.value(b); });
    const QStringList themes = order.mid(0, 2);

    // Whether a category shares a theme, worked out once per category name.
    QHash<QString, bool> sharesTheme;
    const auto shares = [&](const QString &category) {
        const auto it = sharesTheme.constFind(category);
        if (it != sharesTheme.constEnd())
            return *it;
        const QStringList tokens = categoryTokens(category);
        const bool yes =
            std::any_of(tokens.begin(), tokens.end(), [&](const QString &t) { return themes.contains(t); });
        sharesTheme.insert(category, yes);
        return yes;
    };
    MediaItemList candidates;
    for (const MediaItemList *list : {&movies, &series}) {
        for (const MediaItem &item : *list) {
            if (!validRating(item) || *item.rating() < kMinRating || watched.contains(item.id()))
                continue;
            if (shares(item.categoryName()))
                candidates.append(item);
        }
    }
    if (candidates.size() < 6)
        return {};
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const MediaItem &a, const MediaItem &b) { return ratingOf(a) > ratingOf(b); });
    return firstN(candidates, kRowLimit);
}

MediaItemList favoritesRow(const FavoriteSet &favourites, const MediaItemList &movies, const MediaItemList &series,
                           const MediaItemList &live) {
    if (favourites.isEmpty())
        return {};
    const QStringList &ids = favourites.ids();
    const QHash<QString, MediaItem> index = indexOf(QSet<QString>(ids.begin(), ids.end()), {&movies, &series, &live});
    MediaItemList out;
    for (const QString &id : favourites.ids()) {
        const auto it = index.constFind(id);
        if (it != index.constEnd())
            out.append(*it);
    }
    return out;
}

MediaItemList latestYears(const MediaItemList &movies, const QDateTime &now) {
    const int year = now.toLocalTime().date().year();
    MediaItemList kept;
    for (const MediaItem &item : movies) {
        const std::optional<int> y = extractYear(item);
        if (!y || *y < year - 3 || *y > year)
            continue;
        if (item.addedAt().isValid() && item.addedAt() > now)
            continue;
        kept.append(item);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const MediaItem &a, const MediaItem &b) {
        const bool aHas = a.addedAt().isValid();
        const bool bHas = b.addedAt().isValid();
        if (aHas && bHas && a.addedAt() != b.addedAt())
            return a.addedAt() > b.addedAt();
        if (aHas != bHas)
            return aHas;
        return extractYear(a).value_or(0) > extractYear(b).value_or(0);
    });
    return dedupByName(firstN(kept, 40));
}

MediaItemList sortByAddedAt(const MediaItemList &items, const QDateTime &now, bool requireRecentYear,
                            qsizetype limit) {
    const QDateTime windowStart = now.addSecs(-kRecentWindowSecs);
    const int year = now.toLocalTime().date().year();
    MediaItemList kept;
    for (const MediaItem &item : items) {
        const QDateTime &added = item.addedAt();
        if (!added.isValid() || added <= windowStart || added > now)
            continue;
        const std::optional<int> y = extractYear(item);
        if (y && *y > year)
            continue;
        if (requireRecentYear && (!y || *y < year - 1))
            continue;
        kept.append(item);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const MediaItem &a, const MediaItem &b) { return a.addedAt() > b.addedAt(); });
    return dedupByName(kept, limit);
}

MediaItemList topRated(const MediaItemList &items, int dayKey, quint32 salt) {
    MediaItemList kept;
    for (const MediaItem &item : items) {
        const double rating = ratingOf(item);
        if (rating >= kMinRating && rating < 10.0)
            kept.append(item);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const MediaItem &a, const MediaItem &b) { return ratingOf(a) > ratingOf(b); });
    kept = dedupByName(kept, 60);
    if (kept.size() <= kRowLimit)
        return kept;
    return shuffleSeeded(kept, quint32(dayKey) ^ salt);
}

MediaItemList classics(const MediaItemList &movies, int dayKey) {
    MediaItemList kept;
    for (const MediaItem &item : movies) {
        const std::optional<int> year = extractYear(item);
        if (year && *year <= 2000 && validRating(item) && *item.rating() >= 7.5)
            kept.append(item);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const MediaItem &a, const MediaItem &b) {
        if (ratingOf(a) != ratingOf(b))
            return ratingOf(a) > ratingOf(b);
        return extractYear(a).value_or(0) > extractYear(b).value_or(0);
    });
    kept = dedupByName(kept, 30);
    if (kept.size() <= kRowLimit)
        return kept;
    return shuffleSeeded(kept, quint32(dayKey) ^ 0xC1A5u);
}

std::optional<EpgProgram> programOnAir(const EpgSnapshot *guide, const MediaItem &channel, qint64 nowMs) {
    if (!guide)
        return std::nullopt;
    const QString &channelId = channel.epgChannelId().isNull() ? channel.streamId() : channel.epgChannelId();
    return guide->nowPlaying(channel.sourceId(), channelId, nowMs);
}

MediaItemList smartLiveChannels(const MediaItemList &live, const FavoriteSet &favourites,
                                const QList<HistoryEntry> &history, const EpgSnapshot *guide,
                                const QDateTime &now) {
    if (live.isEmpty())
        return {};
    const qint64 nowMs = now.toMSecsSinceEpoch();
    QHash<QString, int> watchCount;
    for (const HistoryEntry &entry : history)
        ++watchCount[entry.contentId];

    MediaItemList out;
    QSet<QString> taken;
    const auto add = [&](const MediaItem &channel) {
        if (out.size() >= kLiveMax || taken.contains(channel.id()))
            return;
        taken.insert(channel.id());
        out.append(channel);
    };

    // Whether a channel is on air, asked at most once per channel and only
    // when a pass gets to it.
    const bool haveGuide = guide && !guide->isEmpty();
    std::vector<qint8> onAir(haveGuide ? size_t(live.size()) : 0, -1);
    const auto isOnAir = [&](qsizetype i) {
        if (!haveGuide)
            return false;
        qint8 &known = onAir[size_t(i)];
        if (known < 0)
            known = programOnAir(guide, live.at(i), nowMs).has_value() ? 1 : 0;
        return known == 1;
    };

    for (qsizetype i = 0; i < live.size() && out.size() < kLiveMax; ++i) {
        if (favourites.contains(live.at(i).id()) && isOnAir(i))
            add(live.at(i));
    }
    if (out.size() < kLiveMax) {
        QList<qsizetype> watched;
        for (qsizetype i = 0; i < live.size(); ++i) {
            if (watchCount.contains(live.at(i).id()) && isOnAir(i))
                watched.append(i);
        }
        std::stable_sort(watched.begin(), watched.end(), [&](qsizetype a, qsizetype b) {
            return watchCount.value(live.at(a).id()) > watchCount.value(live.at(b).id());
        });
        for (qsizetype i : watched)
            add(live.at(i));
    }
    for (qsizetype i = 0; i < live.size() && out.size() < kLiveMax; ++i) {
        if (!taken.contains(live.at(i).id()) && isPopularTr(live.at(i)) && isOnAir(i))
            add(live.at(i));
    }
    for (qsizetype i = 0; i < live.size() && out.size() < kLiveMax; ++i) {
        if (!taken.contains(live.at(i).id()) && isOnAir(i))
            add(live.at(i));
    }
    if (!out.isEmpty())
        return out;

    for (qsizetype i = 0; i < live.size() && out.size() < kLiveMax; ++i) {
        const MediaItem &channel = live.at(i);
        if (favourites.contains(channel.id()) || watchCount.contains(channel.id()) || isPopularTr(channel))
            add(channel);
    }
    for (qsizetype i = 0; i < live.size() && out.size() < kLiveMax; ++i)
        add(live.at(i));
    return out;
}

bool isPopularTr(const MediaItem &channel) {
    const QString name = channel.name().toLower();
    if (containsAny(name, {u"trt 1", u"trt1", u"atv", u"show tv"}) ||
        containsAny(name, {u"star tv", u"fox", u"kanal d", u"tv8"}) ||
        containsAny(name, {u"ntv", u"cnn t\u00fcrk", u"cnnturk", u"beyaz tv"}) || containsAny(name, {u"now tv"}))
        return true;
    const QString category = channel.categoryName().toLower();
    return category.startsWith(QLatin1String("tr")) || category.contains(QStringView(u"t\u00fcrk")) ||
           category.contains(QLatin1String("turk"));
}

QStringList categoryTokens(const QString &categoryName) {
    if (categoryName.isNull())
        return {};
    const QString name = categoryName.toLower();
    QStringList tokens;
    for (const TokenWords &entry : tokenTable()) {
        for (const char16_t *word : entry.words) {
            if (word && name.contains(QStringView(word))) {
                tokens.append(QLatin1String(entry.token));
                break;
            }
        }
    }
    return tokens;
}

QList<RotatedRow> rotatedOrder(int dayKey) {
    return shuffleSeeded(QList<RotatedRow>{RotatedRow::NewMovies, RotatedRow::NewSeries, RotatedRow::TopMovies,
                                           RotatedRow::TopSeries, RotatedRow::Classics},
                         quint32(dayKey));
}

QRgb livePalette(const QString &categoryName) {
    if (categoryName.isEmpty())
        return 0xFF1F1F27;
    const QString name = categoryName.toLower();
    if (containsAny(name, {u"spor", u"sport"}))
        return 0xFF1F4A3F;
    if (containsAny(name, {u"haber", u"news"}))
        return 0xFF1F344A;
    if (containsAny(name, {u"film", u"cinema", u"movie"}))
        return 0xFF3D2A4A;
    if (containsAny(name, {u"belgesel", u"document"}))
        return 0xFF3D331F;
    if (containsAny(name, {u"\u00e7ocuk", u"cocuk", u"kids", u"cartoon"}))
        return 0xFF4A2A38;
    if (containsAny(name, {u"m\u00fczik", u"muzik", u"music"}))
        return 0xFF3F1F4A;
    return 0xFF1F1F27;
}

std::optional<SeriesEpisode> newestEpisode(const QList<SeriesEpisode> &episodes, const QDateTime &now) {
    const QDateTime windowStart = now.addSecs(-kRecentWindowSecs);
    const SeriesEpisode *chosen = nullptr;
    for (const SeriesEpisode &episode : episodes) {
        const QDateTime &added = episode.addedAt;
        if (!added.isValid() || added <= windowStart || added > now)
            continue;
        if (!chosen || added > chosen->addedAt)
            chosen = &episode;
    }
    return chosen ? std::optional<SeriesEpisode>(*chosen) : std::nullopt;
}

namespace {

bool isDemo(const MediaItemList &items) {
    return !items.isEmpty() && items.first().sourceId() == QLatin1String("demo");
}

std::optional<Row> carouselFor(QString id, QString titleKey, const MediaItemList &items) {
    if (items.size() < 6)
        return std::nullopt;
    return Row{std::move(id), std::move(titleKey), RowView::Poster, firstN(items, kRowLimit)};
}

std::optional<Row> backdropFor(QString id, QString titleKey, const MediaItemList &items) {
    if (items.size() < 6)
        return std::nullopt;
    return Row{std::move(id), std::move(titleKey), isDemo(items) ? RowView::Poster : RowView::Backdrop,
               firstN(items, kRowLimit)};
}

std::optional<Row> rotatedRow(RotatedRow kind, const Inputs &in, int day) {
    switch (kind) {
    case RotatedRow::NewMovies:
        return backdropFor(QStringLiteral("newMovies"), QStringLiteral("home.newMovies"),
                           sortByAddedAt(in.safeMovies, in.now, false, kRowLimit));
    case RotatedRow::NewSeries:
        return carouselFor(QStringLiteral("newSeries"), QStringLiteral("home.newSeries"),
                           sortByAddedAt(in.safeSeries, in.now, true, kRowLimit));
    case RotatedRow::TopMovies:
        return backdropFor(QStringLiteral("topMovies"), QStringLiteral("home.topMovies"),
                           topRated(in.safeMovies, day, in.movieSalt));
    case RotatedRow::TopSeries:
        return carouselFor(QStringLiteral("topSeries"), QStringLiteral("home.topSeries"),
                           topRated(in.safeSeries, day, in.seriesSalt));
    case RotatedRow::Classics:
        return carouselFor(QStringLiteral("classics"), QStringLiteral("home.classics"), classics(in.safeMovies, day));
    }
    return std::nullopt;
}

} // namespace

QList<Row> buildRows(const Inputs &in) {
    QList<Row> rows;
    const auto poster = [&](const char *id, const char *titleKey, const MediaItemList &items) {
        if (!items.isEmpty())
            rows.append(Row{QLatin1String(id), QLatin1String(titleKey), RowView::Poster, items});
    };
    const int day = dayKey(in.now);

    poster("continue", "home.continueWatching", continueRow(in.history, in.movies, in.series));
    poster("forYou", "home.forYou", forYouRow(in.history, in.safeMovies, in.safeSeries));
    if (!in.recommendations.isEmpty()) {
        rows.append(Row{QStringLiteral("personalized"), QStringLiteral("home.personalized"), RowView::Poster,
                        firstN(in.recommendations, kRowLimit), 12});
    }
    if (std::optional<Row> row =
            backdropFor(QStringLiteral("latestYears"), QStringLiteral("home.latestYears"),
                        latestYears(in.safeMovies, in.now)))
        rows.append(*row);
    const MediaItemList newSeries = sortByAddedAt(in.safeSeries, in.now, true, 30);
    if (!newSeries.isEmpty())
        rows.append(Row{QStringLiteral("newEpisodes"), QStringLiteral("home.newEpisodes"), RowView::NewEpisodes,
                        newSeries});
    const MediaItemList live =
        smartLiveChannels(in.safeLive, in.favourites, in.history, in.guide ? &*in.guide : nullptr, in.now);
    if (!live.isEmpty())
        rows.append(Row{QStringLiteral("liveNow"), QStringLiteral("home.liveNow"), RowView::Live, live});
    poster("favorites", "home.favorites", favoritesRow(in.favourites, in.safeMovies, in.safeSeries, in.safeLive));
    poster("halfFinished", "home.halfFinished", halfFinishedRow(in.history, in.safeMovies, in.safeSeries));
    for (RotatedRow kind : rotatedOrder(day)) {
        if (std::optional<Row> row = rotatedRow(kind, in, day))
            rows.append(*row);
    }
    return rows;
}

} // namespace morvet::home
