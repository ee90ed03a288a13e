/*
 * Turns media items and their cached details into an index of weighted tokens, readable by row (an
 * item's tokens) and by token (the rows holding it). build() tokenises pieces of the list in
 * parallel, joins their ids in one table, turns term counts into tf-idf weights and lays out the
 * postings from the finished rows; each stage reads arrays the previous one completed. Tokens stay
 * ascending within a row, which weightOf() and dot() rely on. The spans and text views handed out
 * point into the index's own arrays, so they must not outlive it.
 */
#include "features/recommendations/related_index.h"

#include "features/recommendations/related_tokens.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <utility>

namespace morvet {

namespace {

// The seed is fixed so that a token hashes alike in every table: build() passes the hashes stored
// by a piece's table straight to the index's table, and tokenId() must arrive at the same value
// later.
quint32 hashOf(QStringView token) { return quint32(qHash(token, size_t(0x9e3779b9))); }

} // namespace

// --- token table ------------------------------------------------------------------

QStringView RelatedIndex::TokenTable::textOf(TokenId id) const {
    // start holds one entry more than there are tokens, so the last id has an end too. The view
    // points into text and is good until the next intern() that makes text reallocate.
    const quint32 from = start[id];
    return QStringView(text.data() + from, qsizetype(start[id + 1] - from));
}

// Linear probing: gives the bucket holding the token, or the empty one where it belongs. The mask
// needs a bucket count that is a power of two, and the loop ends on a miss only because intern()
// keeps at least half of the buckets empty.
quint32 RelatedIndex::TokenTable::slotOf(QStringView token, quint32 tokenHash) const {
    const size_t mask = buckets.size() - 1;
    size_t at = tokenHash & mask;
    while (true) {
        const quint32 held = buckets[at];
        if (held == 0)
            return quint32(at);
        // Buckets store id + 1 so that 0 can mean empty; token 0 is held as 1.
        const TokenId id = held - 1;
        // The stored hash is compared first, which spares the text comparison for most tokens that
        // merely share a probe run.
        if (hash[id] == tokenHash && textOf(id) == token)
            return quint32(at);
        at = (at + 1) & mask;
    }
}

std::optional<RelatedIndex::TokenId> RelatedIndex::TokenTable::find(QStringView token, quint32 tokenHash) const {
    const quint32 held = buckets[slotOf(token, tokenHash)];
    if (held == 0)
        return std::nullopt;
    return held - 1;
}

RelatedIndex::TokenId RelatedIndex::TokenTable::intern(QStringView token, quint32 tokenHash) {
    const quint32 slot = slotOf(token, tokenHash);
    if (buckets[slot] != 0)
        return buckets[slot] - 1;
    // The id is taken before the arrays below grow. Ids therefore run without gaps in order of
    // first appearance, and build() depends on that order when it joins the pieces.
    const TokenId id = count();
    const auto *chars = reinterpret_cast<const char16_t *>(token.utf16());
    text.insert(text.end(), chars, chars + token.size());
    start.push_back(quint32(text.size()));
    hash.push_back(tokenHash);
    buckets[slot] = id + 1;
    // Keeps the table at most half full: with 65536 buckets the 32769th token doubles it to
    // 131072. The slot found above is stale after that, so this comes last.
    if (size_t(id + 1) * 2 > buckets.size())
        grow();
    return id;
}

void RelatedIndex::TokenTable::grow() {
    std::vector<quint32> wider(buckets.size() * 2, 0);
    const size_t mask = wider.size() - 1;
    // Every bucket position depends on the mask, so all ids are placed anew from their stored
    // hashes. The tokens are known to differ, so no text is compared.
    for (TokenId id = 0; id < count(); ++id) {
        size_t at = hash[id] & mask;
        while (wider[at] != 0)
            at = (at + 1) & mask;
        wider[at] = id + 1;
    }
    buckets = std::move(wider);
}

qsizetype RelatedIndex::TokenTable::bytes() const {
    const auto of = [](const auto &v) { return qsizetype(v.capacity() * sizeof(v[0])); };
    return of(text) + of(start) + of(hash) + of(buckets);
}

// --- reads ------------------------------------------------------------------------

std::optional<RelatedIndex::TokenId> RelatedIndex::tokenId(QStringView token) const {
    return m_table.find(token, hashOf(token));
}

QStringView RelatedIndex::tokenText(TokenId token) const { return m_table.textOf(token); }

// m_rowStart has a closing entry after the last row, so row + 1 is valid for each row; a row
// without tokens gives two empty spans.
RelatedIndex::Vector RelatedIndex::vector(qsizetype row) const {
    const size_t start = m_rowStart[size_t(row)];
    const size_t end = m_rowStart[size_t(row) + 1];
    return Vector{std::span<const TokenId>(m_tokens.data() + start, end - start),
                  std::span<const float>(m_weights.data() + start, end - start)};
}

RelatedIndex::Postings RelatedIndex::postings(TokenId token) const {
    const size_t start = m_postStart[token];
    const size_t end = m_postStart[token + 1];
    return Postings{std::span<const quint32>(m_postRows.data() + start, end - start),
                    std::span<const float>(m_postWeights.data() + start, end - start)};
}

double RelatedIndex::Vector::weightOf(TokenId token) const {
    // The binary search needs the ascending token order of a row; a token the row lacks weighs 0.
    const auto found = std::lower_bound(tokens.begin(), tokens.end(), token);
    if (found == tokens.end() || *found != token)
        return 0;
    return weights[size_t(found - tokens.begin())];
}

// Walks both lists once in step, so both must be ascending and use ids of the same index. Tokens
// {2, 5} with weights {0.6, 0.8} against {5, 9} with {0.5, 0.1} skip 2, meet at 5 and give 0.4.
// For two whole rows the result is their cosine similarity, as build() scales rows to length 1.
double RelatedIndex::dot(std::span<const TokenId> aTokens, std::span<const float> aWeights,
                         std::span<const TokenId> bTokens, std::span<const float> bWeights) {
    double sum = 0;
    size_t i = 0;
    size_t j = 0;
    while (i < aTokens.size() && j < bTokens.size()) {
        if (aTokens[i] < bTokens[j]) {
            ++i;
        } else if (bTokens[j] < aTokens[i]) {
            ++j;
        } else {
            sum += double(aWeights[i]) * double(bWeights[j]);
            ++i;
            ++j;
        }
    }
    return sum;
}

// An estimate from capacities, not sizes. m_holder counts one bit per row, the hash entries get a
// flat allowance of 8 bytes each, and the items and the characters of their ids are left out.
qsizetype RelatedIndex::bytes() const {
    const auto of = [](const auto &v) { return qsizetype(v.capacity() * sizeof(v[0])); };
    return of(m_rowStart) + of(m_tokens) + of(m_weights) + of(m_postStart) + of(m_postRows) + of(m_postWeights) +
           m_table.bytes() + of(m_idf) + qsizetype(m_holder.size() / 8) +
           m_idToRow.capacity() * qsizetype(sizeof(QString) + sizeof(qsizetype) + 8);
}

// --- build ------------------------------------------------------------------------

// A run of rows tokenised on its own: the tokens are interned in the piece's
// own table first, and given the index's ids when the pieces are joined.
struct RelatedIndex::Chunk {
    size_t begin = 0;
    size_t end = 0;
    TokenTable table;
    // Row begin + i holds [rowEnd[i - 1], rowEnd[i]) (rowEnd[-1] = 0) of
    // tokens and tf: the piece's token ids, each once, with its term count.
    std::vector<quint32> rowEnd;
    std::vector<TokenId> tokens;
    std::vector<float> tf;
    std::vector<TokenId> toIndex; // piece id -> index id
    // Counted in tokens, not rows: the sum of the token counts of the pieces before this one.
    size_t offset = 0;            // where the piece's rows start in the index
    // Kept per piece so that parallel workers need no shared flag; build() combines them
    // afterwards.
    bool anyZero = false;         // a weight came out as 0 (or not a number)
};

// Runs on several threads at once: items and details are only read, and everything written belongs
// to this chunk.
void RelatedIndex::tokenizeChunk(Chunk &chunk, const MediaItemList &items, const DetailsById &details) {
    RelatedTokenizer tokenizer;
    std::vector<std::pair<TokenId, float>> occurrences;
    const size_t rows = chunk.end - chunk.begin;
    chunk.rowEnd.reserve(rows);
    // 24 tokens a row is only a starting capacity; longer rows make the vectors grow.
    chunk.tokens.reserve(rows * 24);
    chunk.tf.reserve(rows * 24);
    const bool anyDetails = !details.isEmpty();
    for (size_t r = chunk.begin; r < chunk.end; ++r) {
        const MediaItem &item = items.at(qsizetype(r));
        const MediaDetail *detail = nullptr;
        if (anyDetails) {
            const auto found = details.constFind(item.id());
            if (found != details.constEnd())
                detail = &*found;
        }
        occurrences.clear();
        tokenizer.tokens(item, detail, [&](QStringView token, int copies) {
            occurrences.emplace_back(chunk.table.intern(token, hashOf(token)), float(copies));
        });
        // Sorting brings repeats of a token together so the loop below can sum them: (4, 3), (1,
        // 1), (4, 1) becomes token 1 with tf 1 and token 4 with tf 4.
        std::sort(occurrences.begin(), occurrences.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t i = 0; i < occurrences.size();) {
            const TokenId token = occurrences[i].first;
            float tf = 0;
            for (; i < occurrences.size() && occurrences[i].first == token; ++i)
                tf += occurrences[i].second;
            chunk.tokens.push_back(token);
            chunk.tf.push_back(tf);
        }
        chunk.rowEnd.push_back(quint32(chunk.tokens.size()));
    }
}

std::shared_ptr<const RelatedIndex> RelatedIndex::build(const MediaItemList &items, const DetailsById &details,
                                                        size_t minRowsPerPiece) {
    std::shared_ptr<RelatedIndex> ix(new RelatedIndex);
    const size_t n = size_t(items.size());
    ix->m_items = items;
    ix->m_idToRow.reserve(items.size());
    ix->m_holder.assign(n, false);
    // With duplicate ids the last row wins: if rows 0 and 3 share one, the map ends at 3 and only
    // row 3 stays marked as holder. The earlier row is still tokenised and appears in the
    // postings.
    for (qsizetype row = 0; row < items.size(); ++row) {
        const QString &id = items.at(row).id();
        auto found = ix->m_idToRow.find(id);
        if (found != ix->m_idToRow.end()) {
            ix->m_holder[size_t(*found)] = false;
            *found = row;
        } else {
            ix->m_idToRow.insert(id, row);
        }
        ix->m_holder[size_t(row)] = true;
    }

    // 1. The rows are tokenised in pieces, side by side.
    const size_t threads = size_t(std::max(1, QThread::idealThreadCount()));
    // At least one piece even for an empty list, and no more than the threads. 10000 rows at 3000
    // a piece on 8 threads give 3 pieces, cut at 3333 and 6666, so the ranges meet without gap or
    // overlap.
    const size_t pieces = std::clamp<size_t>(n / std::max<size_t>(minRowsPerPiece, 1), 1, threads);
    std::vector<Chunk> chunks(pieces);
    for (size_t c = 0; c < pieces; ++c) {
        chunks[c].begin = n * c / pieces;
        chunks[c].end = n * (c + 1) / pieces;
    }
    // Returns only when all pieces are done, so a later stage may read what any piece wrote.
    const auto eachChunk = [&chunks, pieces](auto &&work) {
        if (pieces == 1)
            work(chunks.front());
        else
            QtConcurrent::blockingMap(chunks, work);
    };
    eachChunk([&items, &details](Chunk &chunk) { tokenizeChunk(chunk, items, details); });

    // 2. The pieces' tokens get the index's ids, in the order of the rows, so
    // the ids are those of a build in one piece.
    ix->m_table.buckets.assign(1 << 16, 0);
    size_t total = 0;
    // One thread and in piece order, because intern() changes the shared table and each offset
    // needs the total before it.
    for (Chunk &chunk : chunks) {
        chunk.toIndex.resize(chunk.table.count());
        for (TokenId local = 0; local < chunk.table.count(); ++local)
            chunk.toIndex[local] = ix->m_table.intern(chunk.table.textOf(local), chunk.table.hash[local]);
        chunk.table = TokenTable();
        chunk.offset = total;
        total += chunk.tokens.size();
    }
    ix->m_rowStart.resize(n + 1);
    ix->m_tokens.resize(total);
    ix->m_weights.resize(total);
    // No piece writes this closing entry. The arrays are sized beforehand so that the workers
    // write to separate elements and nothing reallocates under them.
    ix->m_rowStart[n] = quint32(total);
    eachChunk([&ix](Chunk &chunk) {
        std::vector<std::pair<TokenId, float>> row;
        quint32 from = 0;
        for (size_t i = 0; i < chunk.rowEnd.size(); ++i) {
            const quint32 to = chunk.rowEnd[i];
            row.clear();
            for (quint32 k = from; k < to; ++k)
                row.emplace_back(chunk.toIndex[chunk.tokens[k]], chunk.tf[k]);
            // Ascending piece ids need not map to ascending index ids: if 0 becomes 7 and 1
            // becomes 2, the row reads 7, 2 and must be sorted again.
            std::sort(row.begin(), row.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
            const size_t at = chunk.offset + from;
            ix->m_rowStart[chunk.begin + i] = quint32(at);
            for (size_t k = 0; k < row.size(); ++k) {
                ix->m_tokens[at + k] = row[k].first;
                // Holds the plain term count until stage 3 replaces it with the weight.
                ix->m_weights[at + k] = row[k].second;
            }
            from = to;
        }
        // Swapping with an empty vector gives the memory back, which clear() would not.
        std::vector<TokenId>().swap(chunk.tokens);
        std::vector<float>().swap(chunk.tf);
    });

    const quint32 tokens = ix->tokenCount();
    std::vector<quint32> df(tokens, 0);
    // A row lists a token once, so this counts rows, not occurrences.
    for (const TokenId token : ix->m_tokens)
        ++df[token];
    const double documents = double(ix->m_idToRow.size());
    ix->m_idf.resize(tokens);
    // A token in 1 of 3 items gets ln(4/2) + 1 = 1.69, one in all 3 gets 1. Documents are distinct
    // ids while df counts rows, so duplicates can push it below 0: ten rows sharing one id give
    // ln(2/11) + 1 = -0.70.
    for (TokenId t = 0; t < tokens; ++t)
        ix->m_idf[t] = std::log((documents + 1.0) / (double(df[t]) + 1.0)) + 1.0;

    // 3. Weights: tf x idf divided by the row's length, side by side; a weight
    // that is not above 0 stays 0 here and is dropped below.
    std::vector<quint32> &starts = ix->m_rowStart;
    eachChunk([&ix, &starts](Chunk &chunk) {
        for (size_t r = chunk.begin; r < chunk.end; ++r) {
            const size_t start = starts[r];
            // For a piece's last row this start was written by the next piece, so the previous
            // pass must have finished completely.
            const size_t end = starts[r + 1];
            double squares = 0;
            for (size_t i = start; i < end; ++i) {
                const double w = double(ix->m_weights[i]) * ix->m_idf[ix->m_tokens[i]];
                if (w > 0)
                    squares += w * w;
            }
            const double length = std::sqrt(squares);
            for (size_t i = start; i < end; ++i) {
                const double w = double(ix->m_weights[i]) * ix->m_idf[ix->m_tokens[i]];
                // Written as a negation so that NaN is caught as well.
                if (!(w > 0)) {
                    ix->m_weights[i] = 0;
                    chunk.anyZero = true;
                    continue;
                }
                // Weights 3 and 4 have length 5 and become 0.6 and 0.8. The length can be 0 with w
                // above 0 when the squares underflow; w is then kept undivided.
                ix->m_weights[i] = float(length > 0 ? w / length : w);
            }
        }
    });
    if (std::any_of(chunks.begin(), chunks.end(), [](const Chunk &chunk) { return chunk.anyZero; })) {
        // Closes the gaps in place on one thread. kept never passes i, so no unread entry is
        // overwritten, and starts[r + 1] still has its old value when the next row reads it.
        // Starts {0, 3, 5} with one entry dropped from row 0 become {0, 2, 4}.
        size_t kept = 0;
        for (size_t r = 0; r < n; ++r) {
            const size_t start = starts[r];
            const size_t end = starts[r + 1];
            starts[r] = quint32(kept);
            for (size_t i = start; i < end; ++i) {
                if (!(ix->m_weights[i] > 0)) {
                    // df must match the entries that remain, as it sizes the postings below. A
                    // token that falls to 0 keeps its id and gets an empty range.
                    --df[ix->m_tokens[i]];
                    continue;
                }
                ix->m_tokens[kept] = ix->m_tokens[i];
                ix->m_weights[kept] = ix->m_weights[i];
                ++kept;
            }
        }
        starts[n] = quint32(kept);
        ix->m_tokens.resize(kept);
        ix->m_weights.resize(kept);
        ix->m_tokens.shrink_to_fit();
        ix->m_weights.shrink_to_fit();
    }
    chunks.clear();

    // 4. Postings, by counting: rows ascending within each token.
    const size_t kept = ix->m_tokens.size();
    ix->m_postStart.assign(size_t(tokens) + 1, 0);
    // Running sums: df {2, 0, 1} gives starts {0, 2, 2, 3}.
    for (TokenId t = 0; t < tokens; ++t)
        ix->m_postStart[t + 1] = ix->m_postStart[t] + df[t];
    ix->m_postRows.resize(kept);
    ix->m_postWeights.resize(kept);
    // The next free place for each token; a copy, because m_postStart must keep the range starts
    // for postings().
    std::vector<quint32> fill(ix->m_postStart.begin(), ix->m_postStart.end() - 1);
    for (size_t r = 0; r < n; ++r) {
        for (size_t i = starts[r]; i < starts[r + 1]; ++i) {
            const quint32 at = fill[ix->m_tokens[i]]++;
            ix->m_postRows[at] = quint32(r);
            ix->m_postWeights[at] = ix->m_weights[i];
        }
    }
    ix->m_table.text.shrink_to_fit();
    return ix;
}

} // namespace morvet
