/*
 * Turns one series into what its page shows and plays: the identifiers and the router go in as
 * properties, the loaded detail, TMDB data and library records are kept as members, and the page
 * reads ready texts and list models back. Episodes are addressed by their position in one queue
 * list that spans the seasons. The play plan, the episode rows and the play calls share that
 * numbering, so a new queue needs a new plan and new rows with it. Content values are announced
 * together through contentChanged(), whereas the list models are fixed pointers whose contents
 * change behind them.
 */
#pragma once

#include "core/router/router.h"
#include "features/library/history_entry.h"
#include "features/library/rating_entry.h"
#include "features/sources/media_detail.h"
#include "features/sources/series_detail.h"
#include "features/tmdb/tmdb_records.h"
#include "shared/detail_tag_model.h"
#include "shared/media_list_model.h"
#include "shared/player_location.h"
#include "shared/widgets/cards/strip_models.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace morvet {

// Declared without its body because the members below hold it through shared_ptr, which accepts an
// incomplete type. Code that calls into a provider has to include the full definition.
template <class T>
class AsyncProvider;

// Every episode of every season: seasons ascending, each season's episodes
// by episode number.
QList<SeriesEpisode> seriesQueueList(const SeriesDetail &detail);

// What the play button starts.
struct SeriesPlayPlan {
    // With the last watched episode 40 minutes long, a position of 38 minutes is 95 % and leads to
    // the episode after it from 0 ms, while 37 minutes is 92.5 % and resumes the same episode.
    enum class Kind { First, Next, Resume };
    Kind kind = Kind::First;
    // Counted from 0 across the seasons, not within one: after a first season of ten episodes, the
    // third episode of the second season has index 12.
    int index = 0;        // in the queue list
    qint64 startMs = 0;
    // The default plan has index 0 but -1 here, so it reads as a start from the beginning with no
    // history. An index of 0 alone does not prove that the queue has an episode; check canPlay()
    // or the queue's size.
    int lastWatched = -1; // in the queue list; -1 without one
};

// The last watched episode is the queue's episode with the latest history
// entry under the series' source (the earlier one on equal times); at 95 %
// or more the next one plays from the start, else it resumes.
SeriesPlayPlan seriesPlayPlan(const QList<SeriesEpisode> &queue, const QList<HistoryEntry> &history,
                              const QString &sourceId);

// The episodes of the season shown.
class SeriesEpisodeModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the series page")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // Qt::UserRole is 256, so the roles run from 257 for NumberRole to 261 for ThumbRole, clear of
    // the roles Qt reserves. A role added here also needs its case in data() and its name in
    // roleNames(), or QML cannot read it.
    enum Role { NumberRole = Qt::UserRole + 1, TitleRole, MetaRole, PlotRole, ThumbRole };

    struct Row {
        int number = 0;
        QString title;
        QString meta;
        QString plot;
        QString thumb;
        // Kept in the row because the row's own position restarts with the season shown: row 2 of
        // a second season that follows ten episodes carries 12 here.
        int queueIndex = 0;
    };

    using QAbstractListModel::QAbstractListModel;
    void setRows(QList<Row> rows);
    int count() const { return int(m_rows.size()); }
    // A reference into the model, not a copy. Don't hold it across setRows(), which replaces the
    // rows it points at.
    const QList<Row> &rows() const { return m_rows; }

    // Plays the episode of that row.
    Q_INVOKABLE void play(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    // Carries the position in the queue list, not the row given to play(). It can therefore be
    // handed to playEpisode() without knowing which season is shown.
    void playRequested(int queueIndex);

private:
    QList<Row> m_rows;
};

// The row of one episode: its texts from the panel, else from TMDB; the
// picture falls back on the series' artwork.
SeriesEpisodeModel::Row episodeRow(const SeriesEpisode &episode, const std::optional<TmdbEpisode> &tmdb,
                                   const MediaItem &series, int queueIndex);

