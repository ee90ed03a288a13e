#pragma once

// Rules the movie and series detail pages share.

#include "features/library/history_entry.h"
#include "features/sources/media_detail.h"
#include "features/sources/media_item.h"
#include "shared/vod_kind.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace morvet {

// The year a release date text begins with: its first four characters as a
// number from 1800 to 2100; none for a shorter text or any other value.
std::optional<int> yearFromDate(const QString &text);

// Present and not blank.
inline bool hasText(const QString &text) { return !text.trimmed().isEmpty(); }

// Where TMDB's images are served from (lower case): the public image host
// and, when the settings point elsewhere, that base too.
QStringList tmdbImageHosts();

// Whether an address is served by one of the hosts (compared in lower case).
bool isOnHosts(const QString &address, const QStringList &hosts);

// The header picture: the first of the merged backdrop, the merged cover,
// the item's backdrop and its logo that is not blank and, for an adult item,
// not on a TMDB image host; empty when none qualifies.
QString detailPicture(const std::optional<MediaDetail> &merged, const MediaItem &item, bool adult,
                      const QStringList &tmdbHosts);

// The gallery: the merged backdrop list, for an adult item without TMDB's
// images.
QStringList detailGallery(const std::optional<MediaDetail> &merged, bool adult, const QStringList &tmdbHosts);

// The newest entry of the history (newest first) for that content id under
// that source.
std::optional<HistoryEntry> historyEntryFor(const QList<HistoryEntry> &history, const QString &contentId,
                                            const QString &sourceId);

// Where a tag leads: a cast member's person page, else the tag page leaving
// the item out ("?exclude=" and the item id; nothing is left out for an
// empty id). Built by Router::location, so every part arrives as it was.
QString tagLocation(const QString &kind, const QString &tag, const QString &itemId);

// "7.4": a score with one decimal.
QString oneDecimal(double value);

} // namespace morvet
