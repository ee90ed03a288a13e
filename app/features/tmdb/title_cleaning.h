#pragma once

// Catalogue names carry release noise (1080p, codec and audio tags, group
// names, years, bracketed notes). These functions turn a name into a TMDB
// search text and guess its release year. A year counts when it lies in the
// window 1901 to the current local year + 1; the overloads without a year
// take it from appClock().
//
// The patterns follow ECMAScript rules: "\b" and "\d" are ASCII only.

#include <QString>

#include <optional>

namespace morvet {

// The current local calendar year of appClock().
int tmdbCurrentYear();

// Resolutions, codecs, audio tags, release words, bracketed parts, years in
// the window and a trailing " -GROUP" removed; possibly empty.
QString cleanTitle(const QString &title);
QString cleanTitle(const QString &title, int currentYear);

// Dots and underscores, bracketed parts and everything from the first
// 4-digit number on (when that number is a year in the window) removed.
QString cleanTitleStrict(const QString &title);
QString cleanTitleStrict(const QString &title, int currentYear);

// The first 4-digit number of the name that is a year in the window.
std::optional<int> extractYear(const QString &name);
std::optional<int> extractYear(const QString &name, int currentYear);

// A catalogue name made fit to stand as a heading, for a name shown as it is
// (no TMDB title): the country code in front goes as in the item's
// displayName, and so do empty brackets, bracketed parts that hold nothing
// but release tags ("[Multi-Sub]", "(1080p)", "[HDR]") and technical tags
// standing alone ("2160p", "x265", "WEB-DL"); blanks are collapsed. Every
// word of the title stays, and so does a year. Only for showing: the name
// that is stored, searched and sent to TMDB stays as it is.
QString headingTitle(const QString &name);

// The year to write beside a heading: empty when there is none or when the
// heading already ends with it ("Film (2019)", "Film 2019").
QString headingYear(const QString &heading, std::optional<int> year);

// The TMDB language tag and region code of a user-interface language code
// ("tr" -> "tr-TR" / "TR"; unknown codes -> "en-US" / "US").
QString tmdbLanguage(const QString &code);
QString tmdbRegion(const QString &code);

} // namespace morvet