// The series detail page: the series with its seasons and episodes, merged
// with TMDB's detail, the user's history, favourite and rating.
class SeriesDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString sourceId READ sourceId WRITE setSourceId NOTIFY inputChanged)
    Q_PROPERTY(QString seriesId READ seriesId WRITE setSeriesId NOTIFY inputChanged)
    Q_PROPERTY(morvet::Router *router READ router WRITE setRouter NOTIFY inputChanged)
    // "loading", "error", "missing" or "ready"
    Q_PROPERTY(QString status READ status NOTIFY contentChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY contentChanged)
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    Q_PROPERTY(QString yearText READ yearText NOTIFY contentChanged)
    Q_PROPERTY(QString originalTitle READ originalTitle NOTIFY contentChanged)
    Q_PROPERTY(QString ratingText READ ratingText NOTIFY contentChanged)
    Q_PROPERTY(QString userRatingText READ userRatingText NOTIFY contentChanged)
    Q_PROPERTY(QString country READ country NOTIFY contentChanged)
    Q_PROPERTY(QString certification READ certification NOTIFY contentChanged)
    Q_PROPERTY(QString picture READ picture NOTIFY contentChanged)
    Q_PROPERTY(QString plot READ plot NOTIFY contentChanged)
    Q_PROPERTY(QList<QString> gallery READ gallery NOTIFY contentChanged)
    Q_PROPERTY(QString galleryTitle READ galleryTitle NOTIFY contentChanged)
    Q_PROPERTY(QString releaseLine READ releaseLine NOTIFY contentChanged)
    Q_PROPERTY(QString countryLine READ countryLine NOTIFY contentChanged)
    Q_PROPERTY(bool favourite READ favourite NOTIFY contentChanged)
    Q_PROPERTY(bool canPlay READ canPlay NOTIFY contentChanged)
    Q_PROPERTY(bool canStartOver READ canStartOver NOTIFY contentChanged)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY contentChanged)
    Q_PROPERTY(bool rated READ rated NOTIFY contentChanged)
    Q_PROPERTY(QString rateLabel READ rateLabel NOTIFY contentChanged)
    Q_PROPERTY(QStringList seasonLabels READ seasonLabels NOTIFY contentChanged)
    Q_PROPERTY(int seasonIndex READ seasonIndex NOTIFY contentChanged)
    Q_PROPERTY(morvet::DetailTagModel *genres READ genres CONSTANT)
    Q_PROPERTY(morvet::DetailTagModel *cast READ cast CONSTANT)
    Q_PROPERTY(morvet::DetailTagModel *directors READ directors CONSTANT)
    Q_PROPERTY(morvet::DetailTagModel *category READ category CONSTANT)
    Q_PROPERTY(morvet::VideoListModel *trailers READ trailers CONSTANT)
    Q_PROPERTY(morvet::ReviewListModel *reviews READ reviews CONSTANT)
    Q_PROPERTY(morvet::MediaListModel *similar READ similar CONSTANT)
    Q_PROPERTY(morvet::SeriesEpisodeModel *episodes READ episodes CONSTANT)
public:
    explicit SeriesDetailViewModel(QObject *parent = nullptr);
    ~SeriesDetailViewModel() override;

    QString sourceId() const { return m_sourceId; }
    void setSourceId(const QString &id);
    QString seriesId() const { return m_seriesId; }
    void setSeriesId(const QString &id);
    Router *router() const { return m_router; }
    void setRouter(Router *router);

    QString status() const { return m_status; }
    QString errorText() const { return m_errorText; }
    QString title() const { return m_title; }
    QString yearText() const { return m_yearText; }
    QString originalTitle() const { return m_originalTitle; }
    QString ratingText() const { return m_ratingText; }
    QString userRatingText() const { return m_userRatingText; }
    // Read straight from the merged detail, as are certification() and gallery(). These have no
    // text member of their own, so a change to m_merged shows on the page after the next
    // contentChanged().
    QString country() const { return m_merged.country; }
    QString certification() const { return m_merged.certification; }
    QString picture() const { return m_picture; }
    QString plot() const { return m_plot; }
    QStringList gallery() const { return m_merged.backdrops; }
    QString galleryTitle() const { return m_item.name(); }
    QString releaseLine() const { return m_releaseLine; }
    QString countryLine() const { return m_countryLine; }
    bool favourite() const { return m_favourite; }
    bool canPlay() const { return !m_queue.isEmpty(); }
    // Needs a watched episode as well as a queue: with episodes but lastWatched at -1, the play
    // button already begins at the first one and a second button would do the same.
    bool canStartOver() const { return !m_queue.isEmpty() && m_plan.lastWatched >= 0; }
    QString playLabel() const;
    bool rated() const { return m_rating.has_value(); }
    QString rateLabel() const;
    QStringList seasonLabels() const;
    int seasonIndex() const;
    DetailTagModel *genres() const { return m_genres; }
    DetailTagModel *cast() const { return m_cast; }
    DetailTagModel *directors() const { return m_directors; }
    DetailTagModel *category() const { return m_category; }
    VideoListModel *trailers() const { return m_trailers; }
    ReviewListModel *reviews() const { return m_reviews; }
    MediaListModel *similar() const { return m_similar; }
    SeriesEpisodeModel *episodes() const { return m_episodes; }

    // Both this and queue() return references to members that a refresh may replace. Copy what is
    // needed before waiting on a task or emitting a signal.
    const SeriesPlayPlan &plan() const { return m_plan; }
    const QList<SeriesEpisode> &queue() const { return m_queue; }
    int currentSeason() const;

    Q_INVOKABLE void selectSeason(int index);
    Q_INVOKABLE void play();
    Q_INVOKABLE void startOver();
    Q_INVOKABLE void toggleFavourite();
    Q_INVOKABLE void openSimilar(int index);
    Q_INVOKABLE void back();
    Q_INVOKABLE void rate();
    Q_INVOKABLE void addToList();
    Q_INVOKABLE void wrongMatch();

    // An episode's tile: plays at the position saved for that episode.
    QCoro::Task<> playEpisode(int queueIndex);

