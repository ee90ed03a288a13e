#pragma once

#include "features/tmdb/tmdb_lookup_args.h"
#include "features/tmdb/tmdb_overrides_notifier.h"
#include "features/tmdb/tmdb_request_memo.h"
#include "features/tmdb/tmdb_service.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace morvet {

// A detail needs no English completion when its title and overview are not
// blank and it has gallery images, trailers and reviews.
bool isCompleteDetail(const TmdbDetail &detail);

// The lookup of one catalogue item, one request after the other:
//   1. none without a key, for live channels and for adult titles;
//   2. a manual match: its id fetched (a failed fetch goes on with 3);
//   3. the cleaned title searched in the language, then in "en-US";
//   4. when nothing was found, the strictly cleaned title (when it differs),
//      in the language, then in "en-US";
//   5. a found detail that is not complete, in a language other than
//      "en-US", completed from the English detail of the same id.
// Never fails: a failed request counts as nothing found. Its requests go
// through the memo, so lookups that ask the same search or detail share one
// request, and one that gave nothing is not asked again while the memo
// lives; the first form uses a memo of its own.
QCoro::Task<std::optional<TmdbDetail>> runTmdbLookupChain(TmdbServicePtr service, TmdbLookupArgs args,
                                                          QString language, QString region,
                                                          std::optional<TmdbMatch> match);
QCoro::Task<std::optional<TmdbDetail>> runTmdbLookupChain(TmdbRequestMemoPtr requests, TmdbLookupArgs args,
                                                          QString language, QString region,
                                                          std::optional<TmdbMatch> match);

} // namespace morvet
