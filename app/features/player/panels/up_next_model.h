#pragma once

#include "core/state/provider.h"
#include "core/state/scheduler.h"
#include "features/player/series_queue.h"
#include "features/recommendations/recommendation_providers.h"
#include "features/tmdb/tmdb_providers.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace morvet {

// The related titles of the up-next overlay: at most the first 8, each with
// its TMDB artwork and texts once known (the catalogue's until then). The
// TMDB lookups run only while the overlay is shown.
class RelatedCardsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the up-next overlay")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    static constexpr int kMaxCards = 8;

    enum Role { ImageRole = Qt::UserRole + 1, TitleRole, TextRole };

    using QAbstractListModel::QAbstractListModel;

    // The related list; only its first kMaxCards count.
    void setItems(const MediaItemList &items);
    // Looks the cards up in TMDB (or lets the lookups go).
    void setActive(bool active);

    int count() const { return int(m_cards.size()); }
    MediaItem itemAt(int row) const;
    QString imageAt(int row) const;
    QString titleAt(int row) const;
    QString textAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    struct Card {
        MediaItem item;
        TmdbDetailProviderPtr tmdb;
    };
    const TmdbDetail *tmdbAt(int row) const;
    void lookUp(Card &card);

    QList<Card> m_cards;
    bool m_active = false;
};

// The up-next overlay and the next-episode pill without pixels. The screen
// tells what plays and its up-next flags (setInputs) and the playback
// position (setPlayback); the model says what the overlay shows (the
// compact card while an episode with a next one still plays, else the
// full-screen layer with the next episode or the finished header and the
// related titles), runs the 8-second countdown on the Scheduler once
// playback has ended before a next episode, and asks the screen for its
// actions through signals.
class UpNextModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player screen")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool compact READ compact NOTIFY changed)
    Q_PROPERTY(bool hasNextEpisode READ hasNextEpisode NOTIFY changed)
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY secondsLeftChanged)
    Q_PROPERTY(QString seriesName READ seriesName NOTIFY changed)
    Q_PROPERTY(QString nextHeading READ nextHeading NOTIFY changed)
    Q_PROPERTY(QString nextPlot READ nextPlot NOTIFY changed)
    Q_PROPERTY(QString nextImage READ nextImage NOTIFY changed)
    Q_PROPERTY(QString background READ background NOTIFY changed)
    Q_PROPERTY(bool pillShown READ pillShown NOTIFY pillChanged)
    Q_PROPERTY(morvet::RelatedCardsModel *related READ related CONSTANT)
public:
    static constexpr int kCountdownSeconds = 8;
    static constexpr qint64 kPillWindowMs = 20'000;

    struct Inputs {
        std::optional<SeriesQueue> queue;
        MediaItem item;
        bool isLive = false;
        bool shown = false;       // the overlay is open (and drawn)
        bool autoAdvance = false; // opened because playback ended
    };

    explicit UpNextModel(Scheduler &scheduler, QObject *parent = nullptr);
    ~UpNextModel() override;

    void setInputs(const Inputs &inputs);
    // The screen's position and duration.
    void setPlayback(qint64 positionMs, qint64 durationMs);
    // Stops the countdown and lets go of the lookups (the screen closes).
    void stop();

    // The related-titles query of what plays: the series of an episode,
    // else the item.
    static RelatedQuery relatedQuery(const MediaItem &item, const std::optional<SeriesQueue> &queue);

    bool shown() const { return m_in.shown && !m_stopped; }
    bool hasNextEpisode() const { return m_in.queue && m_in.queue->hasNext(); }
    bool compact() const { return hasNextEpisode() && !m_in.autoAdvance; }
    int secondsLeft() const { return m_secondsLeft; }
    bool counting() const { return m_ticker.isSet(); }
    QString seriesName() const;
    QString nextHeading() const;
    QString nextPlot() const;
    QString nextImage() const;
    QString background() const;
    bool pillShown() const { return m_pillShown; }
    RelatedCardsModel *related() const { return m_related; }

    // The overlay's controls.
    Q_INVOKABLE void playNow();
    Q_INVOKABLE void close();
    Q_INVOKABLE void replay();
    Q_INVOKABLE void openRelated(int row);
    // The pill's tap.
    Q_INVOKABLE void playPill();

Q_SIGNALS:
    void changed();
    void secondsLeftChanged();
    void pillChanged();
    void playNextRequested();
    void closeRequested();
    void replayRequested();
    void openItemRequested(const MediaItem &item);

private:
    bool counts() const { return hasNextEpisode() && m_in.autoAdvance; }
    void startTicker();
    void stopTicker();
    void setSecondsLeft(int seconds);
    void tick();
    void followRelated();
    void updatePill();

    Scheduler &m_scheduler;
    Inputs m_in;
    bool m_stopped = false;
    int m_secondsLeft = kCountdownSeconds;
    TimerHandle m_ticker;
    qint64 m_positionMs = 0;
    qint64 m_durationMs = 0;
    bool m_pillShown = false;

    std::optional<RelatedQuery> m_relatedQuery;
    std::shared_ptr<AsyncProvider<MediaItemList>> m_relatedList;
    RelatedCardsModel *m_related = nullptr;
    TmdbDetailProviderPtr m_tmdb; // of the played item, while shown
};

} // namespace morvet
