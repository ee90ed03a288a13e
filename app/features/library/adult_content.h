#pragma once

#include <QString>
#include <QStringView>

namespace morvet {

// The fixed pattern that marks adult channels and titles, matched anywhere in
// a text without regard to letter case, with "\b" between ASCII word
// characters (A-Z, a-z, 0-9, _) and anything else.
inline constexpr char16_t kAdultPattern[] =
    u"(\\bxxx\\b|\\badult|\\berot|\\bporn|\\bhentai\\b|\\bnsfw\\b|\\b18\\+|\\+18\\b|\\b21\\+|\\+21\\b"
    u"|yeti(s|\u015F)kin|\\bjav\\b|brazzers|onlyfans|\\bnaughty\\b|\\+{3,})";

// True when the pattern is found in the text. Letters compare by simple
// upper-case folding: "YETISKIN" and "Yeti\u015Fkin" match, a Turkish dotted
// capital I (U+0130) is not an i, so "YET\u0130\u015EK\u0130N" does not.
bool matchesAdultPattern(QStringView text);

// The adult test of a catalogue item: the pattern is found in its name or,
// failing that, in its category name (empty when it has none). It does not
// depend on the adult filter setting.
inline bool isAdult(QStringView name, QStringView categoryName) {
    return matchesAdultPattern(name) || matchesAdultPattern(categoryName);
}

// The same for any catalogue record with name() and categoryName()
// (MediaItem).
template <class Item>
    requires requires(const Item &item) {
        QStringView(item.name());
        QStringView(item.categoryName());
    }
bool isAdult(const Item &item) {
    return isAdult(QStringView(item.name()), QStringView(item.categoryName()));
}

} // namespace morvet
