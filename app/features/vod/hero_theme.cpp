/*
 * Turns a category name into colours and an icon, and an icon into a drawable glyph. The name is
 * split into a label and a country code; the lower-cased label is searched for genre words, then
 * the code is looked up, and a hash of the full name supplies a hue when both fail. The tables are
 * constant, so equal names give equal themes. The icon number in a theme is only a key, which
 * heroIconGlyph() translates separately.
 */
#include "features/vod/hero_theme.h"

#include "features/sources/category_grouping.h"
#include "features/vod/featured_picker.h"

#include <QColor>

#include <array>
#include <initializer_list>

namespace morvet {

namespace {

// An initializer_list only points at its array. That array lives as long as the static table
// because each rule is brace-initialised in place; assigning a temporary list to the member later
// would leave it dangling.
struct TokenRule {
    std::initializer_list<const char16_t *> tokens;
    HeroTheme theme;
};

// Tried in order; within a rule its tokens in order. A token matches as a
// plain substring of the lower-cased label, so the order decides between
// rules ("müzikal" before "müzik", "ask" of romance before sports).
const std::array<TokenRule, 20> &tokenRules() {
    // Tokens must be written in lower case, as only the label is converted. The first hit wins:
    // "romantik komedi" takes the romance colours although "komedi" is in it too. The array size
    // has to follow the number of rules: one too many does not compile, one too few leaves an
    // empty rule that matches nothing.
    static const std::array<TokenRule, 20> rules{{
        {{u"korku", u"horror"}, {0xFF3A1F2E, 0xFF1E1018, 0xFF8B2D4C, 0xF0008}},
        {{u"gerilim", u"thriller", u"suspense"}, {0xFF2F1F3A, 0xFF181020, 0xFF7B4DA8, 0xF0292}},
        {{u"bilim kurgu", u"sci-fi", u"scifi", u"science fiction"}, {0xFF1F2D4A, 0xFF101830, 0xFF4DA8C7, 0xF0372}},
        {{u"fantastik", u"fantasy", u"fantezi"}, {0xFF2D1F4A, 0xFF181028, 0xFF9C6FE0, 0xF596}},
        {{u"aksiyon", u"action"}, {0xFF4A201F, 0xFF281010, 0xFFE07A4D, 0xF86B}},
        {{u"macera", u"adventure"}, {0xFF1F4A3A, 0xFF10281F, 0xFF52C99B, 0xF724}},
        {{u"sava\u015F", u"savas", u"war", u"tarih", u"history"}, {0xFF3D3A1F, 0xFF1E1C10, 0xFFB89E50, 0xF8BF}},
        {{u"romantik", u"romance", u"a\u015Fk", u"ask", u"love"}, {0xFF4A1F38, 0xFF26101C, 0xFFE85A98, 0xF738}},
        {{u"komedi", u"comedy"}, {0xFF4A3F1F, 0xFF26201C, 0xFFE0C04A, 0xF706}},
        {{u"drama"}, {0xFF1F2A4A, 0xFF101428, 0xFF6A8FCC, 0xF0229}},
        {{u"gizem", u"mystery", u"polisiye", u"crime", u"su\u00E7", u"suc"}, {0xFF1F2A3D, 0xFF10141F, 0xFF7596C7, 0xF013D}},
        {{u"belgesel", u"documentary", u"doku"}, {0xFF3D331F, 0xFF1E1810, 0xFFB8924D, 0xF00C6}},
        {{u"\u00E7izgi", u"cizgi", u"\u00E7ocuk", u"cocuk", u"kids", u"cartoon"}, {0xFF1F4A4A, 0xFF102626, 0xFF52D6D6, 0xF0247}},
        {{u"animasyon", u"animation", u"anime"}, {0xFF4A2F3A, 0xFF26181E, 0xFFE07591, 0xF5EF}},
        {{u"m\u00FCzikal", u"muzikal", u"musical"}, {0xFF3F1F4A, 0xFF1E1026, 0xFFC76FD6, 0xF8ED}},
        {{u"m\u00FCzik", u"muzik", u"music"}, {0xFF2F1F4A, 0xFF181028, 0xFF9C6FE0, 0xF851}},
        {{u"spor", u"sport"}, {0xFF1F3F4A, 0xFF102026, 0xFF52B8D6, 0xF01C7}},
        {{u"aile", u"family"}, {0xFF4A3320, 0xFF261A10, 0xFFD6A55C, 0xF733}},
        {{u"western", u"kovboy"}, {0xFF4A2F1F, 0xFF261810, 0xFFC78B4D, 0xF021D}},
        {{u"biyografi", u"biography", u"biopic"}, {0xFF2A3D4A, 0xFF141E26, 0xFF7DA8C7, 0xF006C}},
    }};
    return rules;
}

// Writes to theme only on a match and returns whether there was one. The comparison is
// case-sensitive, so the caller passes the code in upper case.
bool countryTheme(const QString &code, HeroTheme *theme) {
    struct Country {
        std::initializer_list<const char *> codes;
        HeroTheme theme;
    };
    static const std::array<Country, 7> countries{{
        {{"TR"}, {0xFF4A1F1F, 0xFF261010, 0xFFD64A52, 0xF8E7}},
        {{"US"}, {0xFF4A201F, 0xFF281010, 0xFFE07A4D, 0xF86B}},
        {{"GB", "RU"}, {0xFF1F2A4A, 0xFF101428, 0xFF6A8FCC, 0xF0229}},
        {{"FR", "IT", "KR", "ES"}, {0xFF4A1F38, 0xFF26101C, 0xFFE85A98, 0xF738}},
        {{"DE"}, {0xFF2F1F3A, 0xFF181020, 0xFF7B4DA8, 0xF0292}},
        {{"JP"}, {0xFF4A2F3A, 0xFF26181E, 0xFFE07591, 0xF5EF}},
        {{"IN"}, {0xFF3F1F4A, 0xFF1E1026, 0xFFC76FD6, 0xF8ED}},
    }};
    for (const Country &country : countries) {
        for (const char *c : country.codes) {
            if (code == QLatin1String(c)) {
                *theme = country.theme;
                return true;
            }
        }
    }
    return false;
}

// Qt expects each part from 0 to 1: hue 210 becomes about 0.583, and 359 stays just below 1. Alpha
// is left at its default, which is opaque.
QRgb hsl(int hue, double saturation, double lightness) {
    return QColor::fromHslF(hue / 360.0f, static_cast<float>(saturation), static_cast<float>(lightness)).rgba();
}

} // namespace

// The key needs char32_t because values such as 0xF0008 do not fit in 16 bits, while each glyph is
// a single UTF-16 unit. An icon without a row gets the film glyph, so a new icon in the theme
// tables needs a row here as well.
QString heroIconGlyph(char32_t icon) {
    struct Glyph {
        char32_t icon;
        char16_t glyph;
    };
    static constexpr std::array<Glyph, 22> glyphs{{
        {0xF0008, 0xE3A8}, // moon
        {0xF0292, 0xE8F5}, // crossed-out eye
        {0xF0372, 0xEBA5}, // rocket
        {0xF596, 0xE65F},  // sparkles
        {0xF86B, 0xE80E},  // flame
        {0xF724, 0xE87A},  // compass
        {0xF8BF, 0xEA3F},  // medal
        {0xF738, 0xE87D},  // heart
        {0xF706, 0xE815},  // smiling face
        {0xF0229, 0xEA66}, // theatre masks
        {0xF013D, 0xE8B6}, // magnifier
        {0xF00C6, 0xE04B}, // camera
        {0xF0247, 0xEB41}, // child
        {0xF5EF, 0xE3AE},  // brush
        {0xF8ED, 0xE405},  // music note
        {0xF851, 0xE030},  // music library
        {0xF01C7, 0xEA2F}, // ball
        {0xF733, 0xF1A2},  // family
        {0xF021D, 0xE3F7}, // landscape
        {0xF006C, 0xEA3E}, // biography
        {0xF8E7, 0xE02C},  // film
        {0xF874, 0xE8DA},  // film reel
    }};
    for (const Glyph &g : glyphs) {
        if (g.icon == icon)
            return QString(QChar(g.glyph));
    }
    return QString(QChar(char16_t(0xE02C)));
}

HeroTheme HeroThemeResolver::defaultTheme() { return {0xFF2A2A33, 0xFF3A3A47, 0xFFB3B3B3, 0xF8E7}; }

HeroTheme HeroThemeResolver::resolve(const QString &categoryName) {
    if (categoryName.trimmed().isEmpty())
        return defaultTheme();
    const CategoryGroup group = CategoryGrouping::parse(categoryName);
    // QString::toLower() ignores the system locale, so "SCI-FI" becomes "sci-fi" on a Turkish
    // system too.
    const QString label = group.label.toLower();
    for (const TokenRule &rule : tokenRules()) {
        for (const char16_t *token : rule.tokens) {
            if (label.contains(QStringView(token)))
                return rule.theme;
        }
    }
    HeroTheme theme;
    if (!group.code.isEmpty() && countryTheme(group.code.toUpper(), &theme))
        return theme;
    // An unsigned hash: its value is its own magnitude.
    const int hue = static_cast<int>(FeaturedPicker::textHash(categoryName) % 360u);
    // The three colours share the hue and differ only in saturation and lightness.
    return {hsl(hue, 0.45, 0.32), hsl(hue, 0.30, 0.42), hsl(hue, 0.55, 0.55), 0xF874};
}

} // namespace morvet
