#pragma once

#include "features/recommendations/related_index.h"

#include <QHash>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace morvet {

class Completion;

// Related titles and the tag lists over the related-titles index. One object
// for the run: the index is built off the UI thread from a catalogue
// snapshot and swapped in whole, so a reader never sees half of one. Between
// builds, addDetail changes single vectors (kept beside the index and
// carried over into the next build when they are newer than its inputs).
//
// Used on one thread (the UI thread); related, byTag and addDetail are
// synchronous.
class RelatedService {
public:
    static constexpr double kThreshold = 0.05;
    static constexpr int kRelatedCount = 12;
    static constexpr int kTagCount = 40;

    RelatedService();
    ~RelatedService();
    RelatedService(const RelatedService &) = delete;
    RelatedService &operator=(const RelatedService &) = delete;

    // False until the first build has finished, then true for the run.
    bool ready() const { return m_ready; }

    // Builds the whole index here and now (also from an empty list).
    void build(const MediaItemList &items, const DetailsById &details);
    // Builds on a worker and swaps the result in. A rebuild asked for while
    // one runs waits for the one after it, which takes the newest inputs
    // only: any number of requests meanwhile make one more build. Completes
    // when the index holds these inputs (or newer); fails when the build
    // failed.
    // `readFrom` is changeCount() taken before the items and details were
    // read: the details added since are made again against the new index
    // (the inputs may have been read before they were stored).
    QCoro::Task<> rebuild(MediaItemList items, DetailsById details, std::optional<quint64> readFrom = std::nullopt);
    // How many details were added so far.
    quint64 changeCount() const { return m_sequence; }

    // The at most 12 candidates most similar to the item, best first: never
    // the item itself, a live channel or a candidate without a vector, and
    // only scores above 0.05. Empty before the first build.
    MediaItemList related(const MediaItem &item, const MediaItemList &candidates) const;

    // The at most 40 candidates whose vector carries "<tagType>:<normalised
    // tag>", heaviest first, without the one whose id is exclude. Live
    // channels are included.
    MediaItemList byTag(const QString &tag, const QString &tagType, const MediaItemList &candidates,
                        const std::optional<QString> &exclude) const;

    // Recomputes the item's vector with its new detail against the current
    // inverse document frequencies (a token the index does not know counts
    // as held by one item). Nothing before the first build.
    void addDetail(const MediaItem &item, const MediaDetail &detail);

    // The index in use (null before the first build) and the number of
    // builds swapped in so far.
    RelatedIndexPtr index() const { return m_index; }
    int buildCount() const { return m_builds; }

private:
    struct Sparse {
        std::vector<RelatedIndex::TokenId> tokens;
        std::vector<float> weights;
        bool isEmpty() const { return tokens.empty(); }
        double weightOf(RelatedIndex::TokenId token) const;
    };
    struct Override {
        MediaItem item;
        MediaDetail detail;
        quint64 sequence = 0;
        Sparse vector;
    };
    struct VectorRef {
        std::span<const RelatedIndex::TokenId> tokens;
        std::span<const float> weights;
        bool found = false;
        bool isEmpty() const { return tokens.empty(); }
    };
    struct Pending;

    void install(RelatedIndexPtr index, quint64 inputsSequence, const DetailsById *readDetails);
    void apply(Override change);
    Sparse vectorFor(const MediaItem &item, const MediaDetail &detail);
    VectorRef vectorOf(const QString &id) const;
    VectorRef rowVector(qsizetype row) const;
    QCoro::Task<> runBuilds();

    RelatedIndexPtr m_index;
    // What the last build on a worker was made from (shared, not copied).
    MediaItemList m_builtItems;
    DetailsById m_builtDetails;
    bool m_ready = false;
    int m_builds = 0;
    quint64 m_sequence = 0; // of the last addDetail
    QHash<qsizetype, Override> m_rowChanges;  // items of the index, by row
    QHash<QString, Override> m_newVectors;    // items the index does not hold
    QHash<QString, RelatedIndex::TokenId> m_extraTokens; // tokens the index does not know
    mutable std::vector<double> m_scores;

    std::unique_ptr<Pending> m_pending;
    bool m_building = false;
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace morvet
