#include "features/recommendations/personalized_recommender.h"

#include "core/utils/on_worker.h"
#include "features/library/adult_content.h"
#include "features/recommendations/artwork_fill.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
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

double sum(const Profile &profile, const QStringList &values, qsizetype limit, QString &buffer) {
    if (profile.isEmpty())
        return 0;
    double total = 0;
    const qsizetype n = std::min(values.size(), limit);
    for (qsizetype i = 0; i < n; ++i)
        total += profile.value(keyOf(values.at(i), buffer), 0.0);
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
    const auto score = [&in, &profiles, &seen](Piece &piece) {
        QString key;
        key.reserve(256);
        for (qsizetype i = piece.begin; i < piece.end; ++i) {
            const MediaItem &item = in.items.at(i);
            if (item.kind() != MediaKind::Movie && item.kind() != MediaKind::Series)
                continue;
            const auto detail = in.details.constFind(item.id());
            if (detail == in.details.constEnd() || seen.contains(item.id()))
                continue;
            const double total = sum(profiles.genres, detail->genres, detail->genres.size(), key) +
                                 sum(profiles.keywords, detail->keywords, detail->keywords.size(), key) +
                                 sum(profiles.cast, detail->cast, kCastCount, key) +
                                 sum(profiles.directors, detail->directors, detail->directors.size(), key);
            if (!(total > 0) || (in.dropAdult && isAdult(item)))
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

    // 6. The best 30, with artwork.
    const auto higher = [](const Scored &a, const Scored &b) {
        return a.score > b.score || (a.score == b.score && a.position < b.position);
    };
    const size_t keep = std::min(scored.size(), size_t(kCount));
    std::partial_sort(scored.begin(), scored.begin() + qsizetype(keep), scored.end(), higher);
    QList<RecommendedItem> out;
    out.reserve(qsizetype(keep));
    for (size_t i = 0; i < keep; ++i)
        out.append({withDetailArtwork(in.items.at(scored[i].position), in.details), scored[i].score});
    return out;
}

} // namespace morvet
