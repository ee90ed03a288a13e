#pragma once

#include "features/sources/media_item.h"
#include "features/sources/series_episode.h"

#include <QList>
#include <QString>

#include <optional>

namespace morvet {

// The episodes of a series while one of them plays: all episodes in the
// series' order and the position of the one playing. Immutable; at() and
// friends give a new queue.
struct SeriesQueue {
    QString seriesStreamId;
    QString sourceId;
    QString seriesName;
    std::optional<QString> seriesCover; // the detail's cover, else the series item's logo
    QList<SeriesEpisode> episodes;
    int index = 0;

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

// "S" + season + "E" + episode, without leading zeros ("S1E2").
QString episodeLabel(const SeriesEpisode &episode);

// The episode's title for a name that already carries the series name and
// the episode's numbers. Panels often name an episode
// "<series> - S01E10 - <title>": a leading series name (as stored, or as its
// heading shows it) and a leading episode code ("S01E10", "S1 E10", "1x10")
// are dropped with the separators after them, so neither stands twice. A
// series name counts only when a separator or an episode code follows it
// ("Lost in Translation" of the series "Lost" stays whole). A title that is
// nothing but those parts gives an empty text. Only for showing: the stored
// title stays as it is.
QString episodeOwnTitle(const QString &seriesName, const SeriesEpisode &episode);

} // namespace morvet
