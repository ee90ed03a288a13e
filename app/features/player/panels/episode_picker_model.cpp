/*
 * Backs the episode sheet: open copies the queue, groups its episodes by season and shows the
 * season being played, and pick closes the sheet and reports the choice. Seasons and rows are
 * views onto queue positions. With season 2 at positions 2 and 4, its row 1 stands for position 4,
 * and that position is what episodeChosen carries.
 */
#include "features/player/panels/episode_picker_model.h"

#include "features/player/panels/player_panel_texts.h"
#include "features/tmdb/title_cleaning.h"
#include "shared/detail_format.h"

namespace morvet {

// --- rows -----------------------------------------------------------------------

void EpisodeRowsModel::setRows(const SeriesQueue &queue, const QList<int> &positions) {
    // Queue and positions are replaced within one reset, so a view never reads new positions
    // against old episodes.
    beginResetModel();
    m_queue = queue;
    m_positions = positions;
    endResetModel();
}

int EpisodeRowsModel::rowCount(const QModelIndex &parent) const {
    // The list is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_positions.size());
}

QVariant EpisodeRowsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_positions.size())
        return {};
    const int position = m_positions.at(index.row());
    const SeriesEpisode &episode = m_queue.episodes.at(position);
    switch (role) {
    case NumberRole:
        return episode.episodeNumber;
    case TitleRole:
        return episode.title;
    case MetaRole:
        return episodeMeta(episode);
    case PlotRole:
        return episode.plot.isNull() ? QString(QLatin1String("")) : episode.plot;
    case ImageRole:
        // An episode without its own picture shows the series cover.
        return hasText(episode.imageUrl) ? episode.imageUrl : m_queue.seriesCover.value_or(QString(QLatin1String("")));
    case CurrentRole:
        // Compares queue positions, not rows, because a row counts within its season only.
        return position == m_queue.index;
    default:
        return {};
    }
}

QHash<int, QByteArray> EpisodeRowsModel::roleNames() const {
    return {{NumberRole, "number"}, {TitleRole, "title"}, {MetaRole, "meta"},
            {PlotRole, "plot"},     {ImageRole, "image"}, {CurrentRole, "current"}};
}

// --- the sheet --------------------------------------------------------------------

EpisodePickerModel::EpisodePickerModel(QObject *parent) : QObject(parent) {}

QString EpisodePickerModel::seriesName() const {
    return m_queue ? headingTitle(m_queue->seriesName) : QString();
}

void EpisodePickerModel::open(const SeriesQueue &queue) {
    m_queue = queue;
    m_indicesBySeason.clear();
    for (int i = 0; i < queue.episodes.size(); ++i)
        m_indicesBySeason[queue.episodes.at(i).season].append(i);
    m_seasonKeys = m_indicesBySeason.keys(); // QMap keeps them ascending
    QList<ChoiceListModel::Choice> choices;
    for (int season : std::as_const(m_seasonKeys))
        choices.append({QString::number(season), {}, {}, {}, 0});
    m_seasons.setChoices(choices);
    // An invalid index falls back to the lowest season. An empty queue gives season 0, which has
    // no positions, so no season is selected and the rows are empty.
    showSeason(queue.isValidIndex(queue.index) ? queue.current().season
                                               : (m_seasonKeys.isEmpty() ? 0 : m_seasonKeys.first()));
    Q_EMIT openedChanged();
}

void EpisodePickerModel::close() {
    // Closing a closed sheet emits nothing.
    if (!m_queue)
        return;
    m_queue.reset();
    Q_EMIT openedChanged();
}

void EpisodePickerModel::showSeason(int season) {
    m_selectedSeason = season;
    m_seasons.setSelectedRow(int(m_seasonKeys.indexOf(season)));
    // Needs an open queue: open sets it first, and selectSeason checks for it.
    m_rows.setRows(*m_queue, m_indicesBySeason.value(season));
    Q_EMIT seasonChanged();
}

void EpisodePickerModel::selectSeason(int row) {
    if (!m_queue || row < 0 || row >= m_seasonKeys.size())
        return;
    showSeason(m_seasonKeys.at(row));
}

int EpisodePickerModel::currentRow() const {
    if (!m_queue)
        return -1;
    // -1 when the playing episode belongs to a season other than the one shown.
    return int(m_rows.positions().indexOf(m_queue->index));
}

void EpisodePickerModel::pick(int row) {
    if (!m_queue)
        return;
    const int position = m_rows.positionAt(row);
    // Read before close(), which discards the queue.
    const int playing = m_queue->index;
    close();
    // Picking the episode that is already playing just closes the sheet.
    if (position >= 0 && position != playing)
        Q_EMIT episodeChosen(position);
}

} // namespace morvet
