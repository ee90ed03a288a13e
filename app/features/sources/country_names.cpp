#include "features/sources/country_names.h"

#include <QHash>

namespace morvet {

namespace {

struct CountryRow {
    const char *code;
    const char *english;
    const char *turkish;
};

// Keyed by upper-case code: ISO 3166-1 alpha-2 codes, "USA" and "UK" as
// second keys, "XK" for Kosovo, then four region keys.
const CountryRow kCountries[] = {
    {"TR", "Turkey", "Türkiye"},
    {"US", "United States", "ABD"},
    {"USA", "United States", "ABD"},
    {"UK", "United Kingdom", "Birleşik Krallık"},
    {"GB", "United Kingdom", "Birleşik Krallık"},
    {"DE", "Germany", "Almanya"},
    {"FR", "France", "Fransa"},
    {"IT", "Italy", "İtalya"},
    {"ES", "Spain", "İspanya"},
    {"PT", "Portugal", "Portekiz"},
    {"NL", "Netherlands", "Hollanda"},
    {"BE", "Belgium", "Belçika"},
    {"AT", "Austria", "Avusturya"},
    {"CH", "Switzerland", "İsviçre"},
    {"SE", "Sweden", "İsveç"},
    {"NO", "Norway", "Norveç"},
    {"DK", "Denmark", "Danimarka"},
    {"FI", "Finland", "Finlandiya"},
    {"IS", "Iceland", "İzlanda"},
    {"IE", "Ireland", "İrlanda"},
    {"PL", "Poland", "Polonya"},
    {"CZ", "Czechia", "Çekya"},
    {"SK", "Slovakia", "Slovakya"},
    {"HU", "Hungary", "Macaristan"},
    {"RO", "Romania", "Romanya"},
    {"BG", "Bulgaria", "Bulgaristan"},
    {"GR", "Greece", "Yunanistan"},
    {"AL", "Albania", "Arnavutluk"},
    {"MK", "North Macedonia", "Kuzey Makedonya"},
    {"RS", "Serbia", "Sırbistan"},
    {"HR", "Croatia", "Hırvatistan"},
    {"SI", "Slovenia", "Slovenya"},
    {"BA", "Bosnia & Herzegovina", "Bosna-Hersek"},
    {"ME", "Montenegro", "Karadağ"},
    {"XK", "Kosovo", "Kosova"},
    {"CY", "Cyprus", "Kıbrıs"},
    {"MT", "Malta", "Malta"},
    {"LU", "Luxembourg", "Lüksemburg"},
    {"LI", "Liechtenstein", "Liechtenstein"},
    {"EE", "Estonia", "Estonya"},
    {"LV", "Latvia", "Letonya"},
    {"LT", "Lithuania", "Litvanya"},
    {"RU", "Russia", "Rusya"},
    {"UA", "Ukraine", "Ukrayna"},
    {"BY", "Belarus", "Belarus"},
    {"MD", "Moldova", "Moldova"},
    {"KZ", "Kazakhstan", "Kazakistan"},
    {"UZ", "Uzbekistan", "Özbekistan"},
    {"KG", "Kyrgyzstan", "Kırgızistan"},
    {"TJ", "Tajikistan", "Tacikistan"},
    {"TM", "Turkmenistan", "Türkmenistan"},
    {"AZ", "Azerbaijan", "Azerbaycan"},
    {"GE", "Georgia", "Gürcistan"},
    {"AM", "Armenia", "Ermenistan"},
    {"IL", "Israel", "İsrail"},
    {"PS", "Palestine", "Filistin"},
    {"SA", "Saudi Arabia", "Suudi Arabistan"},
    {"AE", "UAE", "BAE"},
    {"QA", "Qatar", "Katar"},
    {"KW", "Kuwait", "Kuveyt"},
    {"BH", "Bahrain", "Bahreyn"},
    {"OM", "Oman", "Umman"},
    {"YE", "Yemen", "Yemen"},
    {"IQ", "Iraq", "Irak"},
    {"IR", "Iran", "İran"},
    {"SY", "Syria", "Suriye"},
    {"LB", "Lebanon", "Lübnan"},
    {"JO", "Jordan", "Ürdün"},
    {"EG", "Egypt", "Mısır"},
    {"LY", "Libya", "Libya"},
    {"TN", "Tunisia", "Tunus"},
    {"DZ", "Algeria", "Cezayir"},
    {"MA", "Morocco", "Fas"},
    {"SD", "Sudan", "Sudan"},
    {"ET", "Ethiopia", "Etiyopya"},
    {"KE", "Kenya", "Kenya"},
    {"NG", "Nigeria", "Nijerya"},
    {"ZA", "South Africa", "Güney Afrika"},
    {"IN", "India", "Hindistan"},
    {"PK", "Pakistan", "Pakistan"},
    {"BD", "Bangladesh", "Bangladeş"},
    {"LK", "Sri Lanka", "Sri Lanka"},
    {"NP", "Nepal", "Nepal"},
    {"AF", "Afghanistan", "Afganistan"},
    {"CN", "China", "Çin"},
    {"HK", "Hong Kong", "Hong Kong"},
    {"TW", "Taiwan", "Tayvan"},
    {"JP", "Japan", "Japonya"},
    {"KR", "South Korea", "Güney Kore"},
    {"KP", "North Korea", "Kuzey Kore"},
    {"TH", "Thailand", "Tayland"},
    {"VN", "Vietnam", "Vietnam"},
    {"PH", "Philippines", "Filipinler"},
    {"ID", "Indonesia", "Endonezya"},
    {"MY", "Malaysia", "Malezya"},
    {"SG", "Singapore", "Singapur"},
    {"AU", "Australia", "Avustralya"},
    {"NZ", "New Zealand", "Yeni Zelanda"},
    {"CA", "Canada", "Kanada"},
    {"MX", "Mexico", "Meksika"},
    {"GT", "Guatemala", "Guatemala"},
    {"CU", "Cuba", "Küba"},
    {"DO", "Dominican Republic", "Dominik Cumhuriyeti"},
    {"PR", "Puerto Rico", "Porto Riko"},
    {"CR", "Costa Rica", "Kosta Rika"},
    {"PA", "Panama", "Panama"},
    {"VE", "Venezuela", "Venezuela"},
    {"CO", "Colombia", "Kolombiya"},
    {"EC", "Ecuador", "Ekvador"},
    {"PE", "Peru", "Peru"},
    {"BR", "Brazil", "Brezilya"},
    {"AR", "Argentina", "Arjantin"},
    {"UY", "Uruguay", "Uruguay"},
    {"PY", "Paraguay", "Paraguay"},
    {"BO", "Bolivia", "Bolivya"},
    {"CL", "Chile", "Şili"},
    {"LATIN", "Latin America", "Latin Amerika"},
    {"EX-YU", "Former Yugoslavia", "Eski Yugoslavya"},
    {"EXYU", "Former Yugoslavia", "Eski Yugoslavya"},
    {"BALKAN", "Balkans", "Balkanlar"},
};

// ISO 3166-1 alpha-3 to alpha-2.
const std::pair<const char *, const char *> kAlpha3[] = {
    {"FIN", "FI"}, {"TUR", "TR"}, {"DEU", "DE"}, {"FRA", "FR"}, {"GBR", "GB"}, {"ESP", "ES"}, {"ITA", "IT"},
    {"POL", "PL"}, {"PRT", "PT"}, {"NLD", "NL"}, {"BEL", "BE"}, {"AUT", "AT"}, {"CHE", "CH"}, {"SWE", "SE"},
    {"NOR", "NO"}, {"DNK", "DK"}, {"IRL", "IE"}, {"ISL", "IS"}, {"CZE", "CZ"}, {"SVK", "SK"}, {"HUN", "HU"},
    {"ROU", "RO"}, {"BGR", "BG"}, {"GRC", "GR"}, {"ALB", "AL"}, {"MKD", "MK"}, {"SRB", "RS"}, {"HRV", "HR"},
    {"SVN", "SI"}, {"BIH", "BA"}, {"MNE", "ME"}, {"CYP", "CY"}, {"MLT", "MT"}, {"LUX", "LU"}, {"EST", "EE"},
    {"LVA", "LV"}, {"LTU", "LT"}, {"RUS", "RU"}, {"UKR", "UA"}, {"BLR", "BY"}, {"MDA", "MD"}, {"KAZ", "KZ"},
    {"UZB", "UZ"}, {"AZE", "AZ"}, {"GEO", "GE"}, {"ARM", "AM"}, {"ISR", "IL"}, {"SAU", "SA"}, {"ARE", "AE"},
    {"QAT", "QA"}, {"KWT", "KW"}, {"IRN", "IR"}, {"IRQ", "IQ"}, {"SYR", "SY"}, {"LBN", "LB"}, {"JOR", "JO"},
    {"EGY", "EG"}, {"LBY", "LY"}, {"TUN", "TN"}, {"DZA", "DZ"}, {"MAR", "MA"}, {"NGA", "NG"}, {"ZAF", "ZA"},
    {"KEN", "KE"}, {"ETH", "ET"}, {"IND", "IN"}, {"PAK", "PK"}, {"BGD", "BD"}, {"LKA", "LK"}, {"AFG", "AF"},
    {"CHN", "CN"}, {"HKG", "HK"}, {"TWN", "TW"}, {"JPN", "JP"}, {"KOR", "KR"}, {"PRK", "KP"}, {"THA", "TH"},
    {"VNM", "VN"}, {"PHL", "PH"}, {"IDN", "ID"}, {"MYS", "MY"}, {"SGP", "SG"}, {"AUS", "AU"}, {"NZL", "NZ"},
    {"CAN", "CA"}, {"MEX", "MX"}, {"CUB", "CU"}, {"DOM", "DO"}, {"PAN", "PA"}, {"VEN", "VE"}, {"COL", "CO"},
    {"ECU", "EC"}, {"PER", "PE"}, {"BRA", "BR"}, {"ARG", "AR"}, {"URY", "UY"}, {"PRY", "PY"}, {"BOL", "BO"},
    {"CHL", "CL"},
};

struct Tables {
    QHash<QString, QString> english;
    QHash<QString, QString> turkish;
    QHash<QString, QString> alpha3;