Q_SIGNALS:
    void inputChanged();
    // Shared by the content properties, so one emission makes QML read them all again. Emit it
    // after the related members are set, or bindings may combine new values with old ones.
    void contentChanged();
    void rateSheetRequested(const QString &contentId, const QString &title, double score, const QString &sourceId);
    void addToWatchlistRequested(const QString &contentId, const QString &title, const QString &sourceId);
    void tmdbPickerRequested(const QString &contentId, const QString &name, bool isMovie, const QString &sourceId);

private:
    void start();
    void takeDetail();
    void takeSimilar();
    void followTmdb();
    void followSeason();
    void refresh();
    void push(const QString &location, const QVariant &extra = {});
    void playAt(int index, qint64 startMs, const QString &name);
    PlayerSeries seriesAt(int index) const;
    QString itemId() const;
    QString displayTitle() const;

    QString m_sourceId;
    QString m_seriesId;
    // Not owned. The QPointer turns null when the router is destroyed, so it has to be tested
    // before use, also after a wait.
    QPointer<Router> m_router;

    std::shared_ptr<AsyncProvider<std::optional<SeriesDetail>>> m_detailProvider;
    std::shared_ptr<AsyncProvider<bool>> m_persist;
    std::shared_ptr<AsyncProvider<std::optional<TmdbDetail>>> m_tmdbProvider;
    std::shared_ptr<AsyncProvider<TmdbSeasonEpisodes>> m_seasonProvider;
    std::shared_ptr<AsyncProvider<QList<MediaItem>>> m_related;

    MediaItem m_item;
    std::optional<SeriesDetail> m_detail;
    std::optional<TmdbDetail> m_tmdb;
    TmdbSeasonEpisodes m_tmdbEpisodes;
    MediaDetail m_merged;
    QList<int> m_seasons;
    // Empty means that no season is selected, which a plain int could not tell apart from a season
    // numbered 0.
    std::optional<int> m_selectedSeason;
    QList<SeriesEpisode> m_queue;
    SeriesPlayPlan m_plan;
    std::optional<RatingEntry> m_rating;
    bool m_favourite = false;

    // Starts as "loading" so that a page bound before the first result shows a defined state
    // rather than an empty string.
    QString m_status = QStringLiteral("loading");
    QString m_errorText;
    QString m_title;
    QString m_yearText;
    QString m_originalTitle;
    QString m_ratingText;
    QString m_userRatingText;
    QString m_picture;
    QString m_plot;
    QString m_releaseLine;
    QString m_countryLine;

    // These model pointers have no initial value here, so the constructor must set them. Their
    // properties are CONSTANT: exchanging a pointer later would leave QML on the old model, so
    // refill the models instead.
    DetailTagModel *m_genres;
    DetailTagModel *m_cast;
    DetailTagModel *m_directors;
    DetailTagModel *m_category;
    VideoListModel *m_trailers;
    ReviewListModel *m_reviews;
    MediaListModel *m_similar;
    SeriesEpisodeModel *m_episodes;
    // Lives as long as this object unless a shared copy is kept elsewhere. A callback holding a
    // weak_ptr to it can tell by expired() that the view model has gone before touching its
    // members.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace morvet
