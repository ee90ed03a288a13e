#pragma once

#include "core/state/provider.h"
#include "core/state/scheduler.h"
#include "features/epg/epg_snapshot.h"
#include "features/home/home_row_models.h"
#include "features/library/favorite_set.h"
#include "features/library/history_entry.h"
#include "features/recommendations/personalized_recommender.h"
#include "features/sources/iptv_source.h"
#include "features/home/home_rows.h"
#include "shared/media_list_model.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>

#include <memory>

namespace morvet {

class Router;
class SeriesEpisodesCache;

// The home page: while the sources load, a progress state; without a
// source, the welcome; otherwise the hero and the stack of rows. It follows
// the source list, the catalogue lists of the three kinds, the history, the
// favourites, the recommendations and the guide; every change asks for one
// rebuild, and changes that come together make one rebuild. A rebuild runs
// on a worker (the rows walk the whole catalogue) and one that a newer
// rebuild overtook is dropped. The hero is chosen on the first rebuild that
// finds a candidate and then kept for the view model's life. What the page
// makes from a result is spread over turns of the event loop (the new hero,
// then the rows one by one), so the UI thread is never held for all of it.
class HomeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool nothingToShow READ nothingToShow NOTIFY nothingToShowChanged)
    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(morvet::HomeItemsModel *hero READ hero CONSTANT)
    Q_PROPERTY(morvet::HomeRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(morvet::Router *router READ router WRITE setRouter NOTIFY routerChanged)
public:
    // "loading", "welcome" or "rows".
    QString state() const;
    // In "rows": the stack has neither a hero nor a row (the sources' lists
    // are empty, or hold only titles that home never shows), so the page
    // says so instead of standing blank.
    bool nothingToShow() const { return m_nothingToShow; }

    // What the page follows.
    struct Inputs {
        AsyncProvider<QList<IptvSourcePtr>> *sources = nullptr;
        std::shared_ptr<AsyncProvider<MediaItemList>> movies;
        std::shared_ptr<AsyncProvider<MediaItemList>> series;
        std::shared_ptr<AsyncProvider<MediaItemList>> live;
        AsyncProvider<QList<HistoryEntry>> *history = nullptr;
        AsyncProvider<FavoriteSet> *favourites = nullptr;
        AsyncProvider<QList<RecommendedItem>> *recommendations = nullptr;
        AsyncProvider<EpgSnapshot> *guide = nullptr;
        SeriesEpisodesCache *episodes = nullptr;
    };
    // The app's providers.
    static Inputs appInputs();

    explicit HomeViewModel(QObject *parent = nullptr);
    explicit HomeViewModel(Inputs inputs, QObject *parent = nullptr);
    ~HomeViewModel() override;

    QString appName() const;
    HomeItemsModel *hero() { return &m_hero; }
    HomeRowsModel *rows() { return m_rows.get(); }
    Router *router() const { return m_router; }
    void setRouter(Router *router);

    // The hero's play action: a series opens its page, anything else the
    // player from the start.
    Q_INVOKABLE void playHero(int index);
    // The hero's details action: the series or the movie page.
    Q_INVOKABLE void openHeroDetails(int index);
    // A tap on an item of a row: a live channel plays, a series or a movie
    // opens its page.
    Q_INVOKABLE void openRowItem(const QString &rowId, int index);
    // The welcome's button.
    Q_INVOKABLE void addSource();
    // The button of the page with nothing to show: the sources, with how
    // their last load went.
    Q_INVOKABLE void openSources();

    // The rebuilds that ran to the end, their rows in place (for tests).
    int builds() const { return m_builds; }
    bool building() const { return m_pending || m_running || m_rowsTimer.isSet() || m_rows->filling(); }

Q_SIGNALS:
    void stateChanged();
    void nothingToShowChanged();
    void routerChanged();
    void built();

private:
    struct Kept;
    struct Result;

    void scheduleRebuild();
    void rebuild();
    void apply(Result result);
    void rowsFilled();
    void setNothingToShow(bool nothing);
    void openItem(const MediaItem &item);
    Router &targetRouter() const;

    Inputs m_in;
    std::unique_ptr<Kept> m_kept;
    HomeItemsModel m_hero;
    std::unique_ptr<HomeRowsModel> m_rows;
    QPointer<Router> m_router;
    QString m_state = QStringLiteral("loading");
    bool m_nothingToShow = false;
    bool m_heroChosen = false;
    bool m_pending = false;
    bool m_running = false;
    quint64 m_generation = 0;
    TimerHandle m_rowsTimer; // the rows of a result wait for the turn after its hero
    int m_builds = 0;
};

} // namespace morvet
