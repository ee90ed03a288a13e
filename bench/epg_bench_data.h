/*
 * Generates repeatable guide data and hands it out in two forms, as a list of records or as an
 * XMLTV file. Both forms draw on one generator, which passes each programme to a callback. Its
 * random numbers are seeded from the source number alone, so equal arguments give the same
 * programmes in either form. A benchmark can therefore compare parsed results with directly built
 * ones. A separate helper reads the process's current memory use.
 */
#pragma once

// Guide data for the guide benchmarks: programmes like a panel's (titles
// with a number, descriptions of 12 to 24 words in English and Turkish, one
// or two categories, 30 to 75 minutes each, every channel's programmes one
// after another), as records or as an XMLTV document.
#include "bench_support.h"

#include "features/epg/epg_program.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <unistd.h>

namespace bench {

// Holds UTF-8 text, and one title contains an ampersand, so readers need fromUtf8 and the XML
// writer has to escape.
inline const char *const kGuideTitles[] = {"Akşam Haberleri",  "Premier League Live",     "Documentary: The Deep Sea",
                                          "Morning Show",     "Kids Club",               "Film: The Long Road Home",
                                          "Weather & Traffic", "Music Non-Stop",         "Late Night Talk",
                                          "Dizi: Yeni Bölüm"};
// Decoded as Latin-1 and written to the document unescaped, so entries must stay plain ASCII
// without XML special characters.
inline const char *const kGuideCategories[] = {"News", "Sports", "Documentary", "Entertainment", "Kids",
                                               "Movie", "Music", "Series", "Talk", "Weather"};
// The generator picks with a fixed modulus of 32, so the number of words must match it.
inline const char *const kGuideWords[] = {
    "a",     "story",  "about",   "the",  "city",    "and",   "its",    "people",  "who",     "live",  "between",
    "hope",  "fear",   "during",  "one",  "long",    "winter", "while", "their",   "friends", "try",   "to",
    "change", "everything", "güzel", "şehir", "hayat", "ve",   "umut",  "yeni",    "bölüm",   "Istanbul"};

// 2024-05-01 00:00 UTC, where every channel's guide begins.
inline qint64 guideStartMs() { return QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch(); }

// Source 0, channel 7 gives "ch7.s0.example". The source number keeps the channels of different
// sources apart.
inline QString guideChannelId(int source, int channel) {
    return QStringLiteral("ch%1.s%2.example").arg(channel).arg(source);
}

// Calls each(channelId, startMs, stopMs, title, description, categories)
// for every programme of the source, channel by channel, in start order.
template <class Emit>
void forEachGuideProgram(int source, int channels, int perChannel, Emit &&each) {
    // A linear congruential generator whose unsigned arithmetic wraps at 32 bits. The lowest bits
    // of such a generator repeat after a few steps, so the shift drops them before callers take
    // small remainders.
    quint32 seed = 12345u + quint32(source) * 7919u;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int c = 0; c < channels; ++c) {
        const QString channel = guideChannelId(source, c);
        qint64 t = guideStartMs();
        for (int p = 0; p < perChannel; ++p) {
            // One of 30, 45, 60 or 75 minutes, in milliseconds: a remainder of 2 gives 3,600,000.
            // The order of the draws matters, since an extra one here would change all the data
            // after it.
            const qint64 length = (30 + 15 * qint64(next() % 4)) * 60'000;
            // Numbers programmes across the whole source, which makes titles unique. With 300 per
            // channel, channel 2 and p = 5 give n = 605, "Film: The Long Road Home 605", with the
            // single category Movie.
            const int n = c * perChannel + p;
            const QString title = QString::fromUtf8(kGuideTitles[n % 10]) + QLatin1Char(' ') + QString::number(n);
            QString description;
            const int words = 12 + int(next() % 13);
            for (int w = 0; w < words; ++w) {
                if (w)
                    description += QLatin1Char(' ');
                description += QString::fromUtf8(kGuideWords[next() % 32]);
            }
            // At least 12 words were added, so there is a first character.
            description[0] = description[0].toUpper();
            description += QLatin1Char('.');
            QStringList categories{QString::fromLatin1(kGuideCategories[n % 10])};
            // For n = 4 the first category is Kids and the second is entry (2 + 3) % 10, Movie.
            if (n % 2 == 0)
                categories << QString::fromLatin1(kGuideCategories[(n / 2 + 3) % 10]);
            each(channel, t, t + length, title, description, categories);
            t += length;
        }
    }
}

inline QList<morvet::EpgProgram> guidePrograms(int source, int channels, int perChannel) {
    QList<morvet::EpgProgram> programs;
    // Widened before multiplying, so the product is not computed in int.
    programs.reserve(qsizetype(channels) * perChannel);
    forEachGuideProgram(source, channels, perChannel,
                        [&](const QString &channel, qint64 start, qint64 stop, const QString &title,
                            const QString &description, const QStringList &categories) {
                            // The record takes its texts before its times, unlike the callback.
                            programs.append(morvet::EpgProgram(channel, title, description, start, stop, categories));
                        });
    return programs;
}

inline QByteArray xmlEscaped(const QString &text) { return text.toHtmlEscaped().toUtf8(); }

// The source's guide as an XMLTV document.
inline void writeGuideDocument(const QString &path, int source, int channels, int perChannel) {
    Writer out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"bench\">\n";
    for (int c = 0; c < channels; ++c)
        out << "  <channel id=\"" << guideChannelId(source, c).toUtf8() << "\"><display-name>Channel "
            << QByteArray::number(c) << "</display-name></channel>\n";
    // Formats in UTC to agree with the fixed offset; the guide's start becomes "20240501000000
    // +0000".
    auto stamp = [](qint64 ms) {
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
               " +0000";
    };
    forEachGuideProgram(source, channels, perChannel,
                        [&](const QString &channel, qint64 start, qint64 stop, const QString &title,
                            const QString &description, const QStringList &categories) {
                            out << "  <programme start=\"" << stamp(start) << "\" stop=\"" << stamp(stop)
                                << "\" channel=\"" << channel.toUtf8() << "\">\n    <title lang=\"en\">"
                                << xmlEscaped(title) << "</title>\n    <desc lang=\"en\">" << xmlEscaped(description)
                                << "</desc>\n";
                            for (const QString &category : categories)
                                out << "    <category lang=\"en\">" << category.toUtf8() << "</category>\n";
                            out << "  </programme>\n";
                        });
    out << "</tv>\n";
}

// The resident memory of the process now, in MB.
inline double residentMb() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The second field of statm counts resident pages: 25,600 pages of 4,096 bytes give 100 MB. If
    // the file cannot be opened or has too few fields, the result is 0.
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

} // namespace bench
