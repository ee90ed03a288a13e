#pragma once

#include "core/router/router.h"
#include "core/state/provider.h"
#include "core/state/scheduler.h"
#include "features/epg/epg_snapshot.h"
#include "features/search/search_ranking.h"
#include "features/sources/media_item.h"
#include "features/sources/source_providers.h"
#include "shared/media_list_model.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace morvet {

// One programme of the guide that matches, with its channel when the
// catalogue has it.
struct SearchGuideHit {
    EpgSearchHit hit;
    MediaItem channel; // null when the catalogue has no such channel
};

// The guide hits of the search page.
class SearchHitsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by SearchViewModel")
public:
    enum Role { TitleRole = Qt::UserRole + 1, ChannelRole, LiveRole, WhenRole, PlayableRole };
    using QAbstractListModel::QAbstractListModel;

    // now decides what is on the air and the time texts.
    void setHits(QList<SearchGuideHit> hits, const QDateTime &now);
    const QList<SearchGuideHit> &hits() const { return m_hits; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<SearchGuideHit> m_hits;
    QDateTime m_now;
};

// The search page: the typed query (taken 280 ms after the last change), the
// kind, year and rating filters, the guide's programmes that match and the
// ranked catalogue items. The ranking and the guide search run on a worker
// over the shared snapshots; a result that a newer request overtook is
// dropped.
class SearchViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(morvet::Router *router READ router WRITE setRouter NOTIFY routerChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(bool started READ started NOTIFY queryChanged)
    Q_PROPERTY(QString kindFilter READ kindFilter WRITE setKindFilter NOTIFY filtersChanged)
    Q_PROPERTY(bool yearSelected READ yearSelected NOTIFY filtersChanged)
    Q_PROPERTY(QString yearLabel READ yearLabel NOTIFY filtersChanged)
    Q_PROPERTY(QString minYearText READ minYearText NOTIFY filtersChanged)
    Q_PROPERTY(QString maxYearText READ maxYearText NOTIFY filtersChanged)
    Q_PROPERTY(bool ratingSelected READ ratingSelected NOTIFY filtersChanged)
    Q_PROPERTY(QString ratingLabel READ ratingLabel NOTIFY filtersChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool noMatch READ noMatch NOTIFY resultsChanged)
    Q_PROPERTY(morvet::MediaListModel *results READ results CONSTANT)
    Q_PROPERTY(morvet::SearchHitsModel *hits READ hits CONSTANT)
public:
    static constexpr qint64 kDebounceMs = 280;
    static constexpr int kMinQuery = 2;

    struct Sources {
        std::shared_ptr<AsyncProvider<MediaItemList>> catalogue;
        AsyncProvider<AlternateTitlesById> *alternates = nullptr;
        AsyncProvider<EpgSnapshot> *guide = nullptr;
        std::function<std::shared_ptr<AsyncProvider<QList<TmdbSearchHit>>>(const QString &)> tmdbSearch;
    };

    // On the whole catalogue, the stored titles, the guide and TMDB.
    explicit SearchViewModel(QObject *parent = nullptr);
    explicit SearchViewModel(Sources sources, QObject *parent = nullptr);
    ~SearchViewModel() override;

    Router *router() const { return m_router; }
    void setRouter(Router *router);

    QString text() const { return m_text; }
    // Every change waits 280 ms anew before it becomes the query.
    void setText(const QString &text);
    // The clear button: empties the field and the query at once.
    Q_INVOKABLE void clear();
    QString query() const { return m_query; }
    bool started() const { return m_query.trimmed().size() >= kMinQuery; }

    // "", "movie", "series" or "live".
    QString kindFilter() const;
    void setKindFilter(const QString &kind);
    const SearchFilters &filters() const { return m_filters; }
    bool yearSelected() const { return m_filters.minYear || m_filters.maxYear; }
    QString yearLabel() const;
    QString minYearText() const { return m_filters.minYear ? QString::number(*m_filters.minYear) : QString(); }
    QString maxYearText() const { return m_filters.maxYear ? QString::number(*m_filters.maxYear) : QString(); }
    // The year dialog's apply (texts that do not parse give no bound) and clear.
    Q_INVOKABLE void applyYears(const QString &minText, const QString &maxText);
    Q_INVOKABLE void clearYears();
    bool ratingSelected() const { return m_filters.minRating.has_value(); }
    QString ratingLabel() const;
    Q_INVOKABLE void stepRating();

    bool loading() const;
    QString error() const;
    bool noMatch() const;
    MediaListModel *results() { return &m_results; }
    SearchHitsModel *hits() { return &m_hits; }

    // A result's tap: its page, or a channel played live.
    Q_INVOKABLE void activate(int row);
    // A guide hit's tap: its channel live; nothing without one.
    Q_INVOKABLE void openHit(int row);

public:
    struct Outcome {
        QList<qint32> rows;
        QList<SearchGuideHit> hits;
        bool cancelled = false;
    };
    // The ranked rows and the guide hits with their channels (pure; what the
    // worker runs).
    static Outcome compute(const MediaItemList &items, const AlternateTitlesById &alternates,
                           const QList<TmdbSearchHit> &tmdbHits, const EpgSnapshot &guide, bool hasGuide,
                           const SearchFilters &filters, const QString &query, qint64 nowMs,
                           const std::atomic<bool> *stop);

Q_SIGNALS:
    void routerChanged();
    void textChanged();
    void queryChanged();
    void filtersChanged();
    void stateChanged();
    void resultsChanged();

private:
    void setQuery(const QString &query);
    void followTmdb();
    void recompute();
    void install(const MediaItemList &items, Outcome outcome, qint64 nowMs);
    Router &activeRouter() const;

    Sources m_sources;
    std::shared_ptr<AsyncProvider<QList<TmdbSearchHit>>> m_tmdb;
    QString m_text;
    QString m_query;
    SearchFilters m_filters;
    TimerHandle m_debounce;
    MediaListModel m_results;
    SearchHitsModel m_hits;
    bool m_computed = false;
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic<bool>> m_stop;
    QPointer<Router> m_router;
};

} // namespace morvet
