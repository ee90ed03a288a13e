#pragma once

// The descriptive tokens of a catalogue item for the related-titles index:
// "<prefix>:<value>" texts, each with the number of copies (its term weight)
// the item contributes.
//
//   kind     the kind's name                              1
//   cat      the normalised category name, when not empty 3
//   year     the year rounded down to a multiple of 5     2
//   genre    each genre of the detail, normalised         4
//   cast     each cast name of the detail, normalised     3
//   dir      each director of the detail, normalised      3
//   country  the detail's country, normalised             1
//   plot     each plot word                               1 per occurrence
//
// Kind, category and year come from the item; the rest from its cached
// detail. The plot words are the detail's plot when there is a detail, else
// the item's.

#include "features/sources/media_detail.h"
#include "features/sources/media_item.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <string>
#include <string_view>

namespace morvet {

// Lower-cased (the default Unicode mapping), every character other than a-z,
// 0-9, "çğıöşü" and the space deleted, each run of spaces made one "_"
// ("Science Fiction" -> "science_fiction", " Sci-Fi & Fantasy" ->
// "_scifi_fantasy").
QString normalizeRelatedTag(QStringView text);

// The plot words: the lower-cased text split into runs of
// [A-Za-zÇçĞğİıÖöŞşÜü0-9'], runs shorter than 3 dropped, stop words
// dropped, repetitions kept.
QStringList relatedPlotWords(QStringView text);

// Calls sink(token, copies) for every token of the item, in the table's
// order. The token view is valid only during the call.
class RelatedTokenizer {
public:
    template <class Sink>
    void tokens(const MediaItem &item, const MediaDetail *detail, Sink &&sink);

private:
    void begin(QStringView prefix);
    void appendNormalized(QStringView text);
    QStringView token() const { return QStringView(m_token.data(), qsizetype(m_token.size())); }
    template <class Sink>
    void plotTokens(QStringView plot, Sink &sink);

    std::u16string m_token;
    std::u16string m_lower;
};

// --- inline ---------------------------------------------------------------------

namespace related_detail {
// Lower-cases text into out (replacing it), as QString::toLower does.
void lowerInto(QStringView text, std::u16string &out);
// True for the characters of a plot word (on lower-cased text).
bool isWordChar(char16_t c);
bool isStopWord(std::u16string_view word);
// Appends the normalised text to out (scratch is a work buffer).
void appendNormalized(QStringView text, std::u16string &out, std::u16string &scratch);
} // namespace related_detail

template <class Sink>
void RelatedTokenizer::tokens(const MediaItem &item, const MediaDetail *detail, Sink &&sink) {
    begin(u"kind:");
    m_token += item.kind() == MediaKind::Live ? u"live" : item.kind() == MediaKind::Movie ? u"movie" : u"series";
    sink(token(), 1);
    if (!item.categoryName().isNull()) {
        begin(u"cat:");
        appendNormalized(item.categoryName());
        if (m_token.size() > 4)
            sink(token(), 3);
    }
    if (item.year()) {
        begin(u"year:");
        m_token += QString::number(*item.year() / 5 * 5).toStdU16String();
        sink(token(), 2);
    }
    if (!detail) {
        plotTokens(item.plot(), sink);
        return;
    }
    for (const QString &genre : detail->genres) {
        begin(u"genre:");
        appendNormalized(genre);
        sink(token(), 4);
    }
    for (const QString &name : detail->cast) {
        begin(u"cast:");
        appendNormalized(name);
        sink(token(), 3);
    }
    for (const QString &name : detail->directors) {
        begin(u"dir:");
        appendNormalized(name);
        sink(token(), 3);
    }
    if (!detail->country.isNull()) {
        begin(u"country:");
        appendNormalized(detail->country);
        sink(token(), 1);
    }
    plotTokens(detail->plot, sink);
}

template <class Sink>
void RelatedTokenizer::plotTokens(QStringView plot, Sink &sink) {
    if (plot.isEmpty())
        return;
    related_detail::lowerInto(plot, m_lower);
    const size_t n = m_lower.size();
    size_t i = 0;
    while (i < n) {
        while (i < n && !related_detail::isWordChar(m_lower[i]))
            ++i;
        const size_t start = i;
        while (i < n && related_detail::isWordChar(m_lower[i]))
            ++i;
        const size_t length = i - start;
        if (length < 3)
            continue;
        const std::u16string_view word(m_lower.data() + start, length);
        if (related_detail::isStopWord(word))
            continue;
        begin(u"plot:");
        m_token.append(word);
        sink(token(), 1);
    }
}

} // namespace morvet
