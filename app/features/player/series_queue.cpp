#include "features/player/series_queue.h"

namespace morvet {

QString SeriesQueue::contentIdFor(const SeriesEpisode &episode) const {
    return sourceId + QStringLiteral("|ep-") + episode.id;
}

SeriesQueue SeriesQueue::at(int i) const {
    SeriesQueue moved = *this;
    moved.index = i;
    return moved;
}

MediaItem SeriesQueue::itemFor(const SeriesEpisode &episode) const {
    MediaItem::Fields fields;
    fields.id = contentIdFor(episode);
    fields.sourceId = sourceId;
    fields.streamId = episode.id;
    fields.name = seriesName + QStringLiteral(" \u2022 ") + episodeLabel(episode) + QLatin1Char(' ') + episode.title;
    fields.streamUrl = episode.streamUrl;
    fields.kind = MediaKind::Movie;
    return MediaItem(std::move(fields));
}

QString episodeLabel(const SeriesEpisode &episode) {
    return QLatin1Char('S') + QString::number(episode.season) + QLatin1Char('E') +
           QString::number(episode.episodeNumber);
}

} // namespace morvet
