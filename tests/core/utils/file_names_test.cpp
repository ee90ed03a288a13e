// Names made from titles (downloads, screenshots, saved photos) drop the
// characters that set the direction of the text: with U+202E a title shows a
// false extension ("Film\u202Egnp.exe" reads "Filmexe.png").
#include "core/utils/file_names.h"
#include "features/player/capture/download_names.h"
#include "shared/widgets/viewer/photo_saver.h"

#include <gtest/gtest.h>

using namespace morvet;

TEST(FileNames, DirectionControlsAreDropped) {
    const struct {
        const char16_t *title;
        const char16_t *name;      // the download and screenshot name
        const char16_t *photoName; // the saved photo's name
    } cases[] = {
        {u"Film\u202Egnp.exe", u"Filmgnp.exe", u"Filmgnp.exe"},
        {u"\u202Dabc\u202C", u"abc", u"abc"},
        {u"\u200Fفيلم\u200E 2024", u"فيلم 2024", u"فيلم 2024"},
        {u"a\u202Ab\u202Bc\u202Cd\u202De\u202Ef", u"abcdef", u"abcdef"},
        {u"a\u2066b\u2067c\u2068d\u2069e", u"abcde", u"abcde"},
        {u"a\u061Cb", u"ab", u"ab"},
        {u"\u202E\u2066", u"morvet", u"image"},       // nothing left
        {u"tab\tand\x07" u"bell", u"tab and_bell", u"tab and_bell"}, // other controls as before
        {u"\u200Bzero\u00A0width", u"\u200Bzero width", u"\u200Bzero width"}, // not a direction control
    };
    for (const auto &c : cases) {
        const QString title = QString::fromUtf16(c.title);
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(sanitize(title, QStringLiteral("morvet")), QString::fromUtf16(c.name));
        EXPECT_EQ(photoBaseName(title), QString::fromUtf16(c.photoName));
    }
}

TEST(FileNames, TheDirectionControls) {
    QString controls;
    for (char16_t u = 0; u < 0xFFFF; ++u) {
        if (isBidiControl(QChar(u)))
            controls.append(QChar(u));
    }
    EXPECT_EQ(controls, QString::fromUtf16(u"\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069"));
}
