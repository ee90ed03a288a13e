#pragma once

// The lists of the detail pages' strips: TMDB reviews and videos, each a
// list model over the records as TMDB gave them.

#include "features/tmdb/tmdb_records.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>

namespace morvet {

// The letter of a review's avatar: the author's first character in capitals,
// "?" for an empty name.
QString avatarLetter(const QString &author);
// The date line of a review: the first 10 characters of its time stamp (the
// whole text when shorter); empty without one.
QString reviewDate(const QString &createdAt);

// A review as plain text: TMDB's reviews are written in HTML and Markdown.
// Tags go (a line break, a paragraph, a list item or a heading starts a new
// line), character references are decoded, Markdown's emphasis, code marks,
// headings, quote marks and links are reduced to their text, and
// paragraphs stay apart by one empty line. The result is still shown as
// plain text.
QString plainReviewText(const QString &content);

// The reviews of a title, their texts made plain.
class ReviewListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { AuthorRole = Qt::UserRole + 1, ContentRole, RatingRole, HasRatingRole, DateRole, AvatarRole, LetterRole };

    using QAbstractListModel::QAbstractListModel;

    void setReviews(QList<TmdbReview> reviews);
    int count() const { return static_cast<int>(m_reviews.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<TmdbReview> m_reviews;
};

class VideoListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { KeyRole = Qt::UserRole + 1, NameRole, TypeRole, ThumbnailRole };

    using QAbstractListModel::QAbstractListModel;

    void setVideos(QList<TmdbVideo> videos);
    int count() const { return static_cast<int>(m_videos.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<TmdbVideo> m_videos;
};

} // namespace morvet
