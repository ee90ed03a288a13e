/*
 * Strips release noise from catalogue names with one shared set of regular expressions, which is
 * built on first use and then only read. Search texts come from a fixed series of replacements;
 * each hit becomes a blank rather than nothing, so that neighbouring words don't merge and later
 * patterns still find their word boundaries. Headings take a gentler path that drops a bracketed
 * part only if nothing but tags is inside. Years are judged against a window that ends one year
 * after the current one. A small table at the end maps interface languages to TMDB's tags.
 */
#include "features/tmdb/title_cleaning.h"

#include "core/state/scheduler.h"
#include "features/sources/media_item.h"

#include <QRegularExpression>

#include <array>
#include <vector>

namespace morvet {

namespace {

// ECMAScript's white space ("\s"), which is wider than PCRE's ASCII one.
#define MORVET_SPACE_CHARS u"\\t\\n\\v\\f\\r \\x{00a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}"
#define MORVET_SPACE u"[" MORVET_SPACE_CHARS u"]"

QRegularExpression pattern(const char16_t *text, bool caseInsensitive = false) {
    return QRegularExpression(QString::fromUtf16(text), caseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                                        : QRegularExpression::NoPatternOption);
}

struct Patterns {
    // Must run before the tokens. In "DDP5.1" the token "ddp5" would match first and leave a stray
    // "1", and the plain channel pattern can't help because there is no word boundary between "P"
    // and "5".
    QRegularExpression codecChannels = pattern(
        u"\\b(ac3|dts|dd|ddp|truehd|atmos|aac|eac3|opus|flac)[." MORVET_SPACE_CHARS u"_-]?[257][." MORVET_SPACE_CHARS
        u"_-][012]\\b",
        true);
    QRegularExpression channels = pattern(u"\\b[257][." MORVET_SPACE_CHARS u"_-][012]\\b");
    QRegularExpression dotsAndUnderscores = pattern(u"[._]");
    // The first closing bracket of any kind ends the part, so nesting isn't followed: "(a [b] c)"
    // matches only up to "]".
    QRegularExpression bracketed = pattern(u"[\\(\\[\\{][^\\)\\]\\}]*[\\)\\]\\}]");
    // The boundaries keep "1080p" out, since "p" is a word character. An underscore is one too, so
    // "Film_1999" matches only after underscores have become blanks.
    QRegularExpression fourDigits = pattern(u"\\b\\d{4}\\b");
    QRegularExpression resolution = pattern(u"\\bm?\\d{3,4}p\\b", true);
    QRegularExpression version = pattern(u"\\bv\\d{1,2}\\b", true);
    std::vector<QRegularExpression> tokens;
    // A release group after a dash at the end. White space must come before
    // the dash, so hyphenated titles ("Spider-Man", "X-Men") stay whole.
    QRegularExpression trailingGroup =
        pattern(MORVET_SPACE u"+-" MORVET_SPACE u"*[A-Za-z0-9.]+" MORVET_SPACE u"*\\z");
    QRegularExpression trailingMarks = pattern(u"[\\-\\|:]+" MORVET_SPACE u"*\\z");
    QRegularExpression spaces = pattern(MORVET_SPACE u"+");
    // What is left of a bracketed part that held only release tags.
    QRegularExpression tagLeftovers = pattern(u"\\A[" MORVET_SPACE_CHARS u"\\-+/,.&|_]*\\z");
    // Technical tags that are never a word of a title.
    QRegularExpression technicalTags = pattern(
        u"\\b(?:4k|uhd|fhd|hdr10|hdr|bluray|blu-ray|bdrip|brrip|webrip|web-dl|webdl|hdrip|hdcam|dvdrip|remux|x264|"
        u"x265|hevc|h264|h265|10bit|8bit|aac|ac3|eac3|ddp5|dd5|truehd)\\b",
        true);
    QRegularExpression leadingMarks = pattern(u"\\A" MORVET_SPACE u"*[\\-\\|:]+");

