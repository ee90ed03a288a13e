/*
 * Finds the TMDB detail for one title by trying sources in order and stopping at the first hit. A
 * known match is fetched by id; failing that, the cleaned title is searched, then the strictly
 * cleaned one, each in the user's language before English. Whatever is found passes through one
 * completion step that may merge in an English copy. In a language other than English a run makes
 * at most six calls to the request memo.
 */
#include "features/tmdb/tmdb_lookup_chain.h"

#include "core/utils/log.h"
#include "features/tmdb/title_cleaning.h"

namespace morvet {

namespace {

const QString kEnglish = QStringLiteral("en-US");

bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

} // namespace

// One missing part is enough to make a detail incomplete, so a title without reviews also causes
// the English fetch.
bool isCompleteDetail(const TmdbDetail &detail) {
    return !isBlank(detail.title) && !isBlank(detail.overview) && !detail.gallery.isEmpty() &&
           !detail.trailers.isEmpty() && !detail.reviews.isEmpty();
}

// Wraps the service in a memo made for this run alone; callers that want to share one across runs
// use the other overload.
QCoro::Task<std::optional<TmdbDetail>> runTmdbLookupChain(TmdbServicePtr service, TmdbLookupArgs args,
                                                          QString language, QString region,
                                                          std::optional<TmdbMatch> match) {
    return runTmdbLookupChain(std::make_shared<TmdbRequestMemo>(std::move(service)), std::move(args),
                              std::move(language), std::move(region), match);
}

QCoro::Task<std::optional<TmdbDetail>> runTmdbLookupChain(TmdbRequestMemoPtr requests, TmdbLookupArgs args,
                                                          QString language, QString region,
                                                          std::optional<TmdbMatch> match) {
    const TmdbServicePtr service = requests ? requests->service() : nullptr;
    // These cases end the run before anything is requested, so adult titles and live channels are
    // never sent to TMDB from here.
    if (!service || !service->hasKey() || args.kind == MediaKind::Live || args.isAdult)
        co_return std::nullopt;
    const int currentYear = tmdbCurrentYear();
    const bool isMovie = args.kind == MediaKind::Movie;

    // A found detail, completed from English where it is thin.
    const auto completed = [&](qint64 id, bool movie, std::optional<TmdbDetail> detail) -> QCoro::Task<std::optional<TmdbDetail>> {
        if (language == kEnglish || isCompleteDetail(*detail))
            co_return detail;
        auto fetchingEnglish = requests->fetch(id, movie, kEnglish, region);
        const std::optional<TmdbDetail> english = co_await fetchingEnglish;
        if (!english)
            co_return detail;
        co_return TmdbService::mergeLocaleFallback(*detail, *english);
    };

    // The match's own isMovie decides the kind of fetch, not the item's. If the fetch gives
    // nothing, the run goes on to the title search.
    if (match) {
        auto fetching = requests->fetch(match->tmdbId, match->isMovie, language, region);
        std::optional<TmdbDetail> detail = co_await fetching;
        if (detail) {
            auto completing = completed(match->tmdbId, match->isMovie, std::move(detail));
            co_return co_await completing;
        }
    }

    const QString cleaned = cleanTitle(args.title, currentYear);
    // A name made only of tags, such as "4K 1080p", leaves nothing to search for.
    if (cleaned.isEmpty())
        co_return std::nullopt;
    // The text in the language, then in English.
    const auto searchBoth = [&](QString text) -> QCoro::Task<std::optional<TmdbDetail>> {
        auto searching = requests->search(isMovie, language, text, region, args.year);
        std::optional<TmdbDetail> found = co_await searching;
        if (found || language == kEnglish)
            co_return found;
        auto searchingEnglish = requests->search(isMovie, kEnglish, text, region, args.year);
        co_return co_await searchingEnglish;
    };

    auto searchingCleaned = searchBoth(cleaned);
    std::optional<TmdbDetail> found = co_await searchingCleaned;
    if (!found) {
        const QString strict = cleanTitleStrict(args.title, currentYear);
        // For "Heat 1995 Special Edition" the cleaned text is "Heat Special Edition" and the
        // strict one "Heat". Equal texts are skipped, as they would only repeat the failed search.
        if (!strict.isEmpty() && strict != cleaned) {
            log::tagged(QStringLiteral("TMDB"), QStringLiteral("fallback strict clean: \"%1\" (from \"%2\")")
                                                    .arg(strict, args.title));
            auto searchingStrict = searchBoth(strict);
            found = co_await searchingStrict;
        }
    }
    if (!found)
        co_return std::nullopt;
    // Read before found is moved into the call below, after which its content can't be relied on.
    const qint64 id = found->id;
    auto completing = completed(id, isMovie, std::move(found));
    co_return co_await completing;
}

} // namespace morvet
