/*
 * Lists the programme tiles of one channel's row and keeps them in step with the timeline.
 * reload() places the programmes that overlap the window; the model's rows are the range m_listed
 * of those, so row r is placed tile m_listed.first + r. A span change only moves that range and a
 * new time only flips live marks, while a change of content, window, row or timeline reloads.
 * m_placement, m_indexes and m_programs run in parallel and are indexed by placed tile, never by
 * row.
 */
#include "features/epg/epg_row_tiles_model.h"

#include "features/epg/epg_timeline_view_model.h"

namespace morvet {

namespace tl = epgtimeline;

EpgRowTilesModel::EpgRowTilesModel(QObject *parent) : QAbstractListModel(parent) {}

void EpgRowTilesModel::setTimeline(EpgTimelineViewModel *timeline) {
    if (m_timeline == timeline)
        return;
    // Otherwise the former timeline would go on reloading this model.
    if (m_timeline)
        disconnect(m_timeline, nullptr, this, nullptr);
    m_timeline = timeline;
    if (m_timeline) {
        connect(m_timeline, &EpgTimelineViewModel::contentChanged, this, &EpgRowTilesModel::reload);
        connect(m_timeline, &EpgTimelineViewModel::windowChanged, this, &EpgRowTilesModel::reload);
        connect(m_timeline, &EpgTimelineViewModel::nowChanged, this, &EpgRowTilesModel::updateLive);
        connect(m_timeline, &EpgTimelineViewModel::spanChanged, this, &EpgRowTilesModel::updateSpan);
    }
    // Done before the signal, so that whoever hears timelineChanged already finds the new tiles.
    reload();
    Q_EMIT timelineChanged();
}

void EpgRowTilesModel::setRow(int row) {
    if (m_row == row)
        return;
    m_row = row;
    reload();
    Q_EMIT rowChanged();
}

void EpgRowTilesModel::reload() {
    // Everything is cleared first, so a missing timeline, channel or guide leaves the row without
    // tiles.
    beginResetModel();
    m_placement.clear();
    m_indexes.clear();
    m_programs.clear();
    m_listed = {};
    m_guide.reset();
    m_guideChannel = -1;
    m_channel = m_timeline ? m_timeline->channelAt(m_row) : MediaItem();
    if (!m_channel.isNull()) {
        m_guide = m_timeline->snapshot().guideOf(m_channel.sourceId());
        m_guideChannel = m_guide ? m_guide->indexOf(tl::guideChannelOf(m_channel)) : -1;
    }
    if (m_guideChannel >= 0) {
        const qint64 windowMs = m_timeline->windowStart().toMSecsSinceEpoch();
        const qint64 endMs = windowMs + qint64(tl::kWindowMinutes) * tl::kMinuteMs;
        const qint64 nowMs = m_timeline->now().toMSecsSinceEpoch();
        m_indexes = m_guide->rangeIndexes(m_guideChannel, windowMs, endMs);
        m_placement.reserve(qsizetype(m_indexes.size()));
        for (qsizetype index : m_indexes) {
            m_placement.append(tl::placeProgram(windowMs, m_guide->startMs(m_guideChannel, index),
                                                m_guide->stopMs(m_guideChannel, index), nowMs));
        }
        // Left unset: programOf() makes each programme when it is first asked for.
        m_programs.resize(m_indexes.size());
        m_listed = tl::tilesInSpan(m_placement, m_timeline->span());
    }
    endResetModel();
}

void EpgRowTilesModel::updateSpan() {
    if (!m_timeline || m_placement.isEmpty())
        return;
    const tl::IndexRange next = tl::tilesInSpan(m_placement, m_timeline->span());
    // A copy of the old range, since m_listed moves in steps below while the row numbers are still
    // worked out from the old bounds.
    const tl::IndexRange now = m_listed;
    if (next == now)
        return;
    // The ranges share no tile, so there is no row to keep. The steps below count on an overlap
    // for valid row numbers.
    if (next.first >= now.last || next.last <= now.first || now.first == now.last || next.first == next.last) {
        beginResetModel();
        m_listed = next;
        endResetModel();
        return;
    }
    // The far end first, then the near one, each as an insert or a removal.
    if (next.last > now.last) {
        // From [10, 20) to [14, 23), rows 10 to 12 are inserted here, and then rows 0 to 3 are
        // removed at the near end. m_listed changes between the begin and end calls because
        // rowCount() is read from it.
        const int at = int(now.last - now.first);
        beginInsertRows({}, at, at + int(next.last - now.last) - 1);
        m_listed.last = next.last;
        endInsertRows();
    } else if (next.last < now.last) {
        // From [10, 20) to [8, 17), rows 7 to 9 go here, and then rows 0 and 1 are inserted at the
        // near end.
        beginRemoveRows({}, int(next.last - now.first), int(now.last - now.first) - 1);
        m_listed.last = next.last;
        endRemoveRows();
    }
    // The near end comes last because it renumbers the rows, and the far end's numbers count from
    // the old first tile.
    if (next.first < now.first) {
        beginInsertRows({}, 0, int(now.first - next.first) - 1);
        m_listed.first = next.first;
        endInsertRows();
    } else if (next.first > now.first) {
        beginRemoveRows({}, 0, int(next.first - now.first) - 1);
        m_listed.first = next.first;
        endRemoveRows();
    }
}

void EpgRowTilesModel::updateLive() {
    if (!m_timeline || m_placement.isEmpty())
        return;
    const qint64 nowMs = m_timeline->now().toMSecsSinceEpoch();
    int firstChanged = -1;
    int lastChanged = -1;
    // Unlisted tiles are updated too, so that one scrolled in later already has the right mark.
    for (qsizetype i = 0; i < m_placement.size(); ++i) {
        const qsizetype index = m_indexes[size_t(i)];
        const bool live =
            m_guide->startMs(m_guideChannel, index) <= nowMs && nowMs < m_guide->stopMs(m_guideChannel, index);
        if (live == m_placement[i].live)
            continue;
        m_placement[i].live = live;
        if (i >= m_listed.first && i < m_listed.last) {
            const int row = int(i - m_listed.first);
            firstChanged = firstChanged < 0 ? row : firstChanged;
            lastChanged = row;
        }
    }
    // One signal covers the first to the last changed row: when the programme in row 3 ends as the
    // one in row 4 starts, it spans 3 to 4. Changes to unlisted tiles alone send nothing.
    if (firstChanged >= 0)
        Q_EMIT dataChanged(index(firstChanged), index(lastChanged), {LiveRole});
}

// Takes a placed index, not a row. The reference points into m_programs and holds only until the
// next reload().
const EpgProgram &EpgRowTilesModel::programOf(qsizetype placed) const {
    std::optional<EpgProgram> &program = m_programs[size_t(placed)];
    if (!program)
        program = m_guide->program(m_guideChannel, m_indexes[size_t(placed)]);
    return *program;
}

std::optional<EpgProgram> EpgRowTilesModel::programAt(int index) const {
    if (index < 0 || index >= rowCount())
        return std::nullopt;
    return programOf(m_listed.first + index);
}

void EpgRowTilesModel::hover(int index) {
    // An index outside the listed rows gives no programme, and the hover is then ignored.
    const std::optional<EpgProgram> program = programAt(index);
    if (program && m_timeline)
        m_timeline->setHovered(*program, m_channel);
}

void EpgRowTilesModel::open(int index) {
    // Whichever tile is clicked, the row's channel opens; the index only has to be a listed one.
    if (m_timeline && index >= 0 && index < rowCount())
        m_timeline->openChannel(m_channel);
}

int EpgRowTilesModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_listed.last - m_listed.first);
}

