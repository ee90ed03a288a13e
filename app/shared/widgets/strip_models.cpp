/*
 * Two flat list models that expose reviews and videos to QML, with small helpers that shape review
 * fields for display. A setter swaps in a whole new list under a model reset, and views then read
 * each row through data() by role. The texts are derived at read time, so nothing formatted is
 * stored.
 */
#include "shared/widgets/strip_models.h"

#include "core/l10n/locale_format.h"

namespace morvet {

QString avatarLetter(const QString &author) {
    if (author.isEmpty())
        return QStringLiteral("?");
    // A leading surrogate pair is taken whole, since half of it would not be a valid character.
    const qsizetype length = author.at(0).isHighSurrogate() && author.size() > 1 ? 2 : 1;
    return author.left(length).toUpper();
}

// Keeps the date part of an ISO timestamp: "2024-03-05T10:00:00Z" gives "2024-03-05". Shorter text
// comes back unchanged.
QString reviewDate(const QString &createdAt) { return createdAt.left(10); }

void ReviewListModel::setReviews(QList<TmdbReview> reviews) {
    // Read before the list is replaced, so that countChanged is emitted just when the size
    // differs. Replacing three reviews with three others still resets the rows.
    const int before = count();
    beginResetModel();
    m_reviews = std::move(reviews);
    endResetModel();
    if (before != count())
        Q_EMIT countChanged();
}

// A valid parent is a row, and rows of a flat list have no children.
int ReviewListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant ReviewListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const TmdbReview &r = m_reviews.at(index.row());
    switch (role) {
    case AuthorRole:
        return r.author;
    case ContentRole:
        return r.content;
    case RatingRole:
        // A missing rating gives empty text; HasRatingRole lets a delegate tell that case apart.
        return r.rating ? LocaleFormat::current().decimal(*r.rating, 1) : QString();
    case HasRatingRole:
        return r.rating.has_value();
    case DateRole:
        return reviewDate(r.createdAt);
    case AvatarRole:
        return r.avatarUrl.isNull() ? QString(QLatin1String("")) : r.avatarUrl;
    case LetterRole:
        return avatarLetter(r.author);
    default:
        return {};
    }
}

QHash<int, QByteArray> ReviewListModel::roleNames() const {
    // Delegates bind to these names, so renaming one breaks the QML that uses it.
    return {{AuthorRole, "author"}, {ContentRole, "content"}, {RatingRole, "rating"}, {HasRatingRole, "hasRating"},
            {DateRole, "date"},     {AvatarRole, "avatar"},   {LetterRole, "letter"}};
}

void VideoListModel::setVideos(QList<TmdbVideo> videos) {
    const int before = count();
    beginResetModel();
    m_videos = std::move(videos);
    endResetModel();
    if (before != count())
        Q_EMIT countChanged();
}

int VideoListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant VideoListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const TmdbVideo &v = m_videos.at(index.row());
    switch (role) {
    case KeyRole:
        return v.key;
    case NameRole:
        return v.name;
    case TypeRole:
        // QString::toUpper ignores the user's locale, so an "i" becomes a plain "I" under Turkish
        // too.
        return v.type.toUpper();
    case ThumbnailRole:
        return v.thumbnailUrl();
    default:
        return {};
    }
}

QHash<int, QByteArray> VideoListModel::roleNames() const {
    return {{KeyRole, "key"}, {NameRole, "name"}, {TypeRole, "type"}, {ThumbnailRole, "thumbnail"}};
}

} // namespace morvet
