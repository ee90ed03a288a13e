#pragma once

#include "core/state/provider.h"
#include "core/state/scheduler.h"
#include "features/epg/epg_program.h"
#include "features/player/panels/info_detail_provider.h"
#include "features/player/series_queue.h"
#include "features/tmdb/tmdb_providers.h"
#include "shared/detail_tag_model.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace morvet {

class LiveGuide;

// The programmes after the one on air in a live channel's information
// panel: start time ("HH:mm", local), title and description.
class UpcomingProgrammesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the information panel")
public:
    enum Role { StartRole = Qt::UserRole + 1, TitleRole, DescriptionRole };

    using QAbstractListModel::QAbstractListModel;

    // A list of the same programmes changes nothing.
    void setProgrammes(const QList<EpgProgram> &programmes);
    const QList<EpgProgram> &programmes() const { return m_programmes; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<EpgProgram> m_programmes;
};

// The player's information panel without pixels. For a live channel played
// without a queue: the channel, the programme on air (times, progress, the
// minutes left) and the rest of the local day, on a minute ticker of its
// own. For anything else: the title the panel describes (an episode by its
// series) from the catalogue entry and the panel's detail merged with TMDB,
// with the chips of its genres, cast and directors. The panel is built with
// the screen, so its data load while it is still out of view.
class InfoPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player screen")
    Q_PROPERTY(bool live READ live NOTIFY contentChanged)
    // The movie and series content: 0 loading, 1 failed, 2 the basic view
    // (the played item's name and plot), 3 the full content.
    Q_PROPERTY(int state READ state NOTIFY contentChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY contentChanged)
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    Q_PROPERTY(QString yearText READ yearText NOTIFY contentChanged)
    Q_PROPERTY(QString originalTitle READ originalTitle NOTIFY contentChanged)
    Q_PROPERTY(QString backdrop READ backdrop NOTIFY contentChanged)
    Q_PROPERTY(QString ratingText READ ratingText NOTIFY contentChanged)
    Q_PROPERTY(QString runtimeText READ runtimeText NOTIFY contentChanged)
    Q_PROPERTY(QString country READ country NOTIFY contentChanged)
    // Whether a "·" comes before the running time and before the country.
    Q_PROPERTY(bool runtimeSeparated READ runtimeSeparated NOTIFY contentChanged)
    Q_PROPERTY(bool countrySeparated READ countrySeparated NOTIFY contentChanged)
    Q_PROPERTY(QString category READ category NOTIFY contentChanged)
    Q_PROPERTY(QString episodeHeading READ episodeHeading NOTIFY contentChanged)
    Q_PROPERTY(QString episodePlot READ episodePlot NOTIFY contentChanged)
    Q_PROPERTY(QString plot READ plot NOTIFY contentChanged)
    Q_PROPERTY(morvet::DetailTagModel *genres READ genres CONSTANT)
    Q_PROPERTY(morvet::DetailTagModel *cast READ cast CONSTANT)
    Q_PROPERTY(morvet::DetailTagModel *directors READ directors CONSTANT)

    Q_PROPERTY(QString channelLogo READ channelLogo NOTIFY contentChanged)
    Q_PROPERTY(QString channelName READ channelName NOTIFY contentChanged)
    Q_PROPERTY(bool guideLoading READ guideLoading NOTIFY guideChanged)
    Q_PROPERTY(bool hasNow READ hasNow NOTIFY guideChanged)
    Q_PROPERTY(QString nowTitle READ nowTitle NOTIFY guideChanged)
    Q_PROPERTY(QString nowTimes READ nowTimes NOTIFY guideChanged)
    Q_PROPERTY(QString nowDescription READ nowDescription NOTIFY guideChanged)
    Q_PROPERTY(double nowProgress READ nowProgress NOTIFY guideChanged)
    // The minutes-left line: a translation key, with "m" for its minutes.
    Q_PROPERTY(QString nowLeftKey READ nowLeftKey NOTIFY guideChanged)
    Q_PROPERTY(int nowLeftMinutes READ nowLeftMinutes NOTIFY guideChanged)
    Q_PROPERTY(bool showUpcoming READ showUpcoming NOTIFY guideChanged)
    Q_PROPERTY(morvet::UpcomingProgrammesModel *upcoming READ upcoming CONSTANT)
