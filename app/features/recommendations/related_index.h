#pragma once

#include "features/sources/media_detail.h"
#include "features/sources/media_item.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace morvet {

using DetailsById = QHash<QString, MediaDetail>;

// One immutable build of the related-titles index over a catalogue snapshot:
// every item's unit-length TF-IDF vector over its tokens (related_tokens.h),
// and for every token the rows that carry it. Tokens are interned as
// integer ids; a vector is a run of token ids in ascending order with a
// weight beside each, and a token's postings are the rows in ascending order
// with their weights. Safe to read from any thread.
//
// Rows are the positions in the snapshot. When two items share an id the
// last one holds the id's vector and the earlier rows count as having none.
class RelatedIndex {
public:
    using TokenId = quint32;

    struct Vector {
        std::span<const TokenId> tokens;
        std::span<const float> weights;
        bool isEmpty() const { return tokens.empty(); }
        // The weight of a token, 0 when the vector lacks it.
        double weightOf(TokenId token) const;
    };
    struct Postings {
        std::span<const quint32> rows;
        std::span<const float> weights;
    };

    // idf = ln((N + 1) / (df + 1)) + 1 with N the number of distinct ids and
    // df the number of items carrying the token; weight = tf x idf, divided
    // by the vector's length. Big catalogues are tokenised in pieces of at
    // least minRowsPerPiece rows side by side; the index is the same for any
    // piece size.
    static constexpr size_t kMinRowsPerPiece = 4096;
    static std::shared_ptr<const RelatedIndex> build(const MediaItemList &items, const DetailsById &details,
                                                     size_t minRowsPerPiece = kMinRowsPerPiece);

    const MediaItemList &items() const { return m_items; }
    // Distinct ids with a vector (possibly empty).
    qsizetype vectorCount() const { return m_idToRow.size(); }
    // True when the list is this index's snapshot (the same shared list), so
    // its positions are rows.
    bool isSnapshot(const MediaItemList &list) const {
        return list.size() == m_items.size() && list.constData() == m_items.constData();
    }

    // The row holding the id's vector, or -1.
    qsizetype rowOf(const QString &id) const { return m_idToRow.value(id, -1); }
    // False for the earlier rows of a repeated id.
    bool hasVector(qsizetype row) const { return m_holder[size_t(row)]; }
    Vector vector(qsizetype row) const;
    MediaKind kind(qsizetype row) const { return m_items.at(row).kind(); }

    std::optional<TokenId> tokenId(QStringView token) const;
    quint32 tokenCount() const { return m_table.count(); }
    QStringView tokenText(TokenId token) const;
    double idf(TokenId token) const { return m_idf[token]; }
    Postings postings(TokenId token) const;

    // The memory the index holds (its arrays and tables, not the items).
    qsizetype bytes() const;

    // The dot product of two vectors given as sorted token runs.
    static double dot(std::span<const TokenId> aTokens, std::span<const float> aWeights,
                      std::span<const TokenId> bTokens, std::span<const float> bWeights);

private:
    RelatedIndex() = default;

    // Interned token texts: one block of text with an open-addressing table
    // over it. Ids are given in the order the texts are first seen.
    struct TokenTable {
        std::vector<char16_t> text;
        std::vector<quint32> start{0}; // count() + 1 entries
        std::vector<quint32> hash;
        std::vector<quint32> buckets = std::vector<quint32>(1 << 12, 0); // id + 1, 0 = free; a power of two

        quint32 count() const { return quint32(start.size() - 1); }
        QStringView textOf(TokenId id) const;
        std::optional<TokenId> find(QStringView token, quint32 tokenHash) const;
        TokenId intern(QStringView token, quint32 tokenHash);
        qsizetype bytes() const;

    private:
        quint32 slotOf(QStringView token, quint32 tokenHash) const;
        void grow();
    };
    struct Chunk;
    static void tokenizeChunk(Chunk &chunk, const MediaItemList &items, const DetailsById &details);

    MediaItemList m_items;
    QHash<QString, qsizetype> m_idToRow;
    std::vector<bool> m_holder;

    // The vectors: row r holds [m_rowStart[r], m_rowStart[r + 1]).
    std::vector<quint32> m_rowStart;
    std::vector<TokenId> m_tokens;
    std::vector<float> m_weights;

    // The postings: token t holds [m_postStart[t], m_postStart[t + 1]).
    std::vector<quint32> m_postStart;
    std::vector<quint32> m_postRows;
    std::vector<float> m_postWeights;

    TokenTable m_table;
    std::vector<double> m_idf;
};

using RelatedIndexPtr = std::shared_ptr<const RelatedIndex>;

} // namespace morvet
