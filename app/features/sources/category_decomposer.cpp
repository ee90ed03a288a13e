#include "features/sources/category_decomposer.h"

#include "features/sources/country_names.h"
#include "features/sources/text_trim.h"

#include <QHash>

#include <algorithm>

namespace morvet {

namespace {

// Characters that can separate a code from the rest of a name: anything but
// controls and the blank, ASCII letters and digits, Latin letters with
// diacritics (U+00C0 to U+024F) and brackets and quotes.
bool isSeparatorCandidate(char16_t c) {
    if (c <= 32)
        return false;
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        return false;
    if (c >= 192 && c <= 591)
        return false;
    switch (c) {
    case u'(':
    case u')':
    case u'[':
    case u']':
    case u'{':
    case u'}':
    case u'\'':
    case u'"':
        return false;
    default:
        return true;
    }
}

struct CharStats {
    int count = 0;
    QList<double> positions;
};

// The square root by sixteen Newton steps from x = v (0 for v = 0).
double newtonSqrt(double v) {
    if (v == 0.0)
        return 0.0;
    double x = v;
    for (int i = 0; i < 16; ++i)
        x = (x + v / x) / 2.0;
    return x;
}

QRegularExpression splitPatternFor(QChar separator) {
    static const QString special = QStringLiteral("\\^$.|?*+()[]{}");
    QString body;
    if (special.contains(separator))
        body = QStringLiteral("\\") + separator;
    else if (separator.unicode() < 0x80)
        body = separator;
    else
        body = QStringLiteral("\\x{%1}").arg(separator.unicode(), 0, 16);
    return QRegularExpression(QStringLiteral("\\s*") + body + QStringLiteral("\\s*"),
                              QRegularExpression::UseUnicodePropertiesOption);
}

bool hasAsciiUpper(const QString &text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
}

} // namespace

const CategoryDecomposer &CategoryDecomposer::empty() {
    static const CategoryDecomposer instance;
    return instance;
}

CategoryDecomposer CategoryDecomposer::analyze(const QStringList &names) {
    QStringList kept;
    for (const QString &name : names)
        if (!trimmedView(name).isEmpty())
            kept.append(name);
    if (kept.size() < 3)
        return empty();

    QList<char16_t> order; // first-met order
    QHash<char16_t, CharStats> stats;
    QList<char16_t> seen;
    for (const QString &name : kept) {
        seen.clear();
        const double length = double(name.size());
        for (qsizetype j = 0; j < name.size(); ++j) {
            const char16_t c = name[j].unicode();
            if (!isSeparatorCandidate(c))
                continue;
            auto it = stats.find(c);
            if (it == stats.end()) {
                it = stats.insert(c, CharStats{});
                order.append(c);
            }
            it->positions.append(double(j) / length);
            if (!seen.contains(c))
                seen.append(c);
        }
        for (char16_t c : seen)
            ++stats[c].count;
    }
    if (order.isEmpty())
        return empty();

    std::optional<char16_t> best;
    double bestScore = 0.0;
    double bestCoverage = 0.0;
    for (char16_t c : order) {
        const CharStats &s = stats[c];
        const double coverage = double(s.count) / double(kept.size());
        if (coverage < 0.85)
            continue;
        double sum = 0.0;
        for (double p : s.positions)
            sum += p;
        const double mean = sum / double(s.positions.size());
        double squares = 0.0;
        for (double p : s.positions)
            squares += (p - mean) * (p - mean);
        const double deviation = newtonSqrt(squares / double(s.positions.size()));
        if (mean > 0.6 || deviation > 0.25)
            continue;
        const double score = coverage * std::clamp(1.0 - 2.0 * deviation, 0.0, 1.0);
        if (!best || score > bestScore) {
            best = c;
            bestScore = score;
            bestCoverage = coverage;
        }
    }
    if (!best)
        return empty();

    CategoryDecomposer result;
    result.m_separator = QChar(*best);
    result.m_splitPattern = splitPatternFor(QChar(*best));
    result.m_coverage = bestCoverage;

    QList<int> lengths;
    for (const QString &name : kept) {
        const QStringList pieces = name.split(*result.m_splitPattern);
        if (pieces.size() < 2)
            continue;
        const int length = int(trimmedView(pieces.first()).size());
        if (length != 0)
            lengths.append(length);
    }
    std::sort(lengths.begin(), lengths.end());
    result.m_typicalPrefixLength = lengths.isEmpty() ? 0 : lengths[lengths.size() / 2];
    return result;
}

CategoryDecomposition CategoryDecomposer::parse(const QString &name) const {
    const QString text = trimmedText(name);
    if (!m_splitPattern)
        return {QString(), text, name};
    QStringList pieces;
    for (const QString &piece : text.split(*m_splitPattern)) {
        const QString trimmed = trimmedText(piece);
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
    }
    if (pieces.size() < 2)
        return {QString(), text, name};

    const QString &first = pieces.first();
    const bool isShort = first.size() >= 2 && first.size() <= 5;
    const bool isCode = isShort && (CountryNames::lookup(first, QStringLiteral("en")).has_value() ||
                                    (first == first.toUpper() && hasAsciiUpper(first)));
    if (!isCode)
        return {QString(), text, name};
    const QString label = pieces.mid(1).join(QStringLiteral(" \u00B7 "));
    return {first.toUpper(), label.isEmpty() ? text : label, name};
}

} // namespace morvet