    Tables() {
        for (const CountryRow &row : kCountries) {
            english.insert(QString::fromUtf8(row.code), QString::fromUtf8(row.english));
            turkish.insert(QString::fromUtf8(row.code), QString::fromUtf8(row.turkish));
        }
        for (const auto &[alpha3Code, alpha2Code] : kAlpha3)
            alpha3.insert(QString::fromUtf8(alpha3Code), QString::fromUtf8(alpha2Code));
    }
};

const Tables &tables() {
    static const Tables instance;
    return instance;
}

} // namespace

std::optional<QString> CountryNames::lookup(const QString &code, const QString &language) {
    const QString key = code.toUpper();
    const Tables &t = tables();
    const QHash<QString, QString> &names = language.startsWith(QLatin1StringView("tr")) ? t.turkish : t.english;
    if (auto it = names.constFind(key); it != names.constEnd())
        return *it;
    if (auto a = t.alpha3.constFind(key); a != t.alpha3.constEnd())
        if (auto it = names.constFind(*a); it != names.constEnd())
            return *it;
    return std::nullopt;
}

QString CountryNames::labelWithCode(const QString &code, const QString &language) {
    const QString key = code.toUpper();
    if (const std::optional<QString> name = lookup(key, language))
        return *name + QStringLiteral(" - ") + key;
    return key;
}

} // namespace morvet
