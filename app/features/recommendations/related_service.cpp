/*
 * Answers similarity and tag queries by combining an immutable index with vectors recomputed since
 * it was built. Requests to rebuild collect in one pending slot, a single coroutine drains that
 * slot on a worker, and the finished index is swapped in by install(), which replays the detail
 * changes its inputs may lack. Changed vectors live in two maps, one keyed by index row and one by
 * item id, and lookups consult them beside the index. Row numbers and the ids of extra tokens make
 * sense only against the current index, so both are rebuilt at every swap.
 */
#include "features/recommendations/related_service.h"

#include "core/state/turn_queue.h"
#include "core/utils/app_error.h"
#include "core/utils/detached.h"
#include "core/utils/heap_trim.h"
#include "core/utils/on_worker.h"
#include "features/recommendations/related_tokens.h"

#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <utility>

namespace morvet {

namespace {

using Hit = std::pair<double, qsizetype>; // score or weight, position

// The best count hits, highest first; equal ones keep their list order.
MediaItemList best(std::vector<Hit> &hits, int count, const MediaItemList &candidates) {
    // partial_sort is not stable, so the position is part of the comparison. Hits (0.4, 7), (0.9,
    // 3), (0.4, 2) come out as positions 3, 2, 7 whatever order they were gathered in.
    const auto higher = [](const Hit &a, const Hit &b) { return a.first > b.first || (a.first == b.first && a.second < b.second); };
    const size_t keep = std::min(hits.size(), size_t(count));
    std::partial_sort(hits.begin(), hits.begin() + qsizetype(keep), hits.end(), higher);
    MediaItemList out;
    out.reserve(qsizetype(keep));
    for (size_t i = 0; i < keep; ++i)
        out.append(candidates.at(hits[i].second));
    return out;
}

} // namespace

// One slot shared by the requests that arrive before the next build starts. The completion and the
// error text are held by shared pointers because waiting callers still need them after the slot
// has been moved from and reset.
struct RelatedService::Pending {
    MediaItemList items;
    DetailsById details;
    quint64 readFrom = 0; // the details added after this are not in the inputs for sure
    std::shared_ptr<Completion> done = std::make_shared<Completion>();
    std::shared_ptr<QString> error = std::make_shared<QString>();
};

RelatedService::RelatedService() = default;

// Only a request that no build has taken yet is still in m_pending; a build already running sees
// m_alive expire and finishes its own waiters. The error is written before finish() because a
// waiter reads it as soon as it resumes.
RelatedService::~RelatedService() {
    if (m_pending) {
        *m_pending->error = QStringLiteral("The related titles were closed");
        m_pending->done->finish();
    }
}

// A binary search, so the tokens must be in ascending order, which vectorFor() ensures.
double RelatedService::Sparse::weightOf(RelatedIndex::TokenId token) const {
    const auto found = std::lower_bound(tokens.begin(), tokens.end(), token);
    if (found == tokens.end() || *found != token)
        return 0;
    return weights[size_t(found - tokens.begin())];
}

// With the current sequence number and no detail map passed to install(), no earlier change counts
// as newer, so the recomputed vectors are dropped and the details given here stand alone.
void RelatedService::build(const MediaItemList &items, const DetailsById &details) {
    install(RelatedIndex::build(items, details), m_sequence, nullptr);
    m_builtItems = items;
    m_builtDetails = details;
}

// A later call overwrites the inputs of a waiting request but keeps its completion, so the earlier
// callers finish with the newer build.
QCoro::Task<> RelatedService::rebuild(MediaItemList items, DetailsById details, std::optional<quint64> readFrom) {
    if (!m_pending)
        m_pending = std::make_unique<Pending>();
    m_pending->items = std::move(items);
    m_pending->details = std::move(details);
    // Without readFrom, the details added up to this call count as included, though install()
    // still replays those whose id the map lacks.
    m_pending->readFrom = readFrom.value_or(m_sequence);
    // Copied before runBuilds() is started, since that coroutine can empty m_pending before it
    // first suspends. After the wait only these locals are used, so resuming is possible even when
    // the service is gone.
    const std::shared_ptr<Completion> done = m_pending->done;
    const std::shared_ptr<QString> error = m_pending->error;
    if (!m_building) {
        m_building = true;
        runDetached(runBuilds());
    }
    const QFuture<void> finished = done->future();
    co_await finished;
    if (!error->isNull())
        throw AppError(*error);
}

// Runs one build at a time until no request is waiting. The weak pointer tells, after each
// suspension, whether the service still exists.
QCoro::Task<> RelatedService::runBuilds() {
    const std::weak_ptr<const bool> living = m_alive;
    while (m_pending) {
        // The slot is emptied before the build is awaited, so a request made meanwhile opens a new
        // slot and gets another pass of the loop.
        Pending job = std::move(*m_pending);
        m_pending.reset();
        const quint64 inputs = job.readFrom;
        // The very lists the index in use was made from (a refresh that
        // changed nothing): a build would make the same index again.
        if (m_index && job.items.isSharedWith(m_builtItems) && job.details.isSharedWith(m_builtDetails)) {
            // The vectors changed since that build stay in place, as no swap happens.
            job.done->finish();
            continue;
        }
        try {
            // The details are shared, not copied: install() looks at them too.
            auto building = onWorker([items = job.items, details = job.details] {
                return RelatedIndex::build(items, details);
            });
            RelatedIndexPtr index = co_await building;
            // The service may have been destroyed during the wait. From here to the return only
            // the job, which lives in the coroutine's frame, may be touched.
            if (living.expired()) {
                *job.error = QStringLiteral("The related titles were closed");
                job.done->finish();
                co_return;
            }
            install(std::move(index), inputs, &job.details);
            m_builtItems = std::move(job.items);
            m_builtDetails = std::move(job.details);
        } catch (...) {
            *job.error = currentExceptionText();
            // rebuild() takes a null error as success, so a failure without text must be given
            // one.
            if (job.error->isNull())
                *job.error = QStringLiteral("The related-titles index could not be built");
            if (living.expired()) {
                job.done->finish();
                co_return;
            }
        }
        job.done->finish();
    }
    // Nothing suspends between the loop's last test and this line, so a request is either seen by
    // the loop or finds the flag cleared and starts a new run.
    m_building = false;
}

void RelatedService::install(RelatedIndexPtr index, quint64 inputsSequence, const DetailsById *readDetails) {
    // Changes newer than the build's inputs are made again against it. So is
    // every detail that the inputs of a background rebuild do not hold: they
    // may come from a cached read made before the detail was stored.
    const auto stillNeeded = [&](const Override &change) {
        // With inputs at sequence 5, change 6 is kept by its number, while change 4 is kept only
        // when the detail map was given and has no entry for its item.
        return change.sequence > inputsSequence || (readDetails && !readDetails->contains(change.item.id()));
    };
    std::vector<Override> newer;
    for (Override &change : m_rowChanges) {
        if (stillNeeded(change))
            newer.push_back(std::move(change));
    }
    for (Override &change : m_newVectors) {
        if (stillNeeded(change))
            newer.push_back(std::move(change));
    }
    // The hashes have no useful order. Replaying by sequence restores the order of the calls, on
    // which the ids of extra tokens and the item count in vectorFor() depend.
    std::sort(newer.begin(), newer.end(), [](const Override &a, const Override &b) { return a.sequence < b.sequence; });
    // These maps hold rows and token ids of the outgoing index, so they must be empty before
    // anything is applied to the new one.
    m_rowChanges.clear();
    m_newVectors.clear();
    m_extraTokens.clear();
    RelatedIndexPtr old = std::exchange(m_index, std::move(index));
    // The score buffer is sized for the old snapshot; related() sizes it again on its next use.
    m_scores.clear();
    m_scores.shrink_to_fit();
    m_ready = true;
    ++m_builds;
    // Must follow the swap, because apply() recomputes each vector with the new index's rows,
    // token ids and frequencies.
    for (Override &change : newer)
        apply(std::move(change));
    if (old) {
        // Its arrays are let go on a worker.
        QThreadPool::globalInstance()->start([old = std::move(old)]() mutable { old.reset(); });
        heapTrim().request();
    }
}

// Before the first build the change is not recorded and the sequence does not advance.
void RelatedService::addDetail(const MediaItem &item, const MediaDetail &detail) {
    if (!m_ready)
        return;
    Override change;
    change.item = item;
    change.detail = detail;
    change.sequence = ++m_sequence;
    apply(std::move(change));
}

// Needs an index. The vector is computed before the insertion, so an item new to the service is
// not yet counted in its own frequencies. A second change to the same item replaces the first.
void RelatedService::apply(Override change) {
    change.vector = vectorFor(change.item, change.detail);
    const qsizetype row = m_index->rowOf(change.item.id());
    if (row >= 0)
        m_rowChanges.insert(row, std::move(change));
    else
        m_newVectors.insert(change.item.id(), std::move(change));
}

// Builds a unit-length vector with the index's own weighting, but gives tokens the index lacks an
// id and a frequency of their own.
RelatedService::Sparse RelatedService::vectorFor(const MediaItem &item, const MediaDetail &detail) {
    struct Count {
        RelatedIndex::TokenId token;
        double idf;
        double tf;
    };
    std::vector<Count> counts;
    const double vectors = double(m_index->vectorCount() + m_newVectors.size());
    // The index's formula with one item holding the token: for 9 vectors, ln(10 / 2) + 1, about
    // 2.61.
    const double unknownIdf = std::log((vectors + 1.0) / 2.0) + 1.0;
    RelatedTokenizer tokenizer;
    tokenizer.tokens(item, &detail, [&](QStringView token, int copies) {
        if (const std::optional<RelatedIndex::TokenId> known = m_index->tokenId(token)) {
            counts.push_back({*known, m_index->idf(*known), double(copies)});
            return;
        }
        const QString text = token.toString();
        auto extra = m_extraTokens.constFind(text);
        // Extra ids continue after the index's. With 100 indexed tokens the first extra one gets
        // 100 and the next 101, so an id at or above tokenCount() has no postings.
        if (extra == m_extraTokens.constEnd())
            extra = m_extraTokens.insert(text, m_index->tokenCount() + RelatedIndex::TokenId(m_extraTokens.size()));
        counts.push_back({*extra, unknownIdf, double(copies)});
    });
    // Sorting puts repeated tokens side by side for the merge below and gives the ascending order
    // that dot() and weightOf() rely on.
    std::sort(counts.begin(), counts.end(), [](const Count &a, const Count &b) { return a.token < b.token; });
    Sparse out;
    std::vector<double> weights;
    double squares = 0;
    for (size_t i = 0; i < counts.size();) {
        const Count first = counts[i];
        double tf = 0;
        // A plot word occurring three times arrives as three entries of 1 and leaves as one with
        // tf 3.
        for (; i < counts.size() && counts[i].token == first.token; ++i)
            tf += counts[i].tf;
        const double w = tf * first.idf;
        if (!(w > 0))
            continue;
        out.tokens.push_back(first.token);
        weights.push_back(w);
        squares += w * w;
    }
    // Weights 3 and 4 have length 5 and become 0.6 and 0.8.
    const double length = std::sqrt(squares);
    out.weights.reserve(weights.size());
    for (const double w : weights)
        out.weights.push_back(float(length > 0 ? w / length : w));
    return out;
}

// A changed vector takes precedence over the indexed one. The result borrows its storage, so it
// must not be kept across addDetail() or a swap. An earlier row of a repeated id gives found as
// false, which differs from a vector that is found but empty.
RelatedService::VectorRef RelatedService::rowVector(qsizetype row) const {
    if (const auto change = m_rowChanges.constFind(row); change != m_rowChanges.constEnd())
        return VectorRef{change->vector.tokens, change->vector.weights, true};
    if (!m_index->hasVector(row))
        return {};
    const RelatedIndex::Vector v = m_index->vector(row);
    return VectorRef{v.tokens, v.weights, true};
}

RelatedService::VectorRef RelatedService::vectorOf(const QString &id) const {
    const qsizetype row = m_index->rowOf(id);
    if (row >= 0)
        return rowVector(row);
    if (const auto added = m_newVectors.constFind(id); added != m_newVectors.constEnd())
        return VectorRef{added->vector.tokens, added->vector.weights, true};
    return {};
}

MediaItemList RelatedService::related(const MediaItem &item, const MediaItemList &candidates) const {
    if (!m_ready || !m_index)
        return {};
    const VectorRef query = vectorOf(item.id());
    if (!query.found || query.isEmpty())
        return {};
    const QString &self = item.id();
    std::vector<Hit> hits;
    if (m_index->isSnapshot(candidates)) {
        // Scores gathered over the postings of the item's tokens; the rows
        // changed since the build are scored against their own vectors.
        const qsizetype n = candidates.size();
        // Scratch space kept between calls to save allocating it. This const method writes to it,
        // so calls must not overlap.
        m_scores.assign(size_t(n), 0.0);
        double *scores = m_scores.data();
        const quint32 known = m_index->tokenCount();
        for (size_t i = 0; i < query.tokens.size(); ++i) {
            // An extra token has no postings; the only rows that can carry it are changed ones,
            // scored below.
            if (query.tokens[i] >= known)
                continue;
            const RelatedIndex::Postings p = m_index->postings(query.tokens[i]);
            const double wq = query.weights[i];
            for (size_t k = 0; k < p.rows.size(); ++k)
                scores[p.rows[k]] += wq * double(p.weights[k]);
        }
        // Assigns rather than adds, because the sum gathered so far came from the row's old
        // vector. If that gave 0.3 and the new vector gives 0.1, the row ends at 0.1.
        for (auto change = m_rowChanges.constBegin(); change != m_rowChanges.constEnd(); ++change)
            scores[change.key()] =
                RelatedIndex::dot(query.tokens, query.weights, change->vector.tokens, change->vector.weights);
        for (qsizetype row = 0; row < n; ++row) {
            if (!(scores[row] > kThreshold) || !m_index->hasVector(row) || m_index->kind(row) == MediaKind::Live)
                continue;
            if (candidates.at(row).id() == self)
                continue;
            hits.emplace_back(scores[row], row);
        }
    } else {
        // Positions are not index rows here, so each candidate is looked up by id. A list with
        // equal contents but separate storage takes this path too.
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            const MediaItem &candidate = candidates.at(i);
            if (candidate.kind() == MediaKind::Live || candidate.id() == self)
                continue;
            const VectorRef v = vectorOf(candidate.id());
            if (!v.found || v.isEmpty())
                continue;
            const double score = RelatedIndex::dot(query.tokens, query.weights, v.tokens, v.weights);
            if (score > kThreshold)
                hits.emplace_back(score, i);
        }
    }
    return best(hits, kRelatedCount, candidates);
}

