/*
 * Holds the state behind a QML page: two ids and a router go in through writable properties, and
 * what the page shows comes out through read-only ones. Many getters return a member kept ready
 * for display, while a few work from the item, the merged detail, the history entry or the rating
 * at the time of the call. Both sorts share one change signal, so it has to follow any change to
 * the data behind them. The tag and list models work differently: their pointers stay fixed and
 * their contents change. Actions come back as invokable calls, and sheets are asked for by signals
 * that carry the ids and titles they need.
 */
#pragma once

#include "core/router/router.h"
#include "features/library/history_entry.h"
#include "features/library/rating_entry.h"
#include "features/sources/media_detail.h"
#include "features/sources/media_item.h"
#include "features/tmdb/tmdb_records.h"
#include "shared/detail_tag_model.h"
#include "shared/media_list_model.h"
#include "shared/widgets/cards/strip_models.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace morvet {

// A std::shared_ptr member can be declared on an incomplete type, so this declaration is enough
// here. Code that creates a provider or reads its state needs the full definition.
template <class T>
class AsyncProvider;

// A movie can be resumed from a history entry past its first 10 whole
// seconds and short of 95 %.
bool canResumeMovie(const std::optional<HistoryEntry> &entry);

// The movie detail page: the catalogue item, its panel detail merged with
// TMDB's, the user's history, favourite and rating, and where its buttons
// and tags lead.
class MovieDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString sourceId READ sourceId WRITE setSourceId NOTIFY inputChanged)
    Q_PROPERTY(QString streamId READ streamId WRITE setStreamId NOTIFY inputChanged)
    Q_PROPERTY(morvet::Router *router READ router WRITE setRouter NOTIFY inputChanged)
    // "loading", "error", "missing" or "ready"
    Q_PROPERTY(QString status READ status NOTIFY contentChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY contentChanged)
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    Q_PROPERTY(QString yearText READ yearText NOTIFY contentChanged)
    Q_PROPERTY(QString originalTitle READ originalTitle NOTIFY contentChanged)
    Q_PROPERTY(QString ratingText READ ratingText NOTIFY contentChanged)
    Q_PROPERTY(QString userRatingText READ userRatingText NOTIFY contentChanged)
    Q_PROPERTY(QString runtimeText READ runtimeText NOTIFY contentChanged)
    Q_PROPERTY(QString country READ country NOTIFY contentChanged)
    Q_PROPERTY(QString certification READ certification NOTIFY contentChanged)
    Q_PROPERTY(QString picture READ picture NOTIFY contentChanged)
    Q_PROPERTY(QString plot READ plot NOTIFY contentChanged)
    Q_PROPERTY(bool detailLoading READ detailLoading NOTIFY contentChanged)
    Q_PROPERTY(QList<QString> gallery READ gallery NOTIFY contentChanged)
    Q_PROPERTY(QString galleryTitle READ galleryTitle NOTIFY contentChanged)
    Q_PROPERTY(QString releaseLine READ releaseLine NOTIFY contentChanged)
    Q_PROPERTY(QString countryLine READ countryLine NOTIFY contentChanged)
    Q_PROPERTY(bool favourite READ favourite NOTIFY contentChanged)
    Q_PROPERTY(bool canResume READ canResume NOTIFY contentChanged)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY contentChanged)
    Q_PROPERTY(bool rated READ rated NOTIFY contentChanged)
    Q_PROPERTY(QString rateLabel READ rateLabel NOTIFY contentChanged)
    Q_PROPERTY(morvet::DetailTagModel *genres READ genres CONSTANT)
    Q_PROPERTY(morvet::DetailTagModel *cast READ cast CONSTANT)
    Q_PROPERTY(morvet::DetailTagModel *directors READ directors CONSTANT)
    Q_PROPERTY(morvet::DetailTagModel *category READ category CONSTANT)
    Q_PROPERTY(morvet::VideoListModel *trailers READ trailers CONSTANT)
    Q_PROPERTY(morvet::ReviewListModel *reviews READ reviews CONSTANT)
    Q_PROPERTY(morvet::MediaListModel *similar READ similar CONSTANT)
