/*
 * Keeps the carousel's cards, the page shown and the timer that turns it. The timer never moves
 * the page itself: it emits turnRequested, the pager answers with setCurrentIndex(), and that call
 * stores the page and starts the next wait. Setting candidates also ends in ensureRotator(), so
 * the wait restarts there as well. A drag sets a flag that nothing here clears, and
 * ensureRotator() then arms no timer.
 */
#include "features/live_tv/live_hero_model.h"

namespace morvet {

LiveHeroModel::LiveHeroModel(Scheduler &scheduler, QObject *parent) : QAbstractListModel(parent), m_scheduler(scheduler) {}

void LiveHeroModel::setCandidates(QList<live::HeroCandidate> candidates, qint64 nowMs) {
    bool sameChannels = candidates.size() == m_candidates.size();
    for (qsizetype i = 0; sameChannels && i < candidates.size(); ++i)
        sameChannels = candidates.at(i).item.id() == m_candidates.at(i).item.id();
    m_nowMs = nowMs;
    if (sameChannels) {
        m_candidates = std::move(candidates);
        if (!m_candidates.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_candidates.size()) - 1));
    } else {
        beginResetModel();
        m_candidates = std::move(candidates);
        endResetModel();
        Q_EMIT countChanged();
        // A page past the new end falls back to the first: page 5 of a list cut to three cards
        // becomes 0. A page still in range keeps its number, even if another channel now stands
        // there.
        if (m_current >= m_candidates.size()) {
            m_current = 0;
            Q_EMIT currentIndexChanged();
        }
    }
    ensureRotator();
}

// Cancelling comes first so that at most one timer runs and the full wait begins anew. With fewer
// than two cards there is no page to turn to.
void LiveHeroModel::ensureRotator() {
    m_rotation.cancel();
    if (m_candidates.size() < 2 || m_userScrolled)
        return;
    m_rotation = m_scheduler.periodic(kTurnMs, [this] {
        // With eight cards, page 7 asks for (7 + 1) % 8 = 0. The size check also keeps the
        // remainder from dividing by zero.
        if (m_candidates.size() >= 2)
            Q_EMIT turnRequested((m_current + 1) % int(m_candidates.size()));
    });
}

void LiveHeroModel::setCurrentIndex(int index) {
    // The page already shown is ignored, so a pager repeating its index does not put off the next
    // turn.
    if (index < 0 || index >= m_candidates.size() || index == m_current)
        return;
    m_current = index;
    Q_EMIT currentIndexChanged();
    ensureRotator();
}

void LiveHeroModel::userDragged() {
    if (m_userScrolled)
        return;
    m_userScrolled = true;
    m_rotation.cancel();
    Q_EMIT userScrolledChanged();
}

void LiveHeroModel::open(int row) {
    if (row >= 0 && row < m_candidates.size())
        Q_EMIT opened(m_candidates.at(row).item);
}

int LiveHeroModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_candidates.size()); }

QVariant LiveHeroModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_candidates.size())
        return {};
    const live::HeroCandidate &card = m_candidates.at(index.row());
    switch (role) {
    case ItemIdRole:
        return card.item.id();
    case NameRole:
        return live::collapsed(card.item.displayName()).toUpper();
    case LogoRole:
        return card.item.logoUrl().trimmed();
    case TitleRole:
        return live::collapsed(card.program.title());
    case DescriptionRole:
        return live::collapsed(card.program.description());
    case SpanRole:
        return live::spanText(card.program);
    case ProgressRole:
        return card.program.progressAtMs(m_nowMs);
    case TintRole:
        return live::heroTintForCategory(card.item.categoryName());
    default:
        return {};
    }
}

QHash<int, QByteArray> LiveHeroModel::roleNames() const {
    return {{ItemIdRole, "itemId"},   {NameRole, "name"}, {LogoRole, "logo"},         {TitleRole, "title"},
            {DescriptionRole, "description"}, {SpanRole, "span"}, {ProgressRole, "progress"}, {TintRole, "tint"}};
}

} // namespace morvet
