#include "features/recommendations/related_index.h"

#include "features/recommendations/related_tokens.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace morvet {

namespace {

quint32 hashOf(QStringView token) { return quint32(qHash(token, size_t(0x9e3779b9))); }

} // namespace

class RelatedIndex::Builder {
public:
    explicit Builder(RelatedIndex &index) : ix(index) {
        ix.m_tokenStart.push_back(0);
        ix.m_slots.assign(1 << 16, 0);
    }

    TokenId intern(QStringView token) {
        const quint32 hash = hashOf(token);
        const quint32 slot = ix.findSlot(token, hash);
        if (ix.m_slots[slot] != 0)
            return ix.m_slots[slot] - 1;
        const TokenId id = ix.tokenCount();
        ix.m_text.insert(ix.m_text.end(), reinterpret_cast<const char16_t *>(token.utf16()),
                         reinterpret_cast<const char16_t *>(token.utf16()) + token.size());
        ix.m_tokenStart.push_back(quint32(ix.m_text.size()));
        ix.m_tokenHash.push_back(hash);
        ix.m_slots[slot] = id + 1;
        df.push_back(0);
        if (size_t(id + 1) * 2 > ix.m_slots.size())
            grow();
        return id;
    }

    std::vector<quint32> df;

private:
    void grow() {
        std::vector<quint32> slots(ix.m_slots.size() * 2, 0);
        const size_t mask = slots.size() - 1;
        for (TokenId id = 0; id < ix.tokenCount(); ++id) {
            size_t at = ix.m_tokenHash[id] & mask;
            while (slots[at] != 0)
                at = (at + 1) & mask;
            slots[at] = id + 1;
        }
        ix.m_slots = std::move(slots);
    }

    RelatedIndex &ix;
};

quint32 RelatedIndex::findSlot(QStringView token, size_t hash) const {
    const size_t mask = m_slots.size() - 1;
    size_t at = hash & mask;
    while (true) {
        const quint32 held = m_slots[at];
        if (held == 0)
            return quint32(at);
        const TokenId id = held - 1;
        if (m_tokenHash[id] == quint32(hash) && tokenText(id) == token)
            return quint32(at);
        at = (at + 1) & mask;
    }
}

std::optional<RelatedIndex::TokenId> RelatedIndex::tokenId(QStringView token) const {
    if (m_slots.empty())
        return std::nullopt;
    const quint32 held = m_slots[findSlot(token, hashOf(token))];
    if (held == 0)
        return std::nullopt;
    return held - 1;
}

QStringView RelatedIndex::tokenText(TokenId token) const {
    const quint32 start = m_tokenStart[token];
    return QStringView(m_text.data() + start, qsizetype(m_tokenStart[token + 1] - start));
}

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
    const auto found = std::lower_bound(tokens.begin(), tokens.end(), token);
    if (found == tokens.end() || *found != token)
        return 0;
    return weights[size_t(found - tokens.begin())];
}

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

qsizetype RelatedIndex::bytes() const {
    const auto of = [](const auto &v) { return qsizetype(v.capacity() * sizeof(v[0])); };
    return of(m_rowStart) + of(m_tokens) + of(m_weights) + of(m_postStart) + of(m_postRows) + of(m_postWeights) +
           of(m_text) + of(m_tokenStart) + of(m_tokenHash) + of(m_slots) + of(m_idf) + qsizetype(m_holder.size() / 8) +
           m_idToRow.capacity() * qsizetype(sizeof(QString) + sizeof(qsizetype) + 8);
}

std::shared_ptr<const RelatedIndex> RelatedIndex::build(const MediaItemList &items, const DetailsById &details) {
    std::shared_ptr<RelatedIndex> ix(new RelatedIndex);
    const size_t n = size_t(items.size());
    ix->m_items = items;
    ix->m_idToRow.reserve(items.size());
    ix->m_holder.assign(n, false);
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

    // Token lists, counted per item: the term frequencies go into the weight
    // array first and are turned into weights below.
    Builder builder(*ix);
    RelatedTokenizer tokenizer;
    std::vector<std::pair<TokenId, float>> occurrences;
    ix->m_rowStart.reserve(n + 1);
    ix->m_rowStart.push_back(0);
    ix->m_tokens.reserve(n * 24);
    ix->m_weights.reserve(n * 24);
    const bool anyDetails = !details.isEmpty();
    for (const MediaItem &item : items) {
        const MediaDetail *detail = nullptr;
        if (anyDetails) {
            const auto found = details.constFind(item.id());
            if (found != details.constEnd())
                detail = &*found;
        }
        occurrences.clear();
        tokenizer.tokens(item, detail, [&](QStringView token, int copies) {
            occurrences.emplace_back(builder.intern(token), float(copies));
        });
        std::sort(occurrences.begin(), occurrences.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        for (size_t i = 0; i < occurrences.size();) {
            const TokenId token = occurrences[i].first;
            float tf = 0;
            for (; i < occurrences.size() && occurrences[i].first == token; ++i)
                tf += occurrences[i].second;
            ix->m_tokens.push_back(token);
            ix->m_weights.push_back(tf);
            ++builder.df[token];
        }
        ix->m_rowStart.push_back(quint32(ix->m_tokens.size()));
    }

    const quint32 tokens = ix->tokenCount();
    const double documents = double(ix->m_idToRow.size());
    ix->m_idf.resize(tokens);
    for (TokenId t = 0; t < tokens; ++t)
        ix->m_idf[t] = std::log((documents + 1.0) / (double(builder.df[t]) + 1.0)) + 1.0;

    // Weights: tf x idf, only those above 0, divided by the length.
    std::vector<quint32> &starts = ix->m_rowStart;
    std::vector<double> row;
    size_t kept = 0;
    for (size_t r = 0; r < n; ++r) {
        const size_t start = starts[r];
        const size_t end = starts[r + 1];
        starts[r] = quint32(kept);
        row.clear();
        double squares = 0;
        for (size_t i = start; i < end; ++i) {
            const double w = double(ix->m_weights[i]) * ix->m_idf[ix->m_tokens[i]];
            row.push_back(w);
            if (w > 0)
                squares += w * w;
        }
        const double length = std::sqrt(squares);
        for (size_t i = start; i < end; ++i) {
            const double w = row[i - start];
            if (!(w > 0)) {
                --builder.df[ix->m_tokens[i]];
                continue;
            }
            ix->m_tokens[kept] = ix->m_tokens[i];
            ix->m_weights[kept] = float(length > 0 ? w / length : w);
            ++kept;
        }
    }
    starts[n] = quint32(kept);
    ix->m_tokens.resize(kept);
    ix->m_weights.resize(kept);
    ix->m_tokens.shrink_to_fit();
    ix->m_weights.shrink_to_fit();

    // Postings, by counting: rows ascending within each token.
    ix->m_postStart.assign(size_t(tokens) + 1, 0);
    for (TokenId t = 0; t < tokens; ++t)
        ix->m_postStart[t + 1] = ix->m_postStart[t] + builder.df[t];
    ix->m_postRows.resize(kept);
    ix->m_postWeights.resize(kept);
    std::vector<quint32> fill(ix->m_postStart.begin(), ix->m_postStart.end() - 1);
    for (size_t r = 0; r < n; ++r) {
        for (size_t i = starts[r]; i < starts[r + 1]; ++i) {
            const quint32 at = fill[ix->m_tokens[i]]++;
            ix->m_postRows[at] = quint32(r);
            ix->m_postWeights[at] = ix->m_weights[i];
        }
    }
    ix->m_text.shrink_to_fit();
    return ix;
}

} // namespace morvet
