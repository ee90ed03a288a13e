/*
 * Holds the cards of one row and the instant they are measured at, and turns them into texts,
 * progress and tints only when a view asks through data(). Both values change together in
 * setCards(), so a card's progress stands still between two calls of it. A tap leaves as the
 * opened signal with the card's item, and the receiver decides what to do with it.
 */
#include "features/live_tv/live_cards_model.h"

#include "core/l10n/locale_notifier.h"
#include "features/live_tv/live_rules.h"

namespace morvet {

LiveCardsModel::LiveCardsModel(Variant variant, QObject *parent) : QAbstractListModel(parent), m_variant(variant) {}

void LiveCardsModel::setCards(QList<Card> cards, qint64 nowMs) {
    // Only ids and their order are compared: going from a, b to a, b refreshes rows 0 to 1 in
    // place, while b, a resets the list, which makes views build their delegates again.
    bool sameChannels = cards.size() == m_cards.size();
    for (qsizetype i = 0; sameChannels && i < cards.size(); ++i)
        sameChannels = cards.at(i).item.id() == m_cards.at(i).item.id();
    // Set before any signal goes out, because views answer dataChanged and the reset by calling
    // data(), which measures progress against this time.
    m_nowMs = nowMs;
    if (sameChannels) {
        m_cards = std::move(cards);
        // Two empty lists also count as the same channels, and there is then no last row to name.
        if (!m_cards.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_cards.size()) - 1));
        return;
    }
    beginResetModel();
    m_cards = std::move(cards);
    endResetModel();
    Q_EMIT countChanged();
}

void LiveCardsModel::open(int row) {
    if (row >= 0 && row < m_cards.size())
        Q_EMIT opened(m_cards.at(row).item);
}

int LiveCardsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_cards.size()); }

QVariant LiveCardsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_cards.size())
        return {};
    const Card &card = m_cards.at(index.row());
    switch (role) {
    case ItemIdRole:
        return card.item.id();
    case NameRole:
        return live::collapsed(card.item.displayName());
    case LogoRole:
        return card.item.logoUrl().trimmed();
    case TitleRole:
        return live::collapsed(card.program.title());
    case SpanRole:
        return live::spanText(card.program);
    case ProgressRole:
        return card.program.progressAtMs(m_nowMs);
    case ShowProgressRole:
        // A programme that has ended since it was picked hides its bar too, as the test uses the
        // row's time.
        return m_variant != Variant::Soon && card.program.isLiveAtMs(m_nowMs);
    case TintRole:
        return live::paletteForCategory(card.item.categoryName());
    case BadgeRole:
        if (m_variant == Variant::Soon)
            return morvet::tr(QStringLiteral("live.startingAtUpper"),
                      {{QStringLiteral("time"), live::clockTime(card.program.startMs())}});
        return morvet::tr(QStringLiteral("live.badge"));
    case VariantRole:
        switch (m_variant) {
        case Variant::Now:
            return QStringLiteral("now");
        case Variant::Soon:
            return QStringLiteral("soon");
        case Variant::Favorite:
            return QStringLiteral("favorite");
        }
        return {};
    default:
        return {};
    }
}

QHash<int, QByteArray> LiveCardsModel::roleNames() const {
    return {{ItemIdRole, "itemId"},     {NameRole, "name"},
            {LogoRole, "logo"},         {TitleRole, "title"},
            {SpanRole, "span"},         {ProgressRole, "progress"},
            {ShowProgressRole, "showProgress"}, {TintRole, "tint"},
            {BadgeRole, "badge"},       {VariantRole, "variant"}};
}

} // namespace morvet
