#pragma once

#include "features/sources/series_episode.h"

#include <QString>

namespace morvet {

// "<source id>|ep-<episode id>", the content identifier of an episode (its
// history and its watch state are kept under it).
QString episodeContentId(const QString &sourceId, const SeriesEpisode &episode);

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
