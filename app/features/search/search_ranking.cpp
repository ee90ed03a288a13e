/*
 * Turns a query into an ordered list of row positions, and formats the small texts and bounds
 * around a search. Ranking first drops the rows that fail the filters. It then lists the rest by
 * name, or keeps those with one title that answers every word of the query and scores them by
 * where the match sits. Titles are compared in normalised form. The functions share no mutable
 * state, so a ranking can run on a worker as long as its arguments outlive the call.
 */
#include "features/search/search_ranking.h"

#include "core/utils/similarity.h"
#include "shared/widgets/browse/category_browse_data.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace morvet {

namespace {

QStringList wordsOf(const QString &text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.split(blanks, Qt::SkipEmptyParts);
}

} // namespace

bool SearchRanking::passes(const MediaItem &item, const SearchFilters &filters) {
    if (filters.kind && item.kind() != *filters.kind)
        return false;
    // An item without a year counts as 0 here and as 9999 below, so it fails either kind of bound:
    // with a minimum of 1990, 0 is too low, and with a maximum of 2000, 9999 is too high.
    if (filters.minYear && item.year().value_or(0) < *filters.minYear)
        return false;
    if (filters.maxYear && item.year().value_or(9999) > *filters.maxYear)
        return false;
    // A missing rating counts as 0.0 and so fails a minimum of 7, 8 or 9.
    if (filters.minRating && item.rating().value_or(0.0) < *filters.minRating)
        return false;
    return true;
}

bool SearchRanking::tokenHit(const QString &token, const QString &alias) {
    if (alias.contains(token))
        return true;
    // A short token has to be contained literally; approximate matching on three characters or
    // fewer would accept too many words.
    if (token.size() < kApproximateFrom)
        return false;
    // The words of the alias: runs of characters between white space.
    const QStringView text(alias);
    qsizetype at = 0;
    // Steps through the words in place, without building a list for each alias. Trailing white
    // space leaves an empty word, which the length test rejects before the loop ends.
    while (at < text.size()) {
        while (at < text.size() && text.at(at).isSpace())
            ++at;
        qsizetype end = at;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        if (end - at >= kApproximateFrom && partialRatioAtLeast(token, text.sliced(at, end - at), kApproximateRatio))
            return true;
        at = end;
    }
    return false;
}