    Patterns() {
        static constexpr std::array<const char16_t *, 69> kTokens = {
            u"4k",        u"uhd",       u"fhd",      u"hd",        u"sd",          u"hdr",      u"dv",
            u"imax",      u"bluray",    u"blu-ray",  u"bdrip",     u"brrip",       u"webrip",   u"web-dl",
            u"webdl",     u"hdrip",     u"hdcam",    u"cam",       u"ts",          u"dvdrip",   u"remux",
            u"x264",      u"x265",      u"hevc",     u"h264",      u"h265",        u"10bit",    u"8bit",
            u"aac",       u"ac3",       u"dd5",      u"dts",       u"ddp",         u"ddp5",     u"atmos",
            u"truehd",    u"eac3",      u"opus",     u"flac",      u"remastered",  u"extended", u"unrated",
            u"directors", u"cut",       u"proper",   u"repack",    u"internal",    u"limited",  u"retail",
            u"dublaj",    u"dub",       u"dubbed",   u"altyazi",   u"altyaz\u0131l\u0131", u"altyazili", u"sub",
            u"subbed",    u"turkce",    u"t\u00fcrk\u00e7e", u"english", u"eng",   u"multi",    u"multi-audio",
            u"dual",      u"nf",        u"amzn",     u"dsnp",      u"hulu",        u"hbo"};
        tokens.reserve(kTokens.size());
        // Each token matches only as a whole word: "cam" leaves "Camera" alone and "ts" leaves
        // "Lights" alone.
        for (const char16_t *token : kTokens) {
            tokens.emplace_back(QStringLiteral("\\b") + QRegularExpression::escape(QString::fromUtf16(token)) +
                                    QStringLiteral("\\b"),
                                QRegularExpression::CaseInsensitiveOption);
        }
    }
};

#undef MORVET_SPACE
#undef MORVET_SPACE_CHARS

// The function-local static compiles the expressions once, on the first call, and its
// initialisation is thread-safe.
const Patterns &patterns() {
    static const Patterns p;
    return p;
}

const QString kBlank = QStringLiteral(" ");

// With 2024 as the current year the window is 1901 to 2025, so the 2049 of "Blade Runner 2049"
// isn't taken for a year.
bool inYearWindow(int year, int currentYear) { return year >= 1901 && year <= currentYear + 1; }

// Replaces each 4-digit number that is a year in the window.
QString withoutYears(const QString &text, int currentYear) {
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = patterns().fourDigits.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Leaving from where it is means the skipped number is copied along with the next piece.
        // For "Blade Runner 2049 2017" in 2024, the hit on 2017 copies "Blade Runner 2049 " whole.
        if (!inYearWindow(m.captured(0).toInt(), currentYear))
            continue;
        out += QStringView(text).mid(from, m.capturedStart(0) - from);
        out += kBlank;
        from = m.capturedEnd(0);
    }
    out += QStringView(text).mid(from);
    return out;
}

// The replacement comes first because it also turns U+FEFF into a plain blank, which trimmed()
// wouldn't remove by itself.
QString collapsed(QString text) { return text.replace(patterns().spaces, kBlank).trimmed(); }

} // namespace

int tmdbCurrentYear() { return appClock().nowLocal().date().year(); }

QString cleanTitle(const QString &title) { return cleanTitle(title, tmdbCurrentYear()); }

// "The.Matrix.1999.1080p.BluRay.x264-GRP" becomes "The Matrix 1999 1080p BluRay x264-GRP" once the
// dots are gone, then loses the year, the resolution and the tokens. That leaves " -GRP" at the
// end, which the group pattern removes, giving "The Matrix".
QString cleanTitle(const QString &title, int currentYear) {
    const Patterns &p = patterns();
    QString text = title;
    text.replace(p.codecChannels, kBlank);
    text.replace(p.channels, kBlank);
    text.replace(p.dotsAndUnderscores, kBlank);
    text.replace(p.bracketed, kBlank);
    text = withoutYears(text, currentYear);
    text.replace(p.resolution, kBlank);
    text.replace(p.version, kBlank);
    for (const QRegularExpression &token : p.tokens)
        text.replace(token, kBlank);
    // Has to follow the tokens: the pattern needs white space before the dash, and in "x264-GRP"
    // that appears only once "x264" has become a blank.
    text.replace(p.trailingGroup, kBlank);
    text.replace(p.trailingMarks, kBlank);
    return collapsed(std::move(text));
}

QString cleanTitleStrict(const QString &title) { return cleanTitleStrict(title, tmdbCurrentYear()); }

QString cleanTitleStrict(const QString &title, int currentYear) {
    const Patterns &p = patterns();
    QString text = title;
    text.replace(p.dotsAndUnderscores, kBlank);
    text.replace(p.bracketed, kBlank);
    // Only the first number is looked at. If it lies outside the window nothing is cut, even when
    // a real year follows. A name that starts with a year, such as "1917 2019", ends up empty, so
    // callers must check for that.
    const QRegularExpressionMatch first = p.fourDigits.match(text);
    if (first.hasMatch() && inYearWindow(first.captured(0).toInt(), currentYear))
        text.truncate(first.capturedStart(0));
    return collapsed(std::move(text));
}

