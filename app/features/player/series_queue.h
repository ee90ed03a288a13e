#pragma once

#include "features/sources/media_item.h"
#include "features/sources/series_episode.h"
#include "shared/episode_names.h"
#include "shared/player_location.h"

#include <QList>
#include <QString>

namespace morvet {

// The episodes of a series while one of them plays: the series the screen
// was opened with (all episodes in the series' order and the position of the
// one playing) and the steps through it. Immutable; at() and friends give a
// new queue.
struct SeriesQueue : PlayerSeries {
    // "<source id>|ep-<episode id>", the content identifier of an episode.
    QString contentIdFor(const SeriesEpisode &episode) const;
    // The series item's content identifier, the parent of every episode.
    QString seriesContentId() const { return MediaItem::makeId(sourceId, seriesStreamId, MediaKind::Series); }

    // The same queue at position i; no bounds check (callers check first).
    SeriesQueue at(int i) const;
    SeriesQueue advance() const { return at(index + 1); }
    SeriesQueue back() const { return at(index - 1); }
    bool hasNext() const { return isValidIndex(index + 1); }
    bool hasPrevious() const { return index >= 1; }
    bool isValidIndex(int i) const { return i >= 0 && i < episodes.size(); }

    // The episode at index (callers check isValidIndex(index) first).
    const SeriesEpisode &current() const { return episodes.at(index); }

    // The item an episode plays as: id contentIdFor(episode), the series'
    // source, the episode's id as stream id, named "<series> • S1E2 <title>"
    // (the title as episodeOwnTitle gives it), the episode's stream address,
    // kind movie, nothing else.
    MediaItem itemFor(const SeriesEpisode &episode) const;

    bool operator==(const SeriesQueue &) const = default;
};

} // namespace morvet
