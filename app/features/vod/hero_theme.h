#pragma once

#include <QRgb>
#include <QString>

namespace morvet {

// The colours and the icon of a category hero (opaque ARGB colours; the icon
// a code point of the Material Icons font).
struct HeroTheme {
    QRgb background = 0;
    QRgb background2 = 0;
    QRgb accent = 0;
    char32_t icon = 0;

    bool operator==(const HeroTheme &) const = default;
};

// The theme of a category from its name: a genre word in the label (the
// first rule of the table whose word it holds), else the country code in
// front, else colours derived from the name itself. No name: the grey one.
class HeroThemeResolver {
public:
    static HeroTheme resolve(const QString &categoryName);
    static HeroTheme defaultTheme();
};

// The glyph of the installed icon font that draws a theme's icon (its code
// point names the picture; the font on the system numbers the same pictures
// in the private-use plane of the BMP).
QString heroIconGlyph(char32_t icon);

} // namespace morvet
