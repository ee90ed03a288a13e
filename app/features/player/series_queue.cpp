#include "features/player/series_queue.h"

namespace morvet {

QString SeriesQueue::contentIdFor(const SeriesEpisode &episode) const { return episodeContentId(sourceId, episode); }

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
    const QString title = episodeOwnTitle(seriesName, episode);
    fields.name = seriesName + QStringLiteral(" \u2022 ") + episodeLabel(episode) +
                  (title.isEmpty() ? QString() : QLatin1Char(' ') + title);
    fields.streamUrl = episode.streamUrl;
    fields.kind = MediaKind::Movie;
    return MediaItem(std::move(fields));
}

} // namespace morvet
