#pragma once

#include "core/state/scheduler.h"
#include "features/live_tv/live_rules.h"

#include <QAbstractListModel>
#include <QQmlEngine>

namespace morvet {

// The live hero carousel of the channels tab: up to eight channels on air,
// best score first, and its turning. Roles: itemId, name (the display name in
// capitals), logo, title, description (white space collapsed), span,
// progress and tint.
//
// The strip turns every 6 s: every rebuild (new cards, a minute tick, a page
// change, a change of the guide, the favourites or the history) starts the 6
// seconds again, and each turn asks the pager for the next page
// (turnRequested), wrapping after the last. The first drag by the user stops
// the turning for the life of the carousel.
class LiveHeroModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by LiveChannelsViewModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool userScrolled READ userScrolled NOTIFY userScrolledChanged)
public:
    static constexpr qint64 kTurnMs = 6000;
    static constexpr int kHeight = 200;

    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        NameRole,
        LogoRole,
        TitleRole,
        DescriptionRole,
        SpanRole,
        ProgressRole,
        TintRole,
    };

    explicit LiveHeroModel(Scheduler &scheduler, QObject *parent = nullptr);

    // New candidates at the given time; the same channels only update their
    // data. Every call is a rebuild: the turning starts its 6 s again.
    void setCandidates(QList<live::HeroCandidate> candidates, qint64 nowMs);
    // A rebuild without new cards (the history changed).
    void rebuilt() { ensureRotator(); }
    const QList<live::HeroCandidate> &candidates() const { return m_candidates; }

    int count() const { return int(m_candidates.size()); }
    int currentIndex() const { return m_current; }
    bool userScrolled() const { return m_userScrolled; }
    bool turning() const { return m_rotation.isSet(); }

    // The pager shows another page (by a turn or by the user).
    Q_INVOKABLE void setCurrentIndex(int index);
    // The user started to drag the pager.
    Q_INVOKABLE void userDragged();
    // A tap on a card or on its watch button.
    Q_INVOKABLE void open(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void currentIndexChanged();
    void userScrolledChanged();
    // The pager should move to this page.
    void turnRequested(int index);
    void opened(const morvet::MediaItem &item);

private:
    void ensureRotator();

    Scheduler &m_scheduler;
    QList<live::HeroCandidate> m_candidates;
    qint64 m_nowMs = 0;
    int m_current = 0;
    bool m_userScrolled = false;
    TimerHandle m_rotation;
};

} // namespace morvet