public:
    // The seven tag and list model pointers have no initializer in the class, so the constructor
    // has to set them all before any of their getters is called.
    explicit MovieDetailViewModel(QObject *parent = nullptr);
    ~MovieDetailViewModel() override;

    QString sourceId() const { return m_sourceId; }
    void setSourceId(const QString &id);
    QString streamId() const { return m_streamId; }
    void setStreamId(const QString &id);
    // Reads as null once the router object is destroyed, because the QPointer behind it clears
    // itself.
    Router *router() const { return m_router; }
    void setRouter(Router *router);

    QString status() const { return m_status; }
    QString errorText() const { return m_errorText; }
    QString title() const { return m_title; }
    QString yearText() const { return m_yearText; }
    QString originalTitle() const { return m_originalTitle; }
    QString ratingText() const { return m_ratingText; }
    QString userRatingText() const { return m_userRatingText; }
    QString runtimeText() const { return m_runtimeText; }
    // Taken from the merged detail at each call, so it is an empty string until that detail exists
    // and there is no second copy to keep in step.
    QString country() const { return m_merged ? m_merged->country : QString(); }
    QString certification() const { return m_merged ? m_merged->certification : QString(); }
    QString picture() const { return m_picture; }
    QString plot() const { return m_plot; }
    bool detailLoading() const { return m_detailLoading; }
    QStringList gallery() const { return m_gallery; }
    // The item's own name, not m_title, so the gallery's heading and the page's title can differ.
    QString galleryTitle() const { return m_item.name(); }
    QString releaseLine() const { return m_releaseLine; }
    QString countryLine() const { return m_countryLine; }
    bool favourite() const { return m_favourite; }
    // Judged from m_history at each read, with no stored flag. A new history entry needs
    // contentChanged after it, or the page keeps the old answer.
    bool canResume() const { return canResumeMovie(m_history); }
    QString playLabel() const;
    // Tests that a rating is present and not how high it is, so a score of 0 still counts as
    // rated. The -1 in rateSheetRequested keeps the two cases apart in the same way.
    bool rated() const { return m_rating.has_value(); }
    QString rateLabel() const;
    // These models are CONSTANT properties, so QML expects the same pointer for the life of this
    // object. New content has to go into the existing model; a replaced pointer would not be
    // announced to the page.
    DetailTagModel *genres() const { return m_genres; }
    DetailTagModel *cast() const { return m_cast; }
    DetailTagModel *directors() const { return m_directors; }
    DetailTagModel *category() const { return m_category; }
    VideoListModel *trailers() const { return m_trailers; }
    ReviewListModel *reviews() const { return m_reviews; }
    MediaListModel *similar() const { return m_similar; }

    // This and merged() return references to members, so a later update shows through them. A
    // caller that needs the values as they are now has to take a copy.
    const MediaItem &item() const { return m_item; }
    const std::optional<MediaDetail> &merged() const { return m_merged; }
    qint64 resumeMs() const;

    Q_INVOKABLE void play();
    Q_INVOKABLE void startOver();
    Q_INVOKABLE void toggleFavourite();
    Q_INVOKABLE void openSimilar(int index);
    Q_INVOKABLE void back();
    // The sheets' openers: the page that has the sheet shows it on the signal.
    Q_INVOKABLE void rate();
    Q_INVOKABLE void addToList();
    Q_INVOKABLE void wrongMatch();

Q_SIGNALS:
    // Shared by both ids and the router: a write to one makes bindings on all three read again.
    void inputChanged();
    // One emission covers all the content properties, so a group of fields can be set together and
    // announced once. It has to come after the last assignment, as directly connected handlers
    // read the getters at once.
    void contentChanged();
    // score: the user's rating, or -1 without one
    void rateSheetRequested(const QString &contentId, const QString &title, double score, const QString &sourceId);
    void addToWatchlistRequested(const QString &contentId, const QString &title, const QString &sourceId);
    void tmdbPickerRequested(const QString &contentId, const QString &name, bool isMovie, const QString &sourceId);

private:
    void start();
    void followTmdb();
    void takeSimilar();
    void refresh();
    // The default for extra is an invalid QVariant, so a plain location can be pushed without a
    // payload.
    void push(const QString &location, const QVariant &extra = {});
    void playFrom(qint64 startMs);
    QString itemId() const;
    QString displayTitle() const;

    QString m_sourceId;
    QString m_streamId;
    // A non-owning link: the router may be destroyed first, so it has to be checked for null
    // before use.
    QPointer<Router> m_router;

    // Holding the shared pointer keeps the provider alive as long as this object needs it. The
    // inner optional lets a finished load report that there is nothing, which is different from a
    // provider that has no value yet.
    std::shared_ptr<AsyncProvider<std::optional<MediaItem>>> m_itemProvider;
    std::shared_ptr<AsyncProvider<std::optional<MediaDetail>>> m_detailProvider;
    std::shared_ptr<AsyncProvider<bool>> m_persist;
    std::shared_ptr<AsyncProvider<std::optional<TmdbDetail>>> m_tmdbProvider;
    std::shared_ptr<AsyncProvider<QList<MediaItem>>> m_related;

    // A plain value, present even before a title is found, so its existence says nothing about
    // success; m_status tells those cases apart.
    MediaItem m_item;
    std::optional<TmdbDetail> m_tmdb;
    std::optional<MediaDetail> m_merged;
    std::optional<HistoryEntry> m_history;
    std::optional<RatingEntry> m_rating;
    bool m_favourite = false;
    bool m_detailLoading = false;

    // Gives the page a defined state from the moment the object is created, before the ids are
    // written.
    QString m_status = QStringLiteral("loading");
    QString m_errorText;
    QString m_title;
    QString m_yearText;
    QString m_originalTitle;
    QString m_ratingText;
    QString m_userRatingText;
    QString m_runtimeText;
    QString m_picture;
    QString m_plot;
    QStringList m_gallery;
    QString m_releaseLine;
    QString m_countryLine;

    DetailTagModel *m_genres;
    DetailTagModel *m_cast;
    DetailTagModel *m_directors;
    DetailTagModel *m_category;
    VideoListModel *m_trailers;
    ReviewListModel *m_reviews;
    MediaListModel *m_similar;
};

} // namespace morvet
