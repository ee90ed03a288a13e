#pragma once

// The texts and small rules of the player's panels: the information panel,
// the up-next overlay with its pill, and the episode picker. Pure functions.

#include "features/sources/series_episode.h"

#include <QString>

#include <optional>

namespace morvet {

// A running time as the information panel writes it: the minutes (whole
// minutes modulo 60) with two digits, preceded below one hour by nothing
// ("45"), else by the hours with two digits and ":" ("01:42"). None for no
// running time or one that is not above zero.
std::optional<QString> formatHm(std::optional<int> runtimeSeconds);

// The year shown after a title: the catalogue's year, else the year a
// release date begins with (its first four characters, 1800 to 2100).
std::optional<int> infoYear(std::optional<int> itemYear, const QString &releaseDate);

// The original title under a title: trimmed, and none when it is empty or
// differs from the title only in letter case.
std::optional<QString> shownOriginalTitle(const QString &original, const QString &title);

// "S2E5 • <title>": the line of an episode of the series in the panels, the
// title without a leading series name or episode code (episodeOwnTitle);
// "S2E5" alone when nothing else is left.
QString episodeHeading(const QString &seriesName, const SeriesEpisode &episode);

// The episode picker's meta line: "S2 E5", then the release date when it
// has text, then "eklendi " and the local date the episode was added, joined
// by " · " ("S1 E2 · 2021-03-04 · eklendi 2021-03-05").
QString episodeMeta(const SeriesEpisode &episode);

// The title of a related item that TMDB does not know: dots and
// underscores as spaces, without years (1900 to 2099), resolutions and
// release tags, white space collapsed ("The.Movie.2019.1080p.WEB-DL.x264"
// gives "The Movie").
QString cleanFallbackTitle(const QString &name);

// Whole minutes from now to the stop of a programme, toward zero.
qint64 minutesLeft(qint64 nowMs, qint64 stopMs);

// Where a live channel's list of the day ends: the start of the next local
// calendar day after nowMs (a day of 23 or 25 hours where the clocks
// change).
qint64 dayListEndMs(qint64 nowMs);

} // namespace morvet
