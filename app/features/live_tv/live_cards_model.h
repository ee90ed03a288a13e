#pragma once

#include "features/epg/epg_program.h"
#include "features/sources/media_item.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>

namespace morvet {

// The programme cards of one discover row: a channel and the programme the
// row shows for it. Roles: itemId, name (the display name), logo, title (the
// programme's, white space collapsed), span ("20:00 – 21:00"), progress (at
// the row's now), showProgress (not a "soon" row and on air now), tint (of
// the channel's category), badge (its text) and variant ("now", "soon",
// "favorite"). New cards for the same channels in the same order only
// announce their data; other channels reset the list.
class LiveCardsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by DiscoverViewModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum class Variant { Now, Soon, Favorite };
    struct Card {
        MediaItem item;
        EpgProgram program;
    };
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        NameRole,
        LogoRole,
        TitleRole,
        SpanRole,
        ProgressRole,
        ShowProgressRole,
        TintRole,
        BadgeRole,
        VariantRole,
    };

    explicit LiveCardsModel(Variant variant, QObject *parent = nullptr);

    void setCards(QList<Card> cards, qint64 nowMs);
    const QList<Card> &cards() const { return m_cards; }
    Variant variant() const { return m_variant; }
    int count() const { return int(m_cards.size()); }

    // A tap on a card.
    Q_INVOKABLE void open(int row);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void opened(const morvet::MediaItem &item);

private:
    Variant m_variant;
    QList<Card> m_cards;
    qint64 m_nowMs = 0;
};

} // namespace morvet