public:
    enum State { Loading, Failed, Basic, Full };
    Q_ENUM(State)

    static constexpr int kUpcomingRows = 6;

    InfoPanelModel(LiveGuide &guide, Scheduler &scheduler, QObject *parent = nullptr);
    ~InfoPanelModel() override;

    // What plays: the item and, for an episode, its queue. The same title
    // described again (another episode of the series) keeps its data.
    void setItem(const MediaItem &item, const std::optional<SeriesQueue> &queue);
    // Stops the minute ticker and lets go of the data (the screen closes).
    void stop();

    // What the movie and series content is asked for.
    static InfoDetailArgs detailArgs(const MediaItem &item, const std::optional<SeriesQueue> &queue);

    bool live() const { return m_live; }
    int state() const { return m_state; }
    QString errorText() const { return m_errorText; }
    QString title() const { return m_title; }
    QString yearText() const { return m_yearText; }
    QString originalTitle() const { return m_originalTitle; }
    QString backdrop() const { return m_backdrop; }
    QString ratingText() const { return m_ratingText; }
    QString runtimeText() const { return m_runtimeText; }
    QString country() const { return m_country; }
    bool runtimeSeparated() const { return !m_ratingText.isEmpty() && !m_runtimeText.isEmpty(); }
    bool countrySeparated() const {
        return (!m_ratingText.isEmpty() || !m_runtimeText.isEmpty()) && !m_country.isEmpty();
    }
    QString category() const { return m_category; }
    QString episodeHeading() const { return m_episodeHeading; }
    QString episodePlot() const { return m_episodePlot; }
    QString plot() const { return m_plot; }
    DetailTagModel *genres() const { return m_genres; }
    DetailTagModel *cast() const { return m_cast; }
    DetailTagModel *directors() const { return m_directors; }

    QString channelLogo() const { return m_live ? m_item.logoUrl() : QString(); }
    QString channelName() const { return m_live ? m_item.displayName() : QString(); }
    bool guideLoading() const { return m_guideLoading; }
    bool hasNow() const { return m_now.has_value(); }
    QString nowTitle() const { return m_now ? m_now->title() : QString(); }
    QString nowTimes() const;
    QString nowDescription() const { return m_now ? m_now->description() : QString(); }
    double nowProgress() const { return m_now ? m_now->progressAtMs(m_nowMs) : 0.0; }
    QString nowLeftKey() const;
    int nowLeftMinutes() const;
    bool showUpcoming() const { return m_dayCount > 1; }
    UpcomingProgrammesModel *upcoming() const { return m_upcoming; }
    qint64 nowMs() const { return m_nowMs; }
    // The day list's end, for tests.
    qint64 dayEndMs() const { return m_dayEndMs; }

Q_SIGNALS:
    void contentChanged();
    void guideChanged();
    // A chip asks for its person or tag page.
    void openRequested(const QString &location);

private:
    void refreshVod();
    void followTmdb(const MediaItem &item);
    void refreshGuide();
    void startMinuteTicker();

    QPointer<LiveGuide> m_guide;
    Scheduler &m_scheduler;
    MediaItem m_item;
    std::optional<SeriesQueue> m_queue;
    bool m_live = false;
    bool m_stopped = false;
    bool m_refreshing = false;

    std::optional<InfoDetailArgs> m_args;
    InfoDetailProviderPtr m_detail;
    std::optional<TmdbLookupArgs> m_tmdbArgs;
    TmdbDetailProviderPtr m_tmdb;

    int m_state = Loading;
    QString m_errorText;
    QString m_title;
    QString m_yearText;
    QString m_originalTitle;
    QString m_backdrop;
    QString m_ratingText;
    QString m_runtimeText;
    QString m_country;
    QString m_category;
    QString m_episodeHeading;
    QString m_episodePlot;
    QString m_plot;
    DetailTagModel *m_genres = nullptr;
    DetailTagModel *m_cast = nullptr;
    DetailTagModel *m_directors = nullptr;

    qint64 m_nowMs = 0;
    qint64 m_dayEndMs = 0;
    bool m_guideLoading = false;
    std::optional<EpgProgram> m_now;
    qsizetype m_dayCount = 0;
    UpcomingProgrammesModel *m_upcoming = nullptr;
    TimerHandle m_ticker;
};

} // namespace morvet
