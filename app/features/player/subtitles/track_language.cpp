/*
 * Turns a track's language code into a name to show. The code is cut to its primary part and
 * resolved to a Qt language, first through a short alias list and then by Qt itself. A language in
 * the table gets its translated name, and another one its name in its own language. When no name
 * is found the trimmed code comes back, so the result is empty only for blank input or the two
 * codes that name no language.
 */
#include "features/player/subtitles/track_language.h"

#include "core/l10n/locale_notifier.h"

#include <QLocale>

#include <array>
#include <utility>

namespace morvet {

namespace {

// The languages whose names the translation tables hold.
constexpr std::array kNamedLanguages{
    std::pair{QLocale::Albanian, trKey("language.sq")},
    std::pair{QLocale::Arabic, trKey("language.ar")},
    std::pair{QLocale::Armenian, trKey("language.hy")},
    std::pair{QLocale::Azerbaijani, trKey("language.az")},
    std::pair{QLocale::Bangla, trKey("language.bn")},
    std::pair{QLocale::Basque, trKey("language.eu")},
    std::pair{QLocale::Belarusian, trKey("language.be")},
    std::pair{QLocale::Bosnian, trKey("language.bs")},
    std::pair{QLocale::Bulgarian, trKey("language.bg")},
    std::pair{QLocale::Cantonese, trKey("language.yue")},
    std::pair{QLocale::Catalan, trKey("language.ca")},
    std::pair{QLocale::Chinese, trKey("language.zh")},
    std::pair{QLocale::Croatian, trKey("language.hr")},
    std::pair{QLocale::Czech, trKey("language.cs")},
    std::pair{QLocale::Danish, trKey("language.da")},
    std::pair{QLocale::Dutch, trKey("language.nl")},
    std::pair{QLocale::English, trKey("language.en")},
    std::pair{QLocale::Estonian, trKey("language.et")},
    std::pair{QLocale::Filipino, trKey("language.fil")},
    std::pair{QLocale::Finnish, trKey("language.fi")},
    std::pair{QLocale::French, trKey("language.fr")},
    std::pair{QLocale::Galician, trKey("language.gl")},
    std::pair{QLocale::Georgian, trKey("language.ka")},
    std::pair{QLocale::German, trKey("language.de")},
    std::pair{QLocale::Greek, trKey("language.el")},
    std::pair{QLocale::Hebrew, trKey("language.he")},
    std::pair{QLocale::Hindi, trKey("language.hi")},
    std::pair{QLocale::Hungarian, trKey("language.hu")},
    std::pair{QLocale::Icelandic, trKey("language.is")},
    std::pair{QLocale::Indonesian, trKey("language.id")},
    std::pair{QLocale::Italian, trKey("language.it")},
    std::pair{QLocale::Japanese, trKey("language.ja")},
    std::pair{QLocale::Kazakh, trKey("language.kk")},
    std::pair{QLocale::Korean, trKey("language.ko")},
    std::pair{QLocale::Kurdish, trKey("language.ku")},
    std::pair{QLocale::Latvian, trKey("language.lv")},
    std::pair{QLocale::Lithuanian, trKey("language.lt")},
    std::pair{QLocale::Macedonian, trKey("language.mk")},
    std::pair{QLocale::Malay, trKey("language.ms")},
    std::pair{QLocale::Malayalam, trKey("language.ml")},
    std::pair{QLocale::NorwegianBokmal, trKey("language.no")},
    std::pair{QLocale::NorwegianNynorsk, trKey("language.no")},
    std::pair{QLocale::Persian, trKey("language.fa")},
    std::pair{QLocale::Polish, trKey("language.pl")},
    std::pair{QLocale::Portuguese, trKey("language.pt")},
    std::pair{QLocale::Punjabi, trKey("language.pa")},
    std::pair{QLocale::Romanian, trKey("language.ro")},
    std::pair{QLocale::Russian, trKey("language.ru")},
    std::pair{QLocale::Serbian, trKey("language.sr")},
    std::pair{QLocale::Slovak, trKey("language.sk")},
    std::pair{QLocale::Slovenian, trKey("language.sl")},
    std::pair{QLocale::Spanish, trKey("language.es")},
    std::pair{QLocale::Swedish, trKey("language.sv")},
    std::pair{QLocale::Tamil, trKey("language.ta")},
    std::pair{QLocale::Telugu, trKey("language.te")},
    std::pair{QLocale::Thai, trKey("language.th")},
    std::pair{QLocale::Turkish, trKey("language.tr")},
    std::pair{QLocale::Ukrainian, trKey("language.uk")},
    std::pair{QLocale::Urdu, trKey("language.ur")},
    std::pair{QLocale::Uzbek, trKey("language.uz")},
    std::pair{QLocale::Vietnamese, trKey("language.vi")},
};

// Codes that containers write and Qt does not know: the ISO 639-2 code of
// Norwegian as a whole, Tagalog's, and the old bibliographic codes of Serbian
// and Croatian.
QLocale::Language languageOf(const QString &code) {
    // These are matched before Qt is asked.
    static const std::array<std::pair<QLatin1String, QLocale::Language>, 4> aliases{{
        {QLatin1String("nor"), QLocale::NorwegianBokmal},
        {QLatin1String("tgl"), QLocale::Filipino},
        {QLatin1String("scc"), QLocale::Serbian},
        {QLatin1String("scr"), QLocale::Croatian},
    }};
    for (const auto &[alias, language] : aliases) {
        // Case does not matter, so "NOR" is found as well as "nor".
        if (code.compare(alias, Qt::CaseInsensitive) == 0)
            return language;
    }
    // Qt knows two-letter and three-letter codes, so "de" and "deu" both give German. A code it
    // does not know gives AnyLanguage, which the caller checks for.
    return QLocale::codeToLanguage(code);
}

// The language's name in its own language, its first letter a capital as at
// the start of a label; empty when Qt has no texts of that language.
QString ownName(QLocale::Language language) {
    const QLocale locale(language);
    // QLocale falls back to another locale when it has no data for the language. Without this
    // check the name of that other language would be returned.
    if (locale.language() != language)
        return {};
    QString name = locale.nativeLanguageName();
    // The locale's own case rules are used for the capital, as in "brezhoneg" becoming
    // "Brezhoneg"; a script without capitals stays as it is.
    if (!name.isEmpty())
        name.replace(0, 1, locale.toUpper(name.left(1)));
    return name;
}

} // namespace

QString trackLanguageName(const QString &code) {
    const QString trimmed = code.trimmed();
    // In ISO 639-2 "und" means undetermined and "zxx" means no linguistic content. Neither is
    // worth a label, so the caller gets an empty string.
    if (trimmed.compare(QLatin1String("und"), Qt::CaseInsensitive) == 0 ||
        trimmed.compare(QLatin1String("zxx"), Qt::CaseInsensitive) == 0)
        return {};
    // "pt-BR", "zh_Hans": the language is the first part.
    qsizetype end = 0;
    // Without a separator the end reaches the full length and the whole code is the primary part.
    // A code that starts with a separator gives an empty part, which resolves to no language.
    while (end < trimmed.size() && trimmed.at(end) != u'-' && trimmed.at(end) != u'_')
        ++end;
    const QString primary = trimmed.left(end);
    const QLocale::Language language = languageOf(primary);
    // The whole trimmed code is returned here, not just its first part, so an unknown code keeps
    // its region or script in the label.
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return trimmed;
    // The region plays no part in the name: "pt-BR" and "pt" both show as Portuguese. Bokmål and
    // Nynorsk have an entry each with the same key, so "nor" and "nn" read alike. The text is
    // looked up on each call and not kept here.
    for (const auto &[named, key] : kNamedLanguages) {
        if (named == language)
            return morvet::tr(QString::fromLatin1(key));
    }
    // Reached by languages that Qt knows but the table does not hold. If Qt has no name for one
    // either, the code itself is the label.
    const QString own = ownName(language);
    return own.isEmpty() ? trimmed : own;
}

} // namespace morvet
