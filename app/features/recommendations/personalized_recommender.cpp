#include "features/recommendations/personalized_recommender.h"

#include "core/utils/on_worker.h"
#include "features/library/adult_content.h"
#include "features/recommendations/artwork_fill.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace morvet {

namespace {

enum class SignalKind { RatingHigh, RatingMid, RatingLow, Watchlist, Favorite, Completed, Skimmed };

double factorOf(SignalKind kind) {
    switch (kind) {
    case SignalKind::RatingHigh: return 1.0;
    case SignalKind::RatingMid: return 0.4;
    case SignalKind::RatingLow: return -0.6;
    case SignalKind::Watchlist: return 0.6;
    case SignalKind::Favorite: return 0.5;
    case SignalKind::Completed: return 0.4;
    case SignalKind::Skimmed: return -0.3;
    }
    return 0;
}

struct TasteSignal {
    QString contentId;
    SignalKind kind;
    double weight;
};

constexpr qsizetype kCastCount = 8;

// Catalogue items per piece of the scoring, at the least.
constexpr qsizetype kMinItemsPerPiece = 4096;

// Profile keys are the values trimmed and lower-cased. The key is written
// into a buffer the caller keeps, so a lookup allocates nothing.
const QString &keyOf(const QString &value, QString &buffer) {
    QStringView text = QStringView(value).trimmed();
    buffer.resize(0);
    for (const QChar c : text) {
        if (c.unicode() == 0x0130) {
            buffer.append(QLatin1Char('i'));
            buffer.append(QChar(0x0307));
        } else {
            buffer.append(c.toLower());
        }
    }
    return buffer;
}

using Profile = QHash<QString, double>;

struct Profiles {
    Profile genres, keywords, cast, directors;
    bool isEmpty() const { return genres.isEmpty() && keywords.isEmpty() && cast.isEmpty() && directors.isEmpty(); }
};

void learn(Profile &profile, const QStringList &values, qsizetype limit, double c, QString &buffer) {
    const qsizetype n = std::min(values.size(), limit);
    for (qsizetype i = 0; i < n; ++i)
        profile[keyOf(values.at(i), buffer)] += c;
}

// White space as trimming sees it, one UTF-16 unit at a time.
inline bool isBlankUnit(char16_t u) {
    if (u < 0x80)
        return u == u' ' || (u >= u'\t' && u <= u'\r');
    return QChar(u).isSpace();
}

// The units of one character of a value's profile key, as keyOf writes
// them.
template <class Emit>
void emitKeyUnits(char16_t u, Emit &&emit) {
    if (u < 0x80) {
        emit(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
    } else if (u == 0x0130) {
        emit(u'i');
        emit(char16_t(0x0307));
    } else {
        emit(QChar(u).toLower().unicode());
    }
}

// The part of a value that its key is made from: without the white space
// around it.
inline std::pair<qsizetype, qsizetype> keyRange(const char16_t *units, qsizetype size) {
    // Visible ASCII at both ends: nothing to trim (the usual case).
    if (size > 0 && units[0] > u' ' && units[0] < 0x80 && units[size - 1] > u' ' && units[size - 1] < 0x80)
        return {0, size};
    qsizetype begin = 0;
    qsizetype end = size;
    while (begin < end && isBlankUnit(units[begin]))
        ++begin;
    while (end > begin && isBlankUnit(units[end - 1]))
        --end;
    return {begin, end};
}

// The units of a value's profile key handed to emit one by one, without
// making the key.
template <class Emit>
void forEachKeyUnit(const QString &value, Emit &&emit) {
    const char16_t *units = reinterpret_cast<const char16_t *>(value.constData());
    const auto [begin, end] = keyRange(units, value.size());
    for (qsizetype i = begin; i < end; ++i)
        emitKeyUnits(units[i], emit);
}

// A hash of a run of units taken four at a time (little-endian in 64
// bits), so that four plain ASCII characters of a value are folded and
// mixed at once. It depends on the units alone, however they were added.
class UnitHash {
public:
    void add(char16_t unit) {
        m_block |= quint64(unit) << (16 * m_fill);
        ++m_count;
        if (++m_fill == 4) {
            mix(m_block);
            m_block = 0;
            m_fill = 0;
        }
    }
    bool aligned() const { return m_fill == 0; }
    void addBlock(quint64 block) {
        mix(block);
        m_count += 4;
    }
    quint64 value() const {
        UnitHash last = *this;
        if (last.m_fill)
            last.mix(last.m_block);
        last.mix(last.m_count);
        return last.m_hash;
    }

private:
    void mix(quint64 block) {
        m_hash = (m_hash ^ block) * 0x9E3779B97F4A7C15ull;
        m_hash ^= m_hash >> 29;
    }
    quint64 m_hash = 0xcbf29ce484222325ull;
    quint64 m_block = 0;
    quint64 m_count = 0;
    int m_fill = 0;
};

// Four ASCII units with the letters A-Z made lower case.
inline quint64 lowerAscii(quint64 w) {
    const quint64 fromA = w + 0x003F003F003F003Full; // bit 7 set from 'A' on
    const quint64 pastZ = w + 0x0025002500250025ull; // bit 7 set from 'Z' + 1 on
    return w | ((fromA & ~pastZ & 0x0080008000800080ull) >> 2);
}

constexpr quint64 kNonAscii = 0xFF80FF80FF80FF80ull;

// The hash of a value's profile key.
quint64 keyHashOf(const QString &value) {
    const char16_t *units = reinterpret_cast<const char16_t *>(value.constData());
    const auto [begin, end] = keyRange(units, value.size());
    UnitHash hash;
    for (qsizetype i = begin; i < end;) {
        if (hash.aligned() && end - i >= 4) {
            quint64 block;
            std::memcpy(&block, units + i, sizeof block);
            if ((block & kNonAscii) == 0) {
                hash.addBlock(lowerAscii(block));
                i += 4;
                continue;
            }
        }
        emitKeyUnits(units[i], [&](char16_t unit) { hash.add(unit); });
        ++i;
    }
    return hash.value();
}

// The hash of a key itself (the same as keyHashOf of any value with that
// key).
quint64 hashOfKey(const QString &key) {
    UnitHash hash;
    for (const QChar c : key)
        hash.add(c.unicode());
    return hash.value();
}

// A profile made for the scoring: its keys in an open-addressed table
// probed by a hash of the key's units, so scoring a value reads its
// characters once and makes no key.
class ProfileTable {
public:
    explicit ProfileTable(const Profile &profile) {
        if (profile.isEmpty())
            return;
        size_t size = 8;
        while (size < size_t(profile.size()) * 2)
            size *= 2;
        m_mask = size - 1;
        m_slots.resize(size);
        for (auto it = profile.constBegin(); it != profile.constEnd(); ++it) {
            const quint64 hash = hashOfKey(it.key());
            size_t i = size_t(hash) & m_mask;
            while (m_slots[i].used)
                i = (i + 1) & m_mask;
            m_slots[i] = {hash, it.key(), it.value(), true};
        }
    }

    bool isEmpty() const { return m_slots.empty(); }

    // The profile's value under the value's key, 0 when it has none.
    double value(const QString &raw) const {
        const quint64 hash = keyHashOf(raw);
        for (size_t i = size_t(hash) & m_mask;; i = (i + 1) & m_mask) {
            const Slot &slot = m_slots[i];
            if (!slot.used)
                return 0.0;
            if (slot.hash == hash && sameKey(raw, slot.key))
                return slot.value;
        }
    }

private:
    struct Slot {
        quint64 hash = 0;
        QString key;
        double value = 0;
        bool used = false;
    };

    static bool sameKey(const QString &raw, const QString &key) {
        qsizetype at = 0;
        bool same = true;
        forEachKeyUnit(raw, [&](char16_t unit) {
            same = same && at < key.size() && key[at].unicode() == unit;
            ++at;
        });
        return same && at == key.size();
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

struct ProfileTables {
    ProfileTable genres, keywords, cast, directors;
    explicit ProfileTables(const Profiles &p) : genres(p.genres), keywords(p.keywords), cast(p.cast), directors(p.directors) {}
};

// The sum of the profile over the first `limit` values, in their order.
double sum(const ProfileTable &profile, const QStringList &values, qsizetype limit) {
    if (profile.isEmpty())
        return 0;
    double total = 0;
    const qsizetype n = std::min(values.size(), limit);
    for (qsizetype i = 0; i < n; ++i)
        total += profile.value(values.at(i));
    return total;
}

} // namespace

QCoro::Task<QList<RecommendedItem>> PersonalizedRecommender::compute(Inputs inputs) {
    auto computing = onWorker([inputs = std::move(inputs)] { return computeNow(inputs); });
    co_return co_await computing;
}

QList<RecommendedItem> PersonalizedRecommender::computeNow(const Inputs &in) {
    // 1. Signals.
    std::vector<TasteSignal> taste;
    for (auto rating = in.ratings.constBegin(); rating != in.ratings.constEnd(); ++rating) {
        const double score = rating->score;
        const SignalKind kind = score >= 7 ? SignalKind::RatingHigh
                                : score >= 5 ? SignalKind::RatingMid
                                             : SignalKind::RatingLow;
        taste.push_back({rating.key(), kind, std::abs(score - 5) / 5});
    }
    for (const QString &id : in.favourites.ids())
        taste.push_back({id, SignalKind::Favorite, 1.0});
    for (const QString &id : in.watchlistIds)
        taste.push_back({id, SignalKind::Watchlist, 1.0});
    for (const HistoryEntry &entry : in.history) {
        const bool skimmed = entry.isSkimmed();
        if (entry.progress() >= 0.95 && !skimmed)
            taste.push_back({entry.contentId, SignalKind::Completed, 1.0});
        else if (skimmed)
            taste.push_back({entry.contentId, SignalKind::Skimmed, 1.0});
    }
    // 2.
    if (taste.empty())
        return {};

    // 3. Profiles.
    QString buffer;
    buffer.reserve(256);
    Profiles profiles;
    for (const TasteSignal &signal : taste) {
        const auto detail = in.details.constFind(signal.contentId);
        if (detail == in.details.constEnd())
            continue;
        const double c = factorOf(signal.kind) * signal.weight;
        if (c == 0)
            continue;
        learn(profiles.genres, detail->genres, detail->genres.size(), c, buffer);
        learn(profiles.keywords, detail->keywords, detail->keywords.size(), 1.6 * c, buffer);
        learn(profiles.cast, detail->cast, kCastCount, 0.8 * c, buffer);
        learn(profiles.directors, detail->directors, detail->directors.size(), 1.2 * c, buffer);
    }
    if (profiles.isEmpty())
        return {};

    // 4. Seen: every signal and every history entry, and the series of a
    // watched episode (a series being watched is not recommended).
    QSet<QString> seen;
    seen.reserve(qsizetype(taste.size()) + in.history.size() * 2);
    for (const TasteSignal &signal : taste)
        seen.insert(signal.contentId);
    for (const HistoryEntry &entry : in.history) {
        seen.insert(entry.contentId);
        if (entry.parentId)
            seen.insert(*entry.parentId);
    }

    // 5. Scoring, in pieces side by side over the catalogue.
    struct Scored {
        double score;
        qsizetype position;
    };
    struct Piece {
        qsizetype begin = 0;
        qsizetype end = 0;
        std::vector<Scored> scored;
    };
    const qsizetype threads = std::max(1, QThread::idealThreadCount());
    const qsizetype count = std::clamp<qsizetype>(in.items.size() / kMinItemsPerPiece, 1, threads);
    std::vector<Piece> pieces(static_cast<size_t>(count));
    for (qsizetype p = 0; p < count; ++p) {
        pieces[size_t(p)].begin = in.items.size() * p / count;
        pieces[size_t(p)].end = in.items.size() * (p + 1) / count;
    }
    const ProfileTables tables(profiles);
    const auto score = [&in, &tables, &seen](Piece &piece) {
        for (qsizetype i = piece.begin; i < piece.end; ++i) {
            const MediaItem &item = in.items.at(i);
            if (item.kind() != MediaKind::Movie && item.kind() != MediaKind::Series)
                continue;
            const auto detail = in.details.constFind(item.id());
            if (detail == in.details.constEnd() || seen.contains(item.id()))
                continue;
            const double total = sum(tables.genres, detail->genres, detail->genres.size()) +
                                 sum(tables.keywords, detail->keywords, detail->keywords.size()) +
                                 sum(tables.cast, detail->cast, kCastCount) +
                                 sum(tables.directors, detail->directors, detail->directors.size());
            if (!(total > 0))
                continue;
            piece.scored.push_back({total + 0.05 * detail->rating.value_or(0.0), i});
        }
    };
    if (count == 1)
        score(pieces.front());
    else
        QtConcurrent::blockingMap(pieces, score);
    std::vector<Scored> scored;
    for (Piece &piece : pieces)
        scored.insert(scored.end(), piece.scored.begin(), piece.scored.end());

    // 6. The best 30, with artwork. The adult test is made in that order
    // until 30 are kept, so only the titles near the top are tested.
    const auto higher = [](const Scored &a, const Scored &b) {
        return a.score > b.score || (a.score == b.score && a.position < b.position);
    };
    size_t sorted = std::min(scored.size(), size_t(kCount) * 2);
    std::partial_sort(scored.begin(), scored.begin() + qsizetype(sorted), scored.end(), higher);
    QList<RecommendedItem> out;
    out.reserve(kCount);
    for (size_t i = 0; i < scored.size() && out.size() < kCount; ++i) {
        if (i == sorted) {
            std::sort(scored.begin() + qsizetype(sorted), scored.end(), higher);
            sorted = scored.size();
        }
        const MediaItem &item = in.items.at(scored[i].position);
        if (in.dropAdult && isAdult(item))
            continue;
        out.append({withDetailArtwork(item, in.details), scored[i].score});
    }
    return out;
}

} // namespace morvet
