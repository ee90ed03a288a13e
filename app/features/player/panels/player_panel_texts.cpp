/*
 * Turns raw values into the texts and times the player's panels show: running times, years,
 * episode lines, cleaned titles and the bounds of the local day. The functions keep no state
 * between calls apart from regular expressions built once. Values that should not be shown come
 * back as an empty optional, so callers can leave their line out.
 */
#include "features/player/panels/player_panel_texts.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "features/player/series_queue.h"
#include "shared/detail_format.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

namespace morvet {

namespace {

// Pads to at least two digits and never cuts: 5 gives "05", 123 stays "123".
QString twoDigits(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

struct FallbackPatterns {
    QRegularExpression dotsAndUnderscores{QStringLiteral("[._]+")};
    // Years 1900 to 2099, resolutions and release tags; "\b" is ASCII only.
    QRegularExpression noise{
        QStringLiteral("\\b(19|20)\\d{2}\\b|\\b(720p|1080p|2160p|4k|m1080p)\\b|\\bbluray\\b|\\bweb-?dl\\b|"
                       "\\bhdrip\\b|\\bx264\\b|\\bx265\\b|\\bhevc\\b|\\bdual\\b|\\bproper\\b|\\brepack\\b|"
                       "\\bremastered\\b|\\b10bit\\b|\\baac\\b|\\bac3\\b|\\bdts\\b|\\btr(\\.dublaj)?\\b|\\bdublaj\\b"),
        QRegularExpression::CaseInsensitiveOption};
    // White space in the wide sense (the Unicode space separators, line and
    // paragraph separators, the byte-order mark), not only ASCII.
    QRegularExpression spaces{QString::fromUtf16(u"[\\t\\n\\v\\f\\r \\x{00a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}"
                                                 u"\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}]+")};
};

const FallbackPatterns &fallbackPatterns() {
    // Built on first use and shared afterwards, so the patterns are not compiled again for each
    // title.
    static const FallbackPatterns patterns;
    return patterns;
}

// Strips the wide white space at both ends only; runs inside the text are left to the caller.
QString trimmedWide(const QString &text) {
    static const QRegularExpression ends(QString::fromUtf16(
        u"^[\\t\\n\\v\\f\\r \\x{00a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}]+|"
        u"[\\t\\n\\v\\f\\r \\x{00a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}]+$"));
    QString out = text;
    out.remove(ends);
    return out;
}

} // namespace

// Seconds are dropped, not rounded: 5400 gives 90 minutes and "01:30", while 2700 stays under an
// hour and gives just "45". Missing, zero and negative times give none.
std::optional<QString> formatHm(std::optional<int> runtimeSeconds) {
    if (!runtimeSeconds || *runtimeSeconds <= 0)
        return std::nullopt;
    const qint64 totalMinutes = *runtimeSeconds / 60;
    const qint64 hours = totalMinutes / 60;
    const QString minutes = twoDigits(totalMinutes % 60);
    if (hours < 1)
        return minutes;
    return twoDigits(hours) + QLatin1Char(':') + minutes;
}

std::optional<int> infoYear(std::optional<int> itemYear, const QString &releaseDate) {
    if (itemYear)
        return itemYear;
    return yearFromDate(releaseDate);
}

// An original title that differs from the shown one only in case would repeat it, so it gives
// none.
std::optional<QString> shownOriginalTitle(const QString &original, const QString &title) {
    const QString trimmed = original.trimmed();
    if (trimmed.isEmpty() || trimmed.toLower() == title.toLower())
        return std::nullopt;
    return trimmed;
}

// The label stands alone when the episode has no title of its own.
QString episodeHeading(const QString &seriesName, const SeriesEpisode &episode) {
    const QString title = episodeOwnTitle(seriesName, episode);
    return title.isEmpty() ? episodeLabel(episode) : episodeLabel(episode) + QStringLiteral(" \u2022 ") + title;
}

QString episodeMeta(const SeriesEpisode &episode) {
    QStringList parts{QLatin1Char('S') + QString::number(episode.season) + QStringLiteral(" E") +
                      QString::number(episode.episodeNumber)};
    if (!episode.releaseDate.isEmpty())
        parts.append(episode.releaseDate);
    if (episode.addedAt.isValid()) {
        // The day is taken after the change to local time, as a moment late in the UTC day can
        // fall on another local date.
        const QDate day = episode.addedAt.toLocalTime().date();
        parts.append(tr(QStringLiteral("player.episodeAdded"),
                        {{QStringLiteral("date"), LocaleFormat::current().isoDate(day)}}));
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

// The order matters. An underscore counts as a word character, so "Film_2019" has no word boundary
// before the year until separators become spaces. Removing tags leaves gaps, which are then
// collapsed and trimmed: "Some.Film.2019.1080p.x264" ends as "Some Film".
QString cleanFallbackTitle(const QString &name) {
    const FallbackPatterns &p = fallbackPatterns();
    QString text = name;
    text.replace(p.dotsAndUnderscores, QStringLiteral(" "));
    text = trimmedWide(text);
    text.remove(p.noise);
    text.replace(p.spaces, QStringLiteral(" "));
    return trimmedWide(text);
}

// Whole minutes, cut towards zero: 119 999 ms left gives 1.
qint64 minutesLeft(qint64 nowMs, qint64 stopMs) { return (stopMs - nowMs) / 60'000; }

// The end is the start of the next local day, found through the calendar instead of by adding 24
// hours, so it holds on days when the clocks change.
qint64 dayListEndMs(qint64 nowMs) {
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs).date();
    return today.addDays(1).startOfDay().toMSecsSinceEpoch();
}

} // namespace morvet
