#include "shared/episode_names.h"

#include "features/tmdb/title_cleaning.h"

#include <QRegularExpression>

namespace morvet {

namespace {

// Blanks and the marks panels put between the parts of an episode's name.
const QRegularExpression &leadingSeparators() {
    static const QRegularExpression separators(QString::fromUtf16(u"^[\\s\\-\u2013\u2014:|\u2022\u00b7.,_/]+"));
    return separators;
}

// "S01E10", "s1 e10" or "1x10" at the start, standing as a word of its own.
// The form with an "x" counts only with the episode's own numbers ("24x7"
// may be a title).
qsizetype episodeCodeLength(const QString &text, const SeriesEpisode &episode) {
    static const QRegularExpression code(
        QStringLiteral("^(?:[Ss]\\d{1,3}\\s?[Ee]\\d{1,4}|(\\d{1,2})[xX](\\d{1,4}))(?![0-9A-Za-z])"));
    const QRegularExpressionMatch found = code.match(text);
    if (!found.hasMatch())
        return 0;
    if (found.hasCaptured(1) &&
        (found.captured(1).toInt() != episode.season || found.captured(2).toInt() != episode.episodeNumber))
        return 0;
    return found.capturedLength();
}

qsizetype separatorLength(const QString &text) {
    const QRegularExpressionMatch found = leadingSeparators().match(text);
    return found.hasMatch() ? found.capturedLength() : 0;
}

} // namespace

QString episodeContentId(const QString &sourceId, const SeriesEpisode &episode) {
    return sourceId + QStringLiteral("|ep-") + episode.id;
}

QString episodeLabel(const SeriesEpisode &episode) {
    return QLatin1Char('S') + QString::number(episode.season) + QLatin1Char('E') +
           QString::number(episode.episodeNumber);
}

QString episodeOwnTitle(const QString &seriesName, const SeriesEpisode &episode) {
    QString title = episode.title.trimmed();
    for (const QString &name : {seriesName.trimmed(), headingTitle(seriesName)}) {
        if (name.isEmpty() || !title.startsWith(name, Qt::CaseInsensitive))
            continue;
        const QString rest = title.mid(name.size());
        const qsizetype separator = separatorLength(rest);
        const QString after = rest.mid(separator);
        // A word that only begins like the series name is part of the title.
        const bool marked = !rest.left(separator).trimmed().isEmpty();
        if (rest.isEmpty() || marked || episodeCodeLength(after, episode) > 0) {
            title = after;
            break;
        }
    }
    if (const qsizetype code = episodeCodeLength(title, episode); code > 0) {
        title = title.mid(code);
        title = title.mid(separatorLength(title));
    }
    return title.trimmed();
}

} // namespace morvet
