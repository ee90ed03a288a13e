#pragma once

#include "features/epg/epg_program.h"
#include "features/epg/epg_snapshot.h"
#include "features/epg/epg_timeline.h"
#include "features/epg/epg_timeline_view_model.h"
#include "features/sources/media_item.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QQmlEngine>

#include <optional>
#include <vector>

namespace morvet {

// The programme tiles of one timeline row (the row's delegate makes one
// through EpgRowTiles): `timeline` and `row` say which. It places every programme of the channel
// that overlaps the window (a walk that stops at the first one starting
// after it) but lists only those in the timeline's span around the visible
// stretch; scrolling adds and removes tiles at the ends. A minute tick
// changes only the live marks.
//
// Roles: tileLeft, tileWidth (pixels in the row), live, startText ("14:00",
// local time), title (white space collapsed), showsTitle (the tile is wide
// enough for the title under the time).
class EpgRowTilesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A row's tiles come from EpgRowTiles")
    Q_PROPERTY(morvet::EpgTimelineViewModel *timeline READ timeline WRITE setTimeline NOTIFY timelineChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
public:
    enum Role {
        TileLeftRole = Qt::UserRole + 1,
        TileWidthRole,
        LiveRole,
        StartTextRole,
        TitleRole,
        ShowsTitleRole,
    };

    explicit EpgRowTilesModel(QObject *parent = nullptr);

    EpgTimelineViewModel *timeline() const { return m_timeline; }
    void setTimeline(EpgTimelineViewModel *timeline);
    int row() const { return m_row; }
    void setRow(int row);

    // The pointer entered the tile / the tile was clicked.
    Q_INVOKABLE void hover(int index);
    Q_INVOKABLE void open(int index);

    // The programme of a listed tile.
    std::optional<EpgProgram> programAt(int index) const;
    // Every placed tile of the row, listed or not.
    qsizetype placedCount() const { return m_placement.size(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void timelineChanged();
    void rowChanged();

private:
    void reload();
    void updateSpan();
    void updateLive();
    const EpgProgram &programOf(qsizetype placed) const;

    QPointer<EpgTimelineViewModel> m_timeline;
    int m_row = -1;
    MediaItem m_channel;
    EpgSourceGuidePtr m_guide;
    qsizetype m_guideChannel = -1;
    // Every placed tile, in start order, and its programme's index among the
    // channel's.
    QList<epgtimeline::Tile> m_placement;
    std::vector<qsizetype> m_indexes;
    epgtimeline::IndexRange m_listed; // the listed tiles, [first, last) of the placed ones
    mutable std::vector<std::optional<EpgProgram>> m_programs; // made when first shown
};

// What a row's delegate makes: the row's tile model (`model`) for the given
// timeline and row, with the tiles' actions.
class EpgRowTiles : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(morvet::EpgTimelineViewModel *timeline READ timeline WRITE setTimeline NOTIFY timelineChanged)
    Q_PROPERTY(int row READ row WRITE setRow NOTIFY rowChanged)
    Q_PROPERTY(morvet::EpgRowTilesModel *model READ model CONSTANT)
public:
    explicit EpgRowTiles(QObject *parent = nullptr);

    EpgTimelineViewModel *timeline() const { return m_model.timeline(); }
    void setTimeline(EpgTimelineViewModel *timeline);
    int row() const { return m_model.row(); }
    void setRow(int row);
    EpgRowTilesModel *model() { return &m_model; }

    Q_INVOKABLE void hover(int index) { m_model.hover(index); }
    Q_INVOKABLE void open(int index) { m_model.open(index); }

Q_SIGNALS:
    void timelineChanged();
    void rowChanged();

private:
    EpgRowTilesModel m_model;
};

} // namespace morvet