MediaItemList RelatedService::byTag(const QString &tag, const QString &tagType, const MediaItemList &candidates,
                                    const std::optional<QString> &exclude) const {
    if (!m_index)
        return {};
    // Must match the tokenizer's spelling: type "genre" and tag "Science Fiction" give
    // "genre:science_fiction".
    const QString token = tagType + QLatin1Char(':') + normalizeRelatedTag(tag);
    // Kept apart from id, since only an indexed token has postings; one known just from added
    // details is found through the changed vectors.
    const std::optional<RelatedIndex::TokenId> indexed = m_index->tokenId(token);
    std::optional<RelatedIndex::TokenId> id = indexed;
    if (!id) {
        if (const auto extra = m_extraTokens.constFind(token); extra != m_extraTokens.constEnd())
            id = *extra;
    }
    if (!id)
        return {};
    const auto excluded = [&](const MediaItem &candidate) { return exclude && candidate.id() == *exclude; };
    std::vector<Hit> hits;
    if (m_index->isSnapshot(candidates)) {
        if (indexed) {
            const RelatedIndex::Postings p = m_index->postings(*indexed);
            for (size_t k = 0; k < p.rows.size(); ++k) {
                const qsizetype row = p.rows[k];
                // The postings of a changed row describe its old vector, so the row is left to the
                // loop below, which reads the new one.
                if (!m_index->hasVector(row) || (!m_rowChanges.isEmpty() && m_rowChanges.contains(row)))
                    continue;
                if (p.weights[k] > 0 && !excluded(candidates.at(row)))
                    hits.emplace_back(p.weights[k], row);
            }
        }
        for (auto change = m_rowChanges.constBegin(); change != m_rowChanges.constEnd(); ++change) {
            const double w = change->vector.weightOf(*id);
            if (w > 0 && !excluded(candidates.at(change.key())))
                hits.emplace_back(w, change.key());
        }
    } else {
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            const MediaItem &candidate = candidates.at(i);
            if (excluded(candidate))
                continue;
            const VectorRef v = vectorOf(candidate.id());
            if (!v.found)
                continue;
            const double w = RelatedIndex::Vector{v.tokens, v.weights}.weightOf(*id);
            if (w > 0)
                hits.emplace_back(w, i);
        }
    }
    return best(hits, kTagCount, candidates);
}

} // namespace morvet