QVariant EpgRowTilesModel::data(const QModelIndex &index, int role) const {
    // Turns away invalid and out-of-range indexes before the unchecked lookups below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const qsizetype placed = m_listed.first + index.row();
    const tl::Tile &tile = m_placement[placed];
    switch (role) {
    case TileLeftRole:
        return tile.left;
    case TileWidthRole:
        return tile.width;
    case LiveRole:
        return tile.live;
    case StartTextRole:
        // Without a zone argument the instant is read as local time, unlike EpgProgram::start(),
        // which answers in UTC.
        return tl::clockText(
            QDateTime::fromMSecsSinceEpoch(m_guide->startMs(m_guideChannel, m_indexes[size_t(placed)])));
    case TitleRole:
        // The one role that needs the programme itself; the others are answered from the tile or
        // the guide's start time.
        return programOf(placed).title().simplified();
    case ShowsTitleRole:
        return tile.width >= tl::kTileTitleMinWidth;
    default:
        return {};
    }
}

QHash<int, QByteArray> EpgRowTilesModel::roleNames() const {
    return {{TileLeftRole, "tileLeft"},   {TileWidthRole, "tileWidth"}, {LiveRole, "live"},
            {StartTextRole, "startText"}, {TitleRole, "title"},         {ShowsTitleRole, "showsTitle"}};
}

EpgRowTiles::EpgRowTiles(QObject *parent) : QObject(parent) {
    // The setters below emit nothing themselves: the model signals only a real change, and it is
    // passed on from here.
    connect(&m_model, &EpgRowTilesModel::timelineChanged, this, &EpgRowTiles::timelineChanged);
    connect(&m_model, &EpgRowTilesModel::rowChanged, this, &EpgRowTiles::rowChanged);
}

void EpgRowTiles::setTimeline(EpgTimelineViewModel *timeline) { m_model.setTimeline(timeline); }

void EpgRowTiles::setRow(int row) { m_model.setRow(row); }

} // namespace morvet
