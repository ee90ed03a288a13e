#pragma once

#include "features/sources/media_item.h"
#include "features/tmdb/tmdb_records.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace morvet {

template <class T>
class AsyncProvider;

// The picture of a backdrop tile: TMDB's backdrop, else the item's
// backdrop, else TMDB's poster, else the item's logo; empty when none.
QString backdropTilePicture(const MediaItem &item, const std::optional<TmdbDetail> &detail);

// One tile of the home page's backdrop row: its item, the item's TMDB
// detail (looked up by the tile), and what the tile shows of them.
class BackdropTileModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY changed)
    Q_PROPERTY(QString picture READ picture NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString year READ year NOTIFY changed)
    Q_PROPERTY(QString rating READ rating NOTIFY changed)
public:
    explicit BackdropTileModel(QObject *parent = nullptr);
    ~BackdropTileModel() override;

    QVariant item() const { return QVariant::fromValue(m_item); }
    void setItem(const QVariant &item);
    void setDetail(std::optional<TmdbDetail> detail);

    QString picture() const { return backdropTilePicture(m_item, m_detail); }
    // The display name with white space collapsed.
    QString name() const;
    // The item's own year field; empty without one.
    QString year() const;
    // "★ 8.0" for a rating above 0 and below 10, else empty.
    QString rating() const;

Q_SIGNALS:
    void changed();

private:
    MediaItem m_item;
    std::optional<TmdbDetail> m_detail;
    std::shared_ptr<AsyncProvider<std::optional<TmdbDetail>>> m_provider;
};

} // namespace morvet
