#pragma once

#include "core/router/router.h"
#include "features/live_tv/live_cards_model.h"
#include "features/live_tv/live_inputs.h"
#include "features/live_tv/live_rules.h"
#include "features/live_tv/minute_clock.h"
#include "shared/media_list_model.h"

#include <QAbstractListModel>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

#include <array>
#include <memory>

namespace morvet {

// The discover rows shown (those with cards), in their fixed order. Roles:
// title, variant and cards (the row's LiveCardsModel).
class DiscoverRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by DiscoverViewModel")
public:
    enum Role { TitleRole = Qt::UserRole + 1, VariantRole, CardsRole };
    struct Row {
        const char *titleKey;
        LiveCardsModel *cards;
    };
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<Row> rows);
    // The language changed: the titles are read again.
    void retitle();
    const QList<Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> m_rows;
};

// The discover tab of the live TV page: a spotlight of one programme on air
// and up to thirteen rows of programme cards, from the channels handed in,
// the guide, the favourites and the history. The rows are computed once per
// minute (its own minute clock) and whenever the snapshot, the channel list,
// the favourites or the history is replaced; a big list is worked through on
// a worker. The spotlight stays on its channel until its programme ends.
// Adult titles never show here, whatever the adult filter says.
class DiscoverViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(morvet::MediaListModel *channels READ channelsModel WRITE setChannelsModel NOTIFY channelsModelChanged)
    Q_PROPERTY(morvet::Router *router READ router WRITE setRouter NOTIFY routerChanged)
    // "noEpg" (an empty guide), "empty" (nothing on air or starting soon,
    // and no spotlight), "rows", or "" (loading) until a computation over
    // the first read of every input has ended: the channels handed in and
    // the guide, the favourites and the history each read once.
    Q_PROPERTY(QString state READ state NOTIFY contentChanged)
    Q_PROPERTY(morvet::DiscoverRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool hasSpotlight READ hasSpotlight NOTIFY contentChanged)
    Q_PROPERTY(QString spotlightChannel READ spotlightChannel NOTIFY contentChanged)
    Q_PROPERTY(QString spotlightTitle READ spotlightTitle NOTIFY contentChanged)
    Q_PROPERTY(QString spotlightDescription READ spotlightDescription NOTIFY contentChanged)
    Q_PROPERTY(QString spotlightSpan READ spotlightSpan NOTIFY contentChanged)
    Q_PROPERTY(QString spotlightRemaining READ spotlightRemaining NOTIFY contentChanged)
    Q_PROPERTY(double spotlightProgress READ spotlightProgress NOTIFY contentChanged)
    Q_PROPERTY(QString spotlightLogo READ spotlightLogo NOTIFY contentChanged)
    Q_PROPERTY(QColor spotlightTint READ spotlightTint NOTIFY contentChanged)
public:
    // From this many channels on the rows are computed on a worker.
    static constexpr qsizetype kWorkerFrom = 2000;

    explicit DiscoverViewModel(QObject *parent = nullptr);
    explicit DiscoverViewModel(LiveSources sources, QObject *parent = nullptr);
    ~DiscoverViewModel() override;

    MediaListModel *channelsModel() const { return m_channelsModel; }
    void setChannelsModel(MediaListModel *model);
    void setChannels(MediaItemList channels);
    Router *router() const { return m_router; }
    void setRouter(Router *router);

    QString state() const;
    DiscoverRowsModel *rows() { return &m_rows; }
    // The data in use (none before the first computation).
    const live::DiscoverData *data() const { return m_data.get(); }
    const live::Spotlight &spotlight() const { return m_spotlight; }
    const MinuteClock &clock() const { return m_clock; }

    bool hasSpotlight() const { return m_spotlight.valid; }
    QString spotlightChannel() const;
    QString spotlightTitle() const;
    QString spotlightDescription() const;
    QString spotlightSpan() const;
    QString spotlightRemaining() const;
    double spotlightProgress() const;
    QString spotlightLogo() const;
    QColor spotlightTint() const;

    // The spotlight's watch button.
    Q_INVOKABLE void watchSpotlight();
    // Opens the channel live in the player; a push the throttle refuses does
    // nothing.
    void openChannel(const MediaItem &item);

Q_SIGNALS:
    void channelsModelChanged();
    void routerChanged();
    void contentChanged();
    // A computation was put in place (tests wait on it).
    void computed();

private:
    struct Inputs {
        MediaItemList items;
        EpgSnapshot snapshot;
        FavoriteSet favourites;
        QList<HistoryEntry> history;
        QDateTime now;
        // Every input had had its first read: what this computation finds
        // is what there is.
        bool complete = false;
    };
    bool inputsRead() const;
    void followChannelsModel();
    void inputsChanged();
    void recompute(bool force);
    QCoro::Task<> work(quint64 run, Inputs inputs);
    void apply(const Inputs &inputs, std::shared_ptr<const live::DiscoverData> data);

    LiveSources m_sources;
    MinuteClock m_clock;
    QPointer<MediaListModel> m_channelsModel;
    QPointer<Router> m_router;
    MediaItemList m_items;
    DiscoverRowsModel m_rows;
    std::array<LiveCardsModel *, 13> m_cards{};

    // The data and the inputs it was computed for (the cache).
    std::shared_ptr<const live::DiscoverData> m_data;
    bool m_dirty = true; // an input object was replaced since m_data
    qint64 m_dataMinute = -1;
    bool m_guideEmpty = true;
    bool m_channelsGiven = false;
    bool m_complete = false; // a computation over complete inputs was applied
    live::Spotlight m_spotlight;
    quint64 m_run = 0;
};

} // namespace morvet