QList<qint32> SearchRanking::rank(const MediaItemList &items, const AlternateTitlesById &alternates,
                                  const QList<TmdbSearchHit> &tmdbHits, const SearchFilters &filters,
                                  const QString &query, const std::atomic<bool> *stop) {
    // Positions are collected in ascending order, which the stable sort at the end relies on to
    // keep ties in catalogue order.
    std::vector<qint32> kept;
    for (qint32 i = 0; i < items.size(); ++i) {
        if (passes(items.at(i), filters))
            kept.push_back(i);
    }
    const QString q = normaliseForSearch(query);
    // Relaxed order is enough because the flag publishes no other data. Without a flag the run
    // cannot be cancelled.
    const auto cancelled = [stop] { return stop && stop->load(std::memory_order_relaxed); };

    if (q.isEmpty()) {
        std::vector<std::pair<QString, qint32>> named;
        named.reserve(kept.size());
        for (const qint32 i : kept)
            named.emplace_back(items.at(i).name().toLower(), i);
        const auto limit = std::min<std::size_t>(named.size(), kMaxResults);
        // Only the first 120 places are put in order. The position breaks ties between equal
        // names, since a partial sort is not stable.
        std::partial_sort(named.begin(), named.begin() + static_cast<std::ptrdiff_t>(limit), named.end(),
                          [](const auto &a, const auto &b) {
                              const int c = QString::compare(a.first, b.first, Qt::CaseSensitive);
                              return c != 0 ? c < 0 : a.second < b.second;
                          });
        QList<qint32> rows;
        for (std::size_t i = 0; i < limit; ++i)
            rows.append(named[i].second);
        return rows;
    }

    const QStringList tokens = wordsOf(q);
    // Needs at least one token, so the empty query has to return before this point.
    const QString &first = tokens.first();

    QStringList tmdbTitles;
    for (const TmdbSearchHit &hit : tmdbHits) {
        for (const QString *title : {&hit.title, &hit.originalTitle}) {
            const QString normalised = normaliseForSearch(*title);
            if (!normalised.isEmpty() && !tmdbTitles.contains(normalised))
                tmdbTitles.append(normalised);
        }
    }

    struct Scored {
        qint32 row;
        int start;
        qint32 pos;
    };
    std::vector<Scored> hits;
    QStringList aliases;
    for (const qint32 i : kept) {
        if (cancelled())
            return {};
        const MediaItem &item = items.at(i);
        // Every item is looked at once here: its name, aliases and score are
        // computed a single time and carried into the sort.
        aliases.clear();
        const QString name = normaliseForSearch(item.name());
        if (!name.isEmpty())
            aliases.append(name);
        const auto alternate = alternates.constFind(item.id());
        if (alternate != alternates.cend()) {
            for (const QString *title : {&alternate->second, &alternate->first}) {
                const QString normalised = title->isNull() ? QString() : normaliseForSearch(*title);
                if (!normalised.isEmpty() && !aliases.contains(normalised))
                    aliases.append(normalised);
            }
        }
        // A TMDB title becomes an alias only when it contains the item's name or is contained in
        // it. With "dune part two" from TMDB, an item named "dune" can then answer the query "dune
        // part".
        for (const QString &title : std::as_const(tmdbTitles)) {
            if ((title.contains(name) || name.contains(title)) && !aliases.contains(title))
                aliases.append(title);
        }
        // One alias has to answer all tokens, in whatever order; tokens spread over two aliases do
        // not count.
        const bool found = std::any_of(aliases.cbegin(), aliases.cend(), [&](const QString &alias) {
            return std::all_of(tokens.cbegin(), tokens.cend(), [&](const QString &token) { return tokenHit(token, alias); });
        });
        if (!found)
            continue;
        // Lower is better in both fields. For "matrix", the alias "matrix" scores 0 and 0, while
        // "the matrix" scores 1 and 4. An item found only approximately keeps 1 and kNotFound, and
        // so sorts last.
        Scored scored{i, 1, kNotFound};
        for (const QString &alias : std::as_const(aliases)) {
            if (alias.startsWith(q))
                scored.start = 0;
            const qsizetype at = alias.indexOf(first);
            if (at >= 0 && at < scored.pos)
                scored.pos = static_cast<qint32>(at);
        }
        hits.push_back(scored);
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Scored &a, const Scored &b) {
        return a.start != b.start ? a.start < b.start : a.pos < b.pos;
    });
    QList<qint32> rows;
    const auto limit = std::min<std::size_t>(hits.size(), kMaxResults);
    rows.reserve(static_cast<qsizetype>(limit));
    for (std::size_t i = 0; i < limit; ++i)
        rows.append(hits[i].row);
    return rows;
}

QString searchWhenLabel(const QDateTime &start, const QDateTime &now, const LocaleFormat &format) {
    const QDateTime local = start.toLocalTime();
    // Counts dates, not elapsed hours: from 23:50 to 00:05 the next morning is one day. A start on
    // an earlier day gives a negative count and falls through to the dated form.
    const qint64 days = now.toLocalTime().date().daysTo(local.date());
    const QString time = format.clock(local);
    if (days == 0)
        return format.texts().t(QStringLiteral("common.today")) + QLatin1Char(' ') + time;
    if (days == 1)
        return format.texts().t(QStringLiteral("common.tomorrow")) + QLatin1Char(' ') + time;
    return format.dayMonth(local.date()) + QLatin1Char(' ') + time;
}

std::optional<double> nextMinimumRating(std::optional<double> current) {
    if (!current)
        return 7.0;
    if (*current < 8.0)
        return 8.0;
    if (*current < 9.0)
        return 9.0;
    return std::nullopt;
}

std::optional<int> yearBoundFromText(const QString &text) {
    bool ok = false;
    // Surrounding blanks are accepted, so " 1999 " gives 1999; an empty text or "199x" gives no
    // bound.
    const int year = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(year) : std::nullopt;
}

} // namespace morvet
