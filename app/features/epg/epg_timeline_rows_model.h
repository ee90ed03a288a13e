#pragma once

#include "features/sources/media_item.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>

namespace morvet {

// The channels the guide timeline shows, one per row, for the channel column
// and the grid alike: the caller's list (held, never copied) and the
// positions in it that show.
//
// Roles: itemId, name (the display name), logo (the logo address, empty when
// there is none).
class EpgTimelineRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The timeline's rows come from its view model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        NameRole,
        LogoRole,
    };

    explicit EpgTimelineRowsModel(QObject *parent = nullptr);

    // Shows those positions of channels. When the rows show the same
    // channels as before (by identifier, in the same order), the new records
    // take their places without a reset, so the lists keep their positions;
    // otherwise it is a reset.
    void setRows(MediaItemList channels, QList<qsizetype> shown);

    int count() const { return int(m_shown.size()); }
    // The channel of a row (a null item outside the rows).
    MediaItem itemAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    MediaItemList m_channels;
    QList<qsizetype> m_shown;
};

} // namespace morvet