namespace {

// A bracketed part's inside holds only release tags (or nothing at all).
bool onlyReleaseTags(QString inside) {
    const Patterns &p = patterns();
    inside.replace(p.codecChannels, kBlank);
    inside.replace(p.channels, kBlank);
    inside.replace(p.resolution, kBlank);
    inside.replace(p.version, kBlank);
    for (const QRegularExpression &token : p.tokens)
        inside.replace(token, kBlank);
    return p.tagLeftovers.match(inside).hasMatch();
}

} // namespace

QString headingTitle(const QString &name) {
    // A throwaway item that carries just the name, so the heading uses the same displayName() as
    // the item itself.
    MediaItem::Fields named;
    named.name = name;
    const QString displayName = MediaItem(std::move(named)).displayName();
    const Patterns &p = patterns();
    QString text;
    text.reserve(displayName.size());
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = p.bracketed.globalMatch(displayName); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString whole = m.captured(0);
        // The pattern guarantees an opening and a closing character, so cutting one from each end
        // is always in range. A part that is kept doesn't move from and is copied with the next
        // piece.
        if (!onlyReleaseTags(whole.mid(1, whole.size() - 2)))
            continue;
        text += QStringView(displayName).mid(from, m.capturedStart(0) - from);
        text += kBlank;
        from = m.capturedEnd(0);
    }
    text += QStringView(displayName).mid(from);
    text.replace(p.codecChannels, kBlank);
    text.replace(p.resolution, kBlank);
    // Uses the narrower tag list, because tokens such as "cut", "cam" or "english" may be words of
    // a title.
    text.replace(p.technicalTags, kBlank);
    // Removing tags can leave a dash, bar or colon hanging at an end: "Film - 1080p" would
    // otherwise show as "Film -".
    text.replace(p.trailingMarks, kBlank);
    text.replace(p.leadingMarks, kBlank);
    text = collapsed(std::move(text));
    // A name made of tags alone, such as "4K", would leave an empty heading, so the display name
    // is shown instead.
    return text.isEmpty() ? collapsed(displayName) : text;
}

QString headingYear(const QString &heading, std::optional<int> year) {
    if (!year)
        return {};
    const QString digits = QString::number(*year);
    static const QRegularExpression closing(QStringLiteral("[\\)\\]\\}\\s]+\\z"));
    QString end = heading;
    end.remove(closing);
    // With the closing brackets gone, "Film (2019)" ends in the year and gives an empty result.
    // The digit check stops "Film 12019" from counting as 2019, and the size check comes first so
    // that a heading of just "2019" never reads before its start.
    if (end.endsWith(digits) && (end.size() == digits.size() || !end.at(end.size() - digits.size() - 1).isDigit()))
        return {};
    return digits;
}

std::optional<int> extractYear(const QString &name) { return extractYear(name, tmdbCurrentYear()); }

std::optional<int> extractYear(const QString &name, int currentYear) {
    QString text = name;
    // Underscores are word characters, so without this step the year in "Film_1999" would have no
    // boundary before it.
    text.replace(patterns().dotsAndUnderscores, kBlank);
    QRegularExpressionMatchIterator it = patterns().fourDigits.globalMatch(text);
    while (it.hasNext()) {
        const int year = it.next().captured(0).toInt();
        if (inYearWindow(year, currentYear))
            return year;
    }
    return std::nullopt;
}

namespace {

struct LanguageRow {
    const char *code;
    const char *language;
    const char *region;
};

// The second row is the fallback of languageRow(), which picks it by index, so English must stay
// there.
constexpr LanguageRow kLanguages[] = {
    {"tr", "tr-TR", "TR"}, {"en", "en-US", "US"}, {"de", "de-DE", "DE"}, {"fr", "fr-FR", "FR"},
    {"es", "es-ES", "ES"}, {"pt", "pt-PT", "PT"}, {"ru", "ru-RU", "RU"}, {"ar", "ar-SA", "SA"},
};

// Compares the whole code without regard to case: "TR" finds its row, but "tr-TR" doesn't and
// falls back to English.
const LanguageRow &languageRow(const QString &code) {
    const QString lower = code.toLower();
    for (const LanguageRow &row : kLanguages) {
        if (lower == QLatin1StringView(row.code))
            return row;
    }
    return kLanguages[1];
}

} // namespace

QString tmdbLanguage(const QString &code) { return QString::fromLatin1(languageRow(code).language); }

QString tmdbRegion(const QString &code) { return QString::fromLatin1(languageRow(code).region); }

} // namespace morvet
