/*
 * Builds a whole made-up IPTV catalogue in memory and renders it as panel JSON, an XMLTV guide,
 * TMDB replies and picture captions. The constructor fills the channel, movie and series lists
 * from word tables with one seeded generator; the const methods afterwards only read them. Details
 * not kept in the lists, such as plots, cast and schedules, are drawn again on each call from a
 * generator seeded with the item's id, so repeated calls agree. Ids are plain offsets from list
 * positions, which lets a lookup, an artwork name or a TMDB id lead back to its item without an
 * index.
 */
#include "tools/try_catalogue.h"

#include "features/tmdb/title_cleaning.h"
#include "support/fake_tmdb.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <random>
#include <vector>

namespace morvet::trytool {

namespace {

// --- randomness ---------------------------------------------------------

// A fixed generator, so that one size always gives one catalogue.
class Rng {
public:
    // Results depend on the seed and on the number and order of draws made so far. A draw added or
    // removed anywhere shifts the values after it for the same generator, so even a small change
    // in the middle can give a different catalogue.
    explicit Rng(quint64 seed) : m_engine(seed) {}
    // lo..hi, both included
    int range(int lo, int hi) { return lo + int(m_engine() % quint64(hi - lo + 1)); }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The result is
    // at least 0 and below 1, so chance(0) never succeeds and chance(1) does every time.
    double unit() { return double(m_engine() >> 11) / double(quint64(1) << 53); }
    bool chance(double p) { return unit() < p; }
    // The list must not be empty: range(0, -1) would take a remainder by zero. Callers with lists
    // that can be empty, such as showFor() with the movies, test for that first.
    template <class T>
    const T &pick(const std::vector<T> &from) {
        return from[size_t(range(0, int(from.size()) - 1))];
    }
    const char *pick(std::initializer_list<const char *> from) {
        return *(from.begin() + range(0, int(from.size()) - 1));
    }

private:
    std::mt19937_64 m_engine;
};

// Scrambles two numbers into one well-spread value. It mostly turns an item's id and a small
// constant into a seed; the constant differs by use (11 for the series list, 23 for a movie's
// details, 31 for a series' details), so one item gets unrelated draws in each reply. It also
// makes choices that must not consume a draw.
quint64 mix(quint64 a, quint64 b) {
    quint64 x = a * 0x9E3779B97F4A7C15ULL ^ (b + 0x632BE59BD9B4E019ULL + (a << 6) + (a >> 2));
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ULL;
    return x ^ (x >> 29);
}

QString u8(const char *text) { return QString::fromUtf8(text); }

QStringList u8List(std::initializer_list<const char *> texts) {
    QStringList out;
    for (const char *t : texts)
        out.append(u8(t));
    return out;
}

// --- languages ----------------------------------------------------------

enum Lang { En, Tr, De, Fr, Ar, Ru, Zh, Ja, Ko, El, Hi, Nl, It, Es, Pl, LangCount };

// One language's word lists. All three lists need at least one entry, because makeTitle() draws
// from each of them for every title, whether or not the chosen pattern uses the word.
struct Language {
    const char *code;     // XMLTV and TMDB language
    const char *country;  // TMDB production country
    QStringList adjectives;
    QStringList nouns;
    QStringList patterns; // {a} adjective, {n} noun, {m} second noun, {k} number
};

// Rows are found by position, so their order must be that of the Lang enum: languages()[Tr] has to
// be the "tr" row. The array is built on the first call and shared from then on.
const std::array<Language, LangCount> &languages() {
    static const std::array<Language, LangCount> table = {{
        {"en", "US",
         u8List({"Silent", "Broken", "Last", "Hidden", "Dark", "Lost", "Golden", "Crimson", "Frozen", "Burning",
                 "Endless", "Forgotten", "Wild", "Secret", "Bitter", "Final", "Iron", "Midnight", "Scarlet", "Hollow",
                 "Savage", "Quiet", "Restless", "Electric", "Northern", "Distant", "Little", "Brave", "Perfect",
                 "Invisible"}),
         u8List({"River", "Kingdom", "Horizon", "Empire", "Garden", "Storm", "Shadow", "Harbor", "Letter", "Promise",
                 "Frontier", "Mirror", "Signal", "Orchard", "Voyage", "Winter", "Summer", "Witness", "Island",
                 "Machine", "Prophecy", "Compass", "Lighthouse", "Heist", "Protocol", "Inheritance", "Detective",
                 "Stranger", "Daughter", "Symphony", "Assignment", "Valley"}),
         u8List({"The {a} {n}", "{a} {n}", "The {n} of the {m}", "The Last {n}", "{n} Rising",
                 "Beyond the {n}", "The {a} {n} {k}", "{n}: The {a} {m}", "Return of the {n}", "Under the {a} {n}",
                 "The {n} and the {m}"})},
        {"tr", "TR",
         u8List({"Kara", "Yalnız", "Son", "Sessiz", "Kayıp", "Eski", "Yeşil", "Derin", "Kırık", "Gizli", "Soğuk",
                 "Uzak", "Kızıl", "Çılgın", "Güzel", "Büyük", "Küçük", "Ölümsüz"}),
         u8List({"Sevda", "Vadi", "Gece", "Yolculuk", "Aşk", "Masal", "Gölge", "Deniz", "Rüzgâr", "Yemin", "Sır",
                 "Kış", "Bahar", "Eşkıya", "Hasret", "Şafak", "Çığlık", "Düğün", "Mahalle", "Yalı", "Konak", "Sürgün"}),
         u8List({"{a} {n}", "{n} ve {m}", "İstanbul'da {n}", "Bir {n} Hikâyesi", "{a} {n} {k}", "{n} Günleri",
                 "{n} Zamanı", "Şimdi {a} {n}"})},
        {"de", "DE",
         u8List({"Dunkle", "Letzte", "Stille", "Verlorene", "Kalte", "Goldene", "Wilde", "Geheime"}),
         u8List({"Nacht", "Reise", "Grenze", "Stadt", "Spur", "Liebe", "Zeit", "Wahrheit", "Küste", "Erbschaft"}),
         u8List({"Die {a} {n}", "{n} ohne {m}", "Die {n} von Hamburg", "{a} {n} {k}"})},
        {"fr", "FR",
         u8List({"Dernière", "Belle", "Longue", "Petite", "Grande", "Douce", "Folle"}),
         u8List({"Nuit", "Promesse", "Vague", "Saison", "Route", "Chambre", "Lettre", "Rencontre"}),
         u8List({"La {a} {n}", "Une {n} à Paris", "{n} et {m}", "La {n} {k}"})},
        {"ar", "EG",
         u8List({"الأخير", "الغريب", "الصامت", "الكبير", "المفقود", "الذهبي", "البعيد"}),
         u8List({"الطريق", "ليلة", "الصحراء", "حكاية", "المدينة", "رحلة", "ظل", "القمر", "البحر", "الحب", "النهر",
                 "السر"}),
         u8List({"{n} {a}", "{n} و{m}", "{n} {a} {k}", "عودة {n}"})},
        {"ru", "RU",
         u8List({"Тёмный", "Последний", "Тихий", "Белый", "Холодный", "Далёкий", "Красный", "Чужой"}),
         u8List({"Лес", "Город", "Герой", "Путь", "Берег", "Мост", "Сад", "Брат", "Дом", "Поезд"}),
         u8List({"{a} {n}", "{n} {k}", "{a} {n}: Возвращение", "{n} и {m}"})},
        {"zh", "CN",
         u8List({"无间", "风云", "江湖", "长城", "英雄", "卧虎", "大话", "流浪", "少林", "红色"}),
         u8List({"夜宴", "传说", "往事", "之战", "归来", "迷城", "少年", "地球", "功夫", "探案"}),
         u8List({"{a}{n}", "{a}{n}{k}", "{a}{n}之{m}"})},
        {"ja", "JP",
         u8List({"夏の", "夜の", "空の", "海の", "君の", "風の", "星の", "東京の", "京都の", "桜の"}),
         u8List({"物語", "約束", "記憶", "旅", "名前", "秘密", "彼方", "季節", "手紙"}),
         u8List({"{a}{n}", "{a}{n} {k}", "{a}{n}と{m}"})},
        {"ko", "KR",
         u8List({"밤의", "도시의", "바다의", "여름의", "서울의", "마지막", "비밀의"}),
         u8List({"전쟁", "사랑", "약속", "그림자", "계절", "기억", "여행", "편지"}),
         u8List({"{a} {n}", "{a} {n} {k}", "{n}과 {m}"})},
        {"el", "GR",
         u8List({"Χαμένη", "Τελευταία", "Μεγάλη", "Σιωπηλή"}),
         u8List({"Νύχτα", "Αγάπη", "Θάλασσα", "Πόλη", "Ιστορία"}),
         u8List({"Η {a} {n}", "{n} {k}"})},
        {"hi", "IN",
         u8List({"Dil", "Mera", "Pyaar", "Dilwale", "Sapno Ka", "Zindagi"}),
         u8List({"Safar", "Junoon", "Dosti", "Kismat", "Raja", "Express", "Sitara"}),
         u8List({"{a} {n}", "{n} {k}", "{a} Ka {n}"})},
        {"nl", "NL", u8List({"Stille", "Laatste", "Donkere"}), u8List({"Nacht", "Haven", "Reis", "Storm"}),
         u8List({"De {a} {n}", "{n} {k}"})},
        {"it", "IT", u8List({"Ultima", "Grande", "Dolce", "Bella"}), u8List({"Notte", "Estate", "Strada", "Famiglia"}),
         u8List({"La {a} {n}", "{n} a Roma", "{n} {k}"})},
        {"es", "ES", u8List({"Última", "Oscura", "Larga", "Bella"}), u8List({"Noche", "Casa", "Frontera", "Herencia"}),
         u8List({"La {a} {n}", "{n} en Madrid", "{n} {k}"})},
        {"pl", "PL", u8List({"Ostatnia", "Cicha", "Ciemna"}), u8List({"Noc", "Droga", "Granica", "Rodzina"}),
         u8List({"{a} {n}", "{n} {k}"})},
    }};
    return table;
}

// Fills one random pattern of the language. "{n}: The {a} {m}" may become "River: The Silent
// Storm". The two nouns are drawn independently and can be the same word.
QString makeTitle(Rng &rng, int lang) {
    const Language &l = languages()[size_t(lang)];
    QString title = l.patterns[rng.range(0, int(l.patterns.size()) - 1)];
    // Every replacement value is drawn even if its mark is absent from the pattern, so a title
    // costs five draws whichever pattern was picked.
    title.replace(QLatin1String("{a}"), l.adjectives[rng.range(0, int(l.adjectives.size()) - 1)]);
    title.replace(QLatin1String("{n}"), l.nouns[rng.range(0, int(l.nouns.size()) - 1)]);
    title.replace(QLatin1String("{m}"), l.nouns[rng.range(0, int(l.nouns.size()) - 1)]);
    title.replace(QLatin1String("{k}"), QString::number(rng.range(2, 4)));
    return title;
}

// --- live channels ------------------------------------------------------

struct LiveGroup {
    // One category of a country. The order of its channels matters when the quota is small, since
    // names are taken from the front.
    const char *label;
    Genre genre;
    std::vector<const char *> channels;
};

// The weight is a share of the sum over all countries, not a percentage. The groups become
// consecutive categories, in the order written here.
struct LiveCountry {
    const char *code;   // category prefix
    const char *prefix; // channel name prefix
    Lang language;
    int weight;
    std::vector<LiveGroup> groups;
};

// Order counts here in two ways: channel and category ids are handed out from top to bottom, and
// the last country takes whatever the rounded-down shares of the others leave over. A row inserted
// in the middle therefore renumbers everything below it.
const std::vector<LiveCountry> &liveCountries() {
    static const std::vector<LiveCountry> table = {
        {"TR", "TR: ", Tr, 25,
         {{"ULUSAL", Genre::General,
           {"TRT 1", "Kanal D", "Show TV", "Star TV", "ATV", "NOW", "TV8", "TV8.5", "Kanal 7", "Beyaz TV", "Teve2",
            "360", "TLC", "DMAX", "TV 100"}},
          {"HABER", Genre::News,
           {"TRT Haber", "Habertürk", "CNN Türk", "NTV", "Halk TV", "Sözcü TV", "TGRT Haber", "A Haber", "Ülke TV",
            "Tele1", "Bloomberg HT", "TV100 Haber"}},
          {"SPOR", Genre::Sports,
           {"beIN SPORTS 1", "beIN SPORTS 2", "beIN SPORTS 3", "beIN SPORTS 4", "beIN SPORTS 5", "beIN SPORTS HABER",
            "S Sport", "S Sport 2", "TRT Spor", "TRT Spor Yıldız", "Tivibu Spor 1", "Tivibu Spor 2", "Exxen Spor 1",
            "A Spor", "Eurosport 1", "GS TV", "FB TV", "BJK TV"}},
          {"SİNEMA", Genre::Movies,
           {"beIN MOVIES Premiere", "beIN MOVIES Action", "Sinema TV", "Sinema Aile", "Sinema Yerli", "FX",
            "Movie Smart Premium", "Dizi Smart Max"}},
          {"BELGESEL", Genre::Documentary,
           {"TRT Belgesel", "National Geographic", "Nat Geo Wild", "Discovery Channel", "Yaban TV", "Av TV",
            "History"}},
          {"ÇOCUK", Genre::Kids,
           {"TRT Çocuk", "Minika Çocuk", "Minika GO", "Cartoon Network", "Disney Junior", "Nickelodeon", "Baby TV",
            "Cartoonito"}},
          {"MÜZİK", Genre::Music, {"Power Türk", "Kral Pop", "Number1 Türk", "Dream Türk", "Kral TV", "Power TV"}},
          {"YEREL", Genre::Local,
           {"Kanal 23 Elazığ", "Ege TV", "Kanal 33 Mersin", "Olay TV Gaziantep", "Kanal 26 Eskişehir", "AS TV Bursa",
            "Kocaeli TV", "Kanal 3 Afyon", "Karadeniz TV Trabzon"}},
          {"DİNİ", Genre::Religious, {"Diyanet TV", "Semerkand TV", "Lalegül TV"}}}},
        {"UK", "UK| ", En, 12,
         {{"ENTERTAINMENT", Genre::General,
           {"BBC One", "BBC Two", "ITV 1", "ITV 2", "Channel 4", "Channel 5", "E4", "More4", "Dave", "Sky Showcase",
            "Sky Max", "Gold", "Comedy Central"}},
          {"NEWS", Genre::News,
           {"BBC News", "Sky News", "GB News", "CNN International", "Al Jazeera English", "Bloomberg", "CNBC Europe"}},
          {"SPORTS", Genre::Sports,
           {"Sky Sports Main Event", "Sky Sports Premier League", "Sky Sports Football", "Sky Sports Cricket",
            "Sky Sports F1", "TNT Sports 1", "TNT Sports 2", "Eurosport 1", "Premier Sports 1", "LaLiga TV"}},
          {"MOVIES", Genre::Movies,
           {"Sky Cinema Premiere", "Sky Cinema Action", "Sky Cinema Comedy", "Film4", "Sky Cinema Family"}},
          {"KIDS", Genre::Kids, {"CBBC", "CBeebies", "Cartoon Network UK", "Nick Jr", "Boomerang"}},
          {"DOCUMENTARY", Genre::Documentary,
           {"Discovery", "National Geographic UK", "History UK", "Sky Nature", "Sky Documentaries"}}}},
        {"DE", "|DE| ", De, 8,
         {{"ALLGEMEIN", Genre::General,
           {"Das Erste", "ZDF", "RTL", "SAT.1", "ProSieben", "VOX", "kabel eins", "RTL Zwei", "3sat", "arte"}},
          {"NACHRICHTEN", Genre::News, {"tagesschau24", "n-tv", "WELT", "phoenix", "euronews Deutsch"}},
          {"SPORT", Genre::Sports,
           {"Sky Sport Bundesliga 1", "Sky Sport Top Event", "DAZN 1", "DAZN 2", "Sport1", "Eurosport 2"}},
          {"KINDER", Genre::Kids, {"KiKA", "Super RTL", "Disney Channel", "Nick"}}}},
        {"FR", "FR: ", Fr, 7,
         {{"GÉNÉRALISTE", Genre::General, {"TF1", "France 2", "France 3", "M6", "Canal+", "France 5", "W9", "TMC"}},
          {"INFOS", Genre::News, {"BFM TV", "CNews", "franceinfo", "LCI", "France 24"}},
          {"SPORT", Genre::Sports, {"RMC Sport 1", "beIN SPORTS 1 France", "L'Équipe", "Canal+ Sport"}},
          {"JEUNESSE", Genre::Kids, {"Gulli", "Canal J", "TiJi"}}}},
        {"AR", "AR: ", Ar, 10,
         {{"أخبار", Genre::News,
           {"الجزيرة", "الجزيرة مباشر", "العربية", "العربية الحدث", "سكاي نيوز عربية", "الشرق للأخبار"}},
          {"رياضة", Genre::Sports,
           {"beIN SPORTS 1 HD", "beIN SPORTS 2 HD", "أبوظبي الرياضية 1", "دبي الرياضية", "الكأس 1", "SSC 1"}},
          {"عام", Genre::General,
           {"MBC 1", "MBC 2", "MBC 4", "MBC Drama", "MBC مصر", "روتانا سينما", "روتانا خليجية", "قناة السعودية",
            "دبي", "أبوظبي", "الشارقة"}},
          {"أطفال", Genre::Kids, {"MBC 3", "Spacetoon", "طيور الجنة", "ماجد"}},
          {"ديني", Genre::Religious, {"القرآن الكريم", "السنة النبوية", "اقرأ"}}}},
        {"RU", "RU: ", Ru, 7,
         {{"НОВОСТИ", Genre::News, {"Россия 24", "RT", "Euronews Russian", "Известия"}},
          {"ОБЩИЕ", Genre::General,
           {"Первый канал", "Россия 1", "НТВ", "СТС", "ТНТ", "Пятница!", "РЕН ТВ", "ТВ-3", "Домашний"}},
          {"СПОРТ", Genre::Sports, {"Матч ТВ", "Матч! Футбол 1", "Матч! Арена", "Старт"}},
          {"КИНО", Genre::Movies, {"Дом кино", "Кинохит", "Киносемья", "TV1000 Русское кино"}},
          {"ДЕТСКИЕ", Genre::Kids, {"Карусель", "Мульт", "СТС Kids"}}}},
        {"US", "US: ", En, 12,
         {{"NEWS", Genre::News, {"CNN", "FOX News", "MSNBC", "CNBC", "Bloomberg TV", "NewsNation"}},
          {"SPORTS", Genre::Sports, {"ESPN", "ESPN 2", "FS1", "NBA TV", "NFL Network", "MLB Network", "NHL Network"}},
          {"ENTERTAINMENT", Genre::General,
           {"NBC", "CBS", "ABC", "FOX", "AMC", "TNT", "TBS", "USA Network", "Bravo", "FX"}},
          {"MOVIES", Genre::Movies, {"HBO", "HBO 2", "Cinemax", "Showtime", "Starz", "TCM"}},
          {"KIDS", Genre::Kids, {"Nickelodeon", "Disney Channel", "Cartoon Network", "PBS Kids"}},
          {"DOCUMENTARY", Genre::Documentary,
           {"Discovery Channel", "History", "Nat Geo", "Animal Planet", "Smithsonian Channel"}}}},
        {"CN", "CN: ", Zh, 3,
         {{"综合", Genre::General,
           {"CCTV-1 综合", "CCTV-2 财经", "CCTV-3 综艺", "CCTV-4 中文国际", "CCTV-6 电影", "CCTV-8 电视剧", "湖南卫视",
            "浙江卫视", "东方卫视", "江苏卫视", "北京卫视"}},
          {"新闻", Genre::News, {"CCTV-13 新闻", "凤凰卫视资讯台", "凤凰卫视中文台"}},
          {"体育", Genre::Sports, {"CCTV-5 体育", "CCTV-5+ 体育赛事", "广东体育"}}}},
        {"JP", "JP: ", Ja, 2,
         {{"総合", Genre::General,
           {"NHK総合", "NHK Eテレ", "日本テレビ", "テレビ朝日", "TBS", "テレビ東京", "フジテレビ"}},
          {"BS", Genre::General, {"BS日テレ", "BS朝日", "BS-TBS"}}}},
        {"KR", "KR: ", Ko, 2,
         {{"종합", Genre::General, {"KBS1", "KBS2", "MBC", "SBS", "EBS1"}},
          {"드라마", Genre::Series, {"tvN", "JTBC", "OCN", "TV CHOSUN"}},
          {"뉴스", Genre::News, {"YTN", "연합뉴스TV", "MBN"}}}},
        {"GR", "GR: ", El, 2,
         {{"ΕΙΔΗΣΕΙΣ", Genre::News, {"ΕΡΤ News", "ΣΚΑΪ", "Action 24"}},
          {"ΨΥΧΑΓΩΓΙΑ", Genre::General, {"ΕΡΤ1", "ΕΡΤ2", "ANT1", "Star Channel", "Alpha", "Open"}}}},
        {"IN", "IN: ", Hi, 3,
         {{"HINDI", Genre::General, {"Star Plus", "Zee TV", "Sony SAB", "Colors TV", "Sony TV", "स्टार भारत"}},
          {"NEWS", Genre::News, {"Aaj Tak", "NDTV India", "Republic Bharat", "ABP News", "India TV"}}}},
        {"NL", "NL: ", Nl, 2,
         {{"ALGEMEEN", Genre::General, {"NPO 1", "NPO 2", "NPO 3", "RTL 4", "RTL 5", "SBS6", "Veronica"}},
          {"SPORT", Genre::Sports, {"ESPN 1 NL", "Ziggo Sport", "Viaplay TV"}}}},
        {"IT", "IT: ", It, 2,
         {{"GENERALI", Genre::General, {"Rai 1", "Rai 2", "Rai 3", "Canale 5", "Italia 1", "Rete 4", "La7"}},
          {"SPORT", Genre::Sports, {"Sky Sport Uno", "Sky Sport Calcio", "DAZN IT", "Rai Sport"}}}},
        {"ES", "ES - ", Es, 2,
         {{"GENERALES", Genre::General, {"La 1", "La 2", "Antena 3", "Cuatro", "Telecinco", "laSexta"}},
          {"DEPORTES", Genre::Sports, {"Movistar LaLiga", "DAZN LaLiga", "Movistar Deportes", "Teledeporte"}}}},
        {"PL", "PL: ", Pl, 2,
         {{"OGÓLNE", Genre::General, {"TVP 1", "TVP 2", "Polsat", "TVN", "TV4"}},
          {"SPORT", Genre::Sports, {"Canal+ Sport", "Polsat Sport", "Eleven Sports 1"}}}},
        {"XXX", "XXX: ", En, 1,
         {{"ADULT 18+", Genre::Adult, {"Adult Channel 1", "Adult Channel 2", "Night Club", "Red Room"}},
          {"FOR ADULTS +18", Genre::Adult, {"Late Night", "After Dark"}}}},
    };
    return table;
}

// Quality and feed variants of one channel; the second value says whether
// the variant has a guide id of its own (else it shares its base's).
const std::vector<std::pair<const char *, bool>> &variants() {
    // The constructor uses one entry per round over a country's channels. The first round thus
    // gives " HD" names, and the bare name comes only in the eighth. After the eleven entries the
    // list starts again with a feed number added.
    static const std::vector<std::pair<const char *, bool>> table = {
        {" HD", false},      {" FHD", false},  {" SD", false},     {" 4K", true},
        {" HEVC", false},    {" +1", true},    {" (Backup)", false}, {"", false},
        {" ᴴᴰ", false},      {" RAW", false},
        {" FHD 1080p 50FPS (Backup Feed 2) [Multi-Audio]", false},
    };
    return table;
}

// A guide id part: Latin letters without their accents ("Habertürk" ->
// "haberturk"); a name in another script gets a number of its own.
QString slug(const QString &text) {
    // Compatibility decomposition splits an accented letter into its base letter and a mark, and
    // the mark is then dropped by the range test, as are spaces and punctuation. The dotless i has
    // no such decomposition and needs its own branch.
    QString out;
    for (const QChar c : text.normalized(QString::NormalizationForm_KD).toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out.append(c);
        else if (c == u'\u0131') // dotless i
            out.append(u'i');
    }
    // Fewer than two Latin letters are too little to tell names apart: a name in Arabic script
    // with a digit would shrink to just that digit. Such names get "tv" and a number from 0 to
    // 99999 taken from the hash of the full text, so the same name gives the same id.
    if (out.count(QRegularExpression(QStringLiteral("[a-z]"))) < 2)
        return QStringLiteral("tv%1").arg(qHash(text) % 100000);
    return out;
}

// --- movies and series --------------------------------------------------

struct VodGroup {
    // The language is that of the titles and plots and need not match the country code in the
    // name: some Arabic and Turkish categories hold titles in another language. Weights count only
    // against the other rows of the same table.
    const char *name;
    Lang language;
    Genre genre;
    int weight;
};

// A row's position becomes its category id, counted from 100. The constructor also reads the text
// before the first space: two characters there are used as the name prefix, anything longer gives
// "EN".
const std::vector<VodGroup> &movieGroups() {
    static const std::vector<VodGroup> table = {
        {"TR | AKSİYON", Tr, Genre::Movies, 4},        {"TR | KOMEDİ", Tr, Genre::Movies, 4},
        {"TR | DRAM", Tr, Genre::Movies, 4},           {"TR | YERLİ FİLMLER", Tr, Genre::Movies, 5},
        {"TR | ANİMASYON", Tr, Genre::Kids, 2},        {"TR | KORKU", Tr, Genre::Movies, 2},
        {"EN | ACTION", En, Genre::Movies, 8},         {"EN | COMEDY", En, Genre::Movies, 7},
        {"EN | DRAMA", En, Genre::Movies, 7},          {"EN | HORROR", En, Genre::Movies, 4},
        {"EN | SCI-FI", En, Genre::Movies, 4},         {"EN | ANIMATION", En, Genre::Kids, 3},
        {"EN | DOCUMENTARY", En, Genre::Documentary, 2}, {"EN | THRILLER", En, Genre::Movies, 5},
        {"EN | 4K UHD", En, Genre::Movies, 3},         {"EN | NEW RELEASES", En, Genre::Movies, 3},
        {"NETFLIX | MOVIES", En, Genre::Movies, 4},    {"DISNEY+ | MOVIES", En, Genre::Kids, 2},
        {"AMAZON PRIME | MOVIES", En, Genre::Movies, 2}, {"DE | FILME", De, Genre::Movies, 2},
        {"FR | FILMS", Fr, Genre::Movies, 2},          {"AR | أفلام عربية", Ar, Genre::Movies, 3},
        {"AR | أفلام أجنبية مترجمة", En, Genre::Movies, 2}, {"RU | Фильмы", Ru, Genre::Movies, 2},
        {"RU | Советское кино", Ru, Genre::Movies, 1}, {"KR | 한국 영화", Ko, Genre::Movies, 1},
        {"JP | 日本映画", Ja, Genre::Movies, 1},        {"JP | アニメ映画", Ja, Genre::Kids, 1},
        {"CN | 华语电影", Zh, Genre::Movies, 1},        {"IN | BOLLYWOOD", Hi, Genre::Movies, 2},
        {"GR | ΤΑΙΝΙΕΣ", El, Genre::Movies, 1},        {"XXX | ADULT MOVIES 18+", En, Genre::Adult, 1},
    };
    return table;
}

// The same scheme as for movies, with ids counted from 500. The 32 movie rows end at 131, so the
// two ranges stay apart.
const std::vector<VodGroup> &seriesGroups() {
    static const std::vector<VodGroup> table = {
        {"TR | YERLİ DİZİLER", Tr, Genre::Series, 8},   {"TR | YABANCI DİZİLER", En, Genre::Series, 3},
        {"EN | TV SHOWS", En, Genre::Series, 6},        {"EN | CRIME", En, Genre::Series, 3},
        {"EN | SITCOMS", En, Genre::Series, 2},         {"NETFLIX | SERIES", En, Genre::Series, 4},
        {"HBO | SERIES", En, Genre::Series, 2},         {"KR | K-DRAMA 드라마", Ko, Genre::Series, 2},
        {"AR | مسلسلات عربية", Ar, Genre::Series, 2},   {"AR | مسلسلات تركية مدبلجة", Tr, Genre::Series, 2},
        {"RU | Сериалы", Ru, Genre::Series, 2},         {"JP | アニメ", Ja, Genre::Kids, 2},
        {"DOCU | DOCUMENTARY SERIES", En, Genre::Documentary, 1}, {"KIDS | CARTOONS", En, Genre::Kids, 2},
        {"XXX | ADULT SERIES +18", En, Genre::Adult, 1},
    };
    return table;
}

// The position in this list is the person's identity: TMDB person ids, profile picture names and
// the collected credits are all derived from it. Reordering the list moves each of them to another
// name, and recordTmdbReplies() needs at least two entries because it uses the second as writer.
const QStringList &people() {
    static const QStringList table = u8List({
        "Emma Whitfield", "Daniel Okafor", "Sofia Marquez", "Liam Gallagher-Reed", "Ava Lindqvist", "Noah Brennan",
        "Chloe Tremblay", "Marcus Hale", "Isabella Conti", "Ethan Novak", "Grace Kimura", "Oliver Stanton",
        "Mia Delacroix", "Jacob Whitaker", "Harper Quinn", "Lucas Moreau", "Zoe Albright", "Samuel Price",
        "Nora Fitzgerald", "Caleb Dunn", "Elif Yıldırım", "Burak Aydın", "Zeynep Kaya", "Mehmet Öztürk",
        "Selin Çelik", "Kerem Şahin", "Ayşe Demir", "Emre Koç", "Deniz Arslan", "Cansu Erdoğan", "Hande Yücel",
        "Kıvanç Tatlıtuğ-Kara", "Ahmed Al-Masri", "Layla Haddad", "Omar Farouk", "Yasmin Nasser", "Karim Saleh",
        "Дмитрий Орлов", "Анна Смирнова", "Иван Кузнецов", "Екатерина Волкова", "Kim Ji-woo", "Park Seo-jun",
        "Lee Min-ho Jr.", "Song Hye-rin", "Takeshi Mori", "Yuki Tanaka", "Haruto Sato", "Wang Lei", "Chen Mei",
        "Priya Sharma", "Arjun Kapoor-Mehta", "Lukas Becker", "Hannah Schulz", "Camille Laurent", "Julien Moreau",
        "Giulia Romano", "Matteo Ricci", "Lucía Fernández", "Pablo Ortega",
    });
    return table;
}

const QStringList &reviewAuthors() {
    static const QStringList table = u8List({"filmbuff_88", "Cinephile Sarah", "sinemasever", "The Movie Owl",
                                             "ktown_reviews", "", "night_critic", "Elena R."});
    return table;
}

const QStringList &keywordsPool() {
    static const QStringList table =
        u8List({"revenge", "friendship", "small town", "heist", "family secrets", "based on novel", "time travel",
                "istanbul", "road trip", "coming of age", "survival", "betrayal", "detective", "love triangle",
                "dystopia", "war", "sea", "mountain", "hacker", "undercover"});
    return table;
}

// Puts together a who, a what and a closing sentence, three draws in either language. Turkish has
// its own text, with the title quoted in it; every other language gets English sentences, in which
// the title does not appear.
QString plotFor(Rng &rng, int lang, const QString &title) {
    if (lang == Tr) {
        const QString who = rng.pick({"Genç bir öğretmen", "Emekli bir polis", "Hırslı bir gazeteci", "Bir ressam",
                                      "Köyüne dönen bir doktor", "Yalnız bir balıkçı"});
        const QString what = rng.pick({"geçmişin sırlarıyla yüzleşmek zorunda kalır",
                                       "beklenmedik bir mirasın peşine düşer",
                                       "kaybolan bir çocuğu bulmak için zamanla yarışır",
                                       "ailesini korumak için tehlikeli bir anlaşma yapar"});
        return who + QStringLiteral(" ") + what + QStringLiteral(". «") + title + QStringLiteral("» ") +
               rng.pick({"aşk, sadakat ve umut üzerine bir hikâye.", "nefes kesen bir macera.",
                         "gerçek olaylardan esinlenmiştir."});
    }
    const QString who = rng.pick({"A retired detective", "An estranged sister", "A young engineer",
                                  "A washed-up musician", "A small-town doctor", "An ambitious journalist"});
    const QString what = rng.pick({"must confront a secret buried for twenty years",
                                   "is pulled into a conspiracy that reaches the highest levels of power",
                                   "races against time to find a missing child",
                                   "inherits a crumbling estate and the debts that come with it",
                                   "discovers that the town's founding story is a lie"});
    return who + QStringLiteral(" ") + what + QStringLiteral(". ") +
           rng.pick({"A story of loyalty, loss and second chances.", "Tense, funny and unexpectedly moving.",
                     "Inspired by true events.", "The first chapter of an epic saga."});
}

// One draw decides the state of a picture: 6% missing, 2% broken, 7% without an address and the
// remaining 85% a real image. The limits are cumulative, so the order of the tests matters.
Art artFor(Rng &rng) {
    const double r = rng.unit();
    if (r < 0.06)
        return Art::Missing;
    if (r < 0.08)
        return Art::Broken;
    if (r < 0.15)
        return Art::None;
    return Art::Image;
}

// An artwork address: imagesBase + "/<kind>/<name>" for a generated image,
// under "/missing/" (404) or "/broken/" (no image) for the others, "" for
// none.
QString artUrl(const QString &imagesBase, Art art, const QString &path) {
    // The path starts with a slash, so the failure words can simply be put in front:
    // "/poster/m100001.jpg" becomes "/missing/poster/m100001.jpg". The artwork server tests for
    // these prefixes before it looks at the rest.
    switch (art) {
    case Art::Image:
        return imagesBase + path;
    case Art::Missing:
        return imagesBase + QStringLiteral("/missing") + path;
    case Art::Broken:
        return imagesBase + QStringLiteral("/broken") + path;
    case Art::None:
        break;
    }
    return QStringLiteral("");
}

// Pads with a zero on the left: 7 gives "07" and 12 stays "12". A longer number is not cut.
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Works in UTC, so the day does not depend on the time zone of the machine.
QString dateOf(qint64 secs) {
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).date().toString(Qt::ISODate);
}

// One decimal is kept even for whole values, so 7 is written as "7.0".
QString ratingText(double rating) { return QString::number(rating, 'f', 1); }

QByteArray compact(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
QByteArray compact(const QJsonArray &a) { return QJsonDocument(a).toJson(QJsonDocument::Compact); }

// Splits "<letters><digits>[_<digits>...].<ext>" into its parts.
struct ArtName {
    QString letters;
    QList<qint64> numbers;
};
// Accepts one to three numbers. "st80001_2_5.jpg" gives the letters "st" and the numbers 80001, 2
// and 5, while "m100001.jpg" gives one number. Capital letters, other extensions or further parts
// give none.
std::optional<ArtName> parseArtName(const QString &fileName) {
    static const QRegularExpression pattern(QStringLiteral(R"(^([a-z]+)(\d+)(?:_(\d+))?(?:_(\d+))?\.(?:jpg|png)$)"));
    const QRegularExpressionMatch m = pattern.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    ArtName name;
    name.letters = m.captured(1);
    // The second and third number are optional groups. Those that did not take part in the match
    // are skipped, so the length of the list tells how many numbers the name had.
    for (int i = 2; i <= 4; ++i) {
        if (m.hasCaptured(i) && !m.captured(i).isEmpty())
            name.numbers.append(m.captured(i).toLongLong());
    }
    return name;
}

// TMDB ids are these bases plus the item's position counted from 1: the first movie could be
// 700001 and the first series 80001. caption() subtracts the base again, so the way there and the
// way back must change together. People are counted from 0.
constexpr qint64 kMovieTmdbBase = 700000;
constexpr qint64 kSeriesTmdbBase = 80000;
constexpr qint64 kPersonTmdbBase = 9000;

} // namespace

// Names are matched exactly, in lower case. Any other name gives none, which leaves the choice of
// a default or an error to the caller.
std::optional<CatalogueSize> catalogueSizeNamed(const QString &name) {
    if (name == u"small")
        return CatalogueSize{200, 500, 60};
    if (name == u"medium")
        return CatalogueSize{3000, 20000, 2000};
    if (name == u"large")
        return CatalogueSize{40000, 100000, 10000};
    return std::nullopt;
}

// Packs three numbers into one that episode() can take apart: series 3001, season 2, episode 5
// gives 3001085. This is reversible only while an episode number stays below 40 and season * 40 +
// episode below 1000. The constructor makes at most 7 seasons of 13 episodes, so the largest
// remainder is 293.
int Catalogue::episodeId(int seriesId, int season, int episode) { return seriesId * 1000 + season * 40 + episode; }

// Fills the lists in a fixed order, live, movies, then series, all from one generator. A change to
// the draws for channels therefore changes the movies and series too. The time given moves years
// and dates, but each of those takes one draw whatever the year, so the draws after it stay where
// they were.
Catalogue::Catalogue(CatalogueSize size, qint64 now) : m_people(people()), m_now(now) {
    // The three sizes go into separate bit ranges of the seed, 20 bits apart, so that different
    // sizes start from different seeds.
    Rng rng(0x4D6F72766574ULL ^ quint64(size.live) ^ (quint64(size.movies) << 20) ^ (quint64(size.series) << 40));

    // Live: each country's share, its channels in category order.
    const std::vector<LiveCountry> &countries = liveCountries();
    int totalWeight = 0;
    for (const LiveCountry &c : countries)
        totalWeight += c.weight;
    int nextChannel = 1;
    for (size_t ci = 0; ci < countries.size(); ++ci) {
        const LiveCountry &country = countries[ci];
        const bool last = ci + 1 == countries.size();
        const int left = size.live - (nextChannel - 1);
        // Shares are rounded down but are at least 1, and never more than what is left. With 200
        // channels and a total weight of 102, the first country gets 200 * 25 / 102 = 49. The
        // first sixteen take 186 in this way and the last receives the other 14.
        const int quota = last ? left : std::min(left, std::max(1, int(qint64(size.live) * country.weight / totalWeight)));
        // Happens with very small sizes, once earlier countries have used up the channels. A
        // country skipped here adds no categories either.
        if (quota <= 0)
            continue;
        // Channels store their category as an index into the list, while the panel's id is a
        // string counted from 1. This offset turns a group number within the country into that
        // index.
        const int firstCategory = int(m_liveCategories.size());
        for (const LiveGroup &group : country.groups) {
            // Every group gets its category, even when the quota runs out before its first
            // channel. With 49 channels the first country fills three groups (15 + 12 + 18), puts
            // four channels in the next one and leaves five categories empty.
            TryCategory category;
            category.id = QString::number(m_liveCategories.size() + 1);
            category.name = QString::fromUtf8(country.code) + QStringLiteral(" | ") + u8(group.label);
            if (group.genre == Genre::Adult && QByteArray(group.label).startsWith("FOR"))
                category.name = u8(group.label); // one category without a country
            category.language = country.language;
            category.genre = group.genre;
            m_liveCategories.append(category);
        }
        // Round-robin over the groups' base names, then their variants, then
        // numbered extra feeds, until the quota is met.
        int made = 0;
        // The inner loops also test the quota, so the work stops in the middle of a round. There
        // is no end condition on the rounds themselves: while channels are still owed, the same
        // names come back with the next suffix.
        for (int round = 0; made < quota; ++round) {
            for (size_t g = 0; g < country.groups.size() && made < quota; ++g) {
                const LiveGroup &group = country.groups[g];
                for (size_t b = 0; b < group.channels.size() && made < quota; ++b) {
                    const QString base = u8(group.channels[b]);
                    const auto &[suffix, ownGuide] = variants()[size_t(round) % variants().size()];
                    // Rounds 0 to 10 go once through the suffixes and give feed 0, which is not
                    // shown. Round 11 begins again at " HD" with feed 1, and the name ends in "
                    // [Feed 2]".
                    const int feed = round / int(variants().size());
                    TryChannel ch;
                    ch.id = nextChannel++;
                    ch.baseName = base;
                    ch.name = u8(country.prefix) + base + u8(suffix);
                    if (feed > 0)
                        ch.name += QStringLiteral(" [Feed %1]").arg(feed + 1);
                    ch.category = firstCategory + int(g);
                    const QString baseGuide = slug(base) + QLatin1Char('.') + QString::fromLatin1(country.code).toLower();
                    // Decided by the hash of the base name instead of a draw, so all variants of a
                    // channel agree on whether the shared guide id exists. About eight names in
                    // ten have one.
                    const bool baseHasGuide = (mix(qHash(base), 7) % 10) < 8;
                    // The tests run from the most specific id to the shared one. For a base with
                    // the slug "abc" in TR, a second feed may get "abc-2.tr", a 4K variant
                    // "abc4k.tr", and the others share "abc.tr". A failed chance falls through to
                    // the next test, and a channel that passes none keeps an empty id and has no
                    // guide.
                    if (feed > 0 && rng.chance(0.4))
                        ch.epgId = slug(base) + QStringLiteral("-%1.").arg(feed + 1) +
                                   QString::fromLatin1(country.code).toLower();
                    else if (ownGuide && rng.chance(0.6))
                        ch.epgId = slug(base + u8(suffix)) + QLatin1Char('.') + QString::fromLatin1(country.code).toLower();
                    else if (baseHasGuide)
                        ch.epgId = baseGuide;
                    ch.logo = artFor(rng);
                    ch.wideLogo = rng.chance(0.4);
                    ch.offline = rng.chance(0.03);
                    m_channels.append(ch);
                    ++made;
                }
            }
        }
    }

    // Movies.
    auto groupsInto = [](const std::vector<VodGroup> &groups, QList<TryCategory> &out, int firstId) {
        // Appends one category per row and returns the weights in the same order, so an index
        // chosen from the weights is also an index into the category list. The ids follow from the
        // list's length, which relies on the list being empty at the start.
        std::vector<int> weights;
        for (const VodGroup &g : groups) {
            TryCategory category;
            category.id = QString::number(firstId + int(out.size()));
            category.name = u8(g.name);
            category.language = g.language;
            category.genre = g.genre;
            out.append(category);
            weights.push_back(g.weight);
        }
        return weights;
    };
    // Draws a number below the sum of the weights and walks along them, subtracting as it goes.
    // With weights 4, 4, 5 and the number 9: 9 - 4 = 5, 5 - 4 = 1, and 1 is below 5, so index 2 is
    // chosen. The weights must add up to more than zero; the final return only satisfies the
    // compiler.
    auto weightedPick = [&rng](const std::vector<int> &weights) {
        int total = 0;
        for (int w : weights)
            total += w;
        int r = rng.range(0, total - 1);
        for (size_t i = 0; i < weights.size(); ++i) {
            if (r < weights[i])
                return int(i);
            r -= weights[i];
        }
        return 0;
    };
    const std::vector<int> movieWeights = groupsInto(movieGroups(), m_vodCategories, 100);
    const int currentYear = QDateTime::fromSecsSinceEpoch(now, Qt::UTC).date().year();
    // Counts titles without any added number. The series loop below goes on with the same counts,
    // so a series can also be the namesake of a movie.
    QHash<QString, int> seenTitles;
    for (int i = 0; i < size.movies; ++i) {
        TryMovie m;
        m.id = 100001 + i;
        m.category = weightedPick(movieWeights);
        const TryCategory &category = m_vodCategories[m.category];
        const int lang = category.language;
        m.title = makeTitle(rng, lang);
        // Remakes and namesakes: a repeated title gets another year.
        const int repeats = seenTitles.value(m.title, 0);
        // The plain title is counted before a number is added to it. The first three uses of a
        // title stay identical; the fourth gets " 3" and the fifth " 4". Some duplicates are thus
        // kept for the searches to sort out, without a large catalogue being full of them.
        seenTitles.insert(m.title, repeats + 1);
        if (repeats >= 3)
            m.title += QStringLiteral(" ") + QString::number(repeats);
        // Seven in ten fall in the current year or the eight before it, the others between 1962
        // and nine years ago.
        m.year = rng.chance(0.7) ? rng.range(currentYear - 8, currentYear) : rng.range(1962, currentYear - 9);
        m.rating = rng.range(30, 92) / 10.0;
        // About 3% were added within the last three days. The others start at four days, so there
        // is a clear gap between new and old items.
        m.added = rng.chance(0.03) ? now - rng.range(0, 3 * 86400) : now - rng.range(4 * 86400, 3 * 365 * 86400);
        m.mkv = rng.chance(0.4);
        m.poster = artFor(rng);
        // A backdrop can be absent for two reasons: four movies in ten never get one, and artFor()
        // may still answer with a missing, broken or empty one for the rest.
        m.backdrop = rng.chance(0.6) ? artFor(rng) : Art::None;
        // The first word of the category: "TR" from a Turkish category, a whole brand name from a
        // streaming one.
        const QString code = category.name.section(QLatin1Char(' '), 0, 0);
        // "TR: ", "AR: ", ...; the streaming brands' categories list English titles.
        const QString prefix = (code.size() == 2 ? code : QStringLiteral("EN")) + QStringLiteral(": ");
        QString name;
        const double style = rng.unit();
        const QString year = QStringLiteral(" (%1)").arg(m.year);
        // Wraps the title in the clutter that panel names carry. The adult, brand and 4K
        // categories are tested first and have a fixed form. For the others the style limits are
        // cumulative: 55% prefix, title and year, 20% without the prefix, 10% like a release file
        // name, 7% with a subtitle tag, 5% dubbed or extended, and 3% very long. title stays as it
        // was; only name is decorated, and recordTmdbReplies() later has to clean it again.
        if (category.genre == Genre::Adult)
            name = QStringLiteral("XXX: ") + m.title + year;
        else if (code == u"NETFLIX")
            name = QStringLiteral("NF: ") + m.title + year;
        else if (category.name.contains(QLatin1String("4K")))
            name = QStringLiteral("4K-EN: ") + m.title + year + QStringLiteral(" [HDR]");
        else if (style < 0.55)
            name = prefix + m.title + year;
        else if (style < 0.75)
            name = m.title + year;
        else if (style < 0.85)
            name = m.title + QStringLiteral(" ") + QString::number(m.year) + QStringLiteral(" 1080p WEB-DL x264");
        else if (style < 0.92)
            name = prefix + m.title + year + QStringLiteral(" [Multi-Sub]");
        else if (style < 0.97)
            name = lang == Tr ? m.title + QStringLiteral(" (Türkçe Dublaj)") : m.title + year + QStringLiteral(" [EXTENDED]");
        else
            name = prefix + QStringLiteral("The Extraordinary and Unbelievable Journey of ") + m.title +
                   year + QStringLiteral(" [Director's Cut] [Multi-Sub] 2160p");
        m.name = name;
        // About a third of the movies are known to TMDB. Adult items never are, and for them the
        // draw is not even made. The id comes from the position, so gaps appear where a movie has
        // none. Elsewhere a zero id means that there is no TMDB entry.
        if (category.genre != Genre::Adult && rng.chance(0.35))
            m.tmdbId = kMovieTmdbBase + i + 1;
        m_movies.append(m);
    }

    // Series.
    const std::vector<int> seriesWeights = groupsInto(seriesGroups(), m_seriesCategories, 500);
    // Follows the movie loop, with ids from 3001 and simpler names: 60% prefix and title, 25%
    // title and year, 15% prefix, title, year and an audio tag.
    for (int i = 0; i < size.series; ++i) {
        TrySeries s;
        s.id = 3001 + i;
        s.category = weightedPick(seriesWeights);
        const TryCategory &category = m_seriesCategories[s.category];
        s.title = makeTitle(rng, category.language);
        const int repeats = seenTitles.value(s.title, 0);
        seenTitles.insert(s.title, repeats + 1);
        if (repeats >= 3)
            s.title += QStringLiteral(" ") + QString::number(repeats);
        s.year = rng.range(currentYear - 15, currentYear);
        s.rating = rng.range(40, 95) / 10.0;
        s.added = rng.chance(0.05) ? now - rng.range(0, 3 * 86400) : now - rng.range(4 * 86400, 2 * 365 * 86400);
        s.cover = artFor(rng);
        s.backdrop = rng.chance(0.7) ? artFor(rng) : Art::None;
        // Four series in ten have a single season, the others two to seven, each with 4 to 13
        // episodes. episodeId() depends on these limits, so check its arithmetic before raising
        // them.
        const int seasons = rng.chance(0.4) ? 1 : rng.range(2, 7);
        for (int season = 0; season < seasons; ++season)
            s.episodesPerSeason.append(rng.range(4, 13));
        const QString code = category.name.section(QLatin1Char(' '), 0, 0);
        const QString prefix = (code.size() == 2 ? code : QStringLiteral("EN")) + QStringLiteral(": ");
        const double style = rng.unit();
        if (category.genre == Genre::Adult)
            s.name = QStringLiteral("XXX: ") + s.title;
        else if (style < 0.6)
            s.name = prefix + s.title;
        else if (style < 0.85)
            s.name = s.title + QStringLiteral(" (%1)").arg(s.year);
        else
            s.name = prefix + s.title + QStringLiteral(" (%1) [Multi-Audio]").arg(s.year);
        // Half of the series outside the adult category get a TMDB id, again base plus position:
        // series 3001 can only be 80001.
        if (category.genre != Genre::Adult && rng.chance(0.5))
            s.tmdbId = kSeriesTmdbBase + i + 1;
        m_series.append(s);
    }
}

// Ids are 1 to the number of channels without gaps, so the lookup is a subtraction. Like the two
// lookups below, it returns a pointer into the catalogue's own list, which the caller must not
// keep longer than the catalogue.
const TryChannel *Catalogue::channel(int id) const {
    return id >= 1 && id <= m_channels.size() ? &m_channels[id - 1] : nullptr;
}

// Ids start at 100001. Text that is no number arrives here as 0 from toInt() and ends as null,
// like any other unknown id.
const TryMovie *Catalogue::movie(int id) const {
    const int i = id - 100001;
    return i >= 0 && i < m_movies.size() ? &m_movies[i] : nullptr;
}

const TrySeries *Catalogue::seriesById(int id) const {
    const int i = id - 3001;
    return i >= 0 && i < m_series.size() ? &m_series[i] : nullptr;
}

// Undoes episodeId(): 3001085 gives the series 3001, and the remainder 85 gives season 85 / 40 = 2
// and episode 85 % 40 = 5. No episode list is stored; only the number of episodes in each season
// is.
std::optional<Catalogue::EpisodeRef> Catalogue::episode(int id) const {
    const TrySeries *s = seriesById(id / 1000);
    if (!s)
        return std::nullopt;
    const int season = (id % 1000) / 40;
    const int number = (id % 1000) % 40;
    // Not every number of the right form is an episode. Season and episode are checked against the
    // counts of this series, and the season test has to come first because the last test uses it
    // as an index.
    if (season < 1 || season > s->episodesPerSeason.size() || number < 1 || number > s->episodesPerSeason[season - 1])
        return std::nullopt;
    // The last value repeats the rule by which seriesInfoJson() announces mkv or mp4 for an
    // episode. The two must stay the same, or an episode would be announced in one format and
    // looked up in another.
    return EpisodeRef{s, season, number, (season + number) % 3 == 0};
}

QByteArray Catalogue::categoriesJson(const QList<TryCategory> &categories) const {
    QJsonArray list;
    for (const TryCategory &c : categories)
        list.append(QJsonObject{{"category_id", c.id}, {"category_name", c.name}, {"parent_id", 0}});
    return compact(list);
}

// Draws nothing: each value comes from the channel or its id. The dates added go back one day per
// id and start again after 700, so channel 5 is five days old. A channel without a guide id gets
// JSON null, not an empty string.
QByteArray Catalogue::liveStreamsJson(const QString &imagesBase) const {
    QJsonArray list;
    for (const TryChannel &ch : m_channels) {
        list.append(QJsonObject{
            {"num", ch.id},
            {"name", ch.name},
            {"stream_type", "live"},
            {"stream_id", ch.id},
            {"stream_icon", artUrl(imagesBase, ch.logo, QStringLiteral("/logo/l%1.png").arg(ch.id))},
            {"epg_channel_id", ch.epgId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(ch.epgId)},
            {"added", QString::number(m_now - 86400 * (ch.id % 700))},
            {"is_adult", m_liveCategories[ch.category].genre == Genre::Adult ? "1" : "0"},
            {"category_id", m_liveCategories[ch.category].id},
            {"category_ids", QJsonArray{m_liveCategories[ch.category].id.toInt()}},
            {"custom_sid", ""},
            {"tv_archive", 0},
            {"direct_source", ""},
            {"tv_archive_duration", 0},
        });
    }
    return compact(list);
}

// As for channels, nothing is drawn. The running number is the id less 100000, so it starts at 1,
// and the second rating is the first one on a scale of five: 7.4 becomes 3.7.
QByteArray Catalogue::vodStreamsJson(const QString &imagesBase) const {
    QJsonArray list;
    for (const TryMovie &m : m_movies) {
        list.append(QJsonObject{
            {"num", m.id - 100000},
            {"name", m.name},
            {"stream_type", "movie"},
            {"stream_id", m.id},
            {"stream_icon", artUrl(imagesBase, m.poster, QStringLiteral("/poster/m%1.jpg").arg(m.id))},
            {"rating", ratingText(m.rating)},
            {"rating_5based", m.rating / 2},
            {"added", QString::number(m.added)},
            {"is_adult", m_vodCategories[m.category].genre == Genre::Adult ? "1" : "0"},
            {"category_id", m_vodCategories[m.category].id},
            {"category_ids", QJsonArray{m_vodCategories[m.category].id.toInt()}},
            {"container_extension", m.mkv ? "mkv" : "mp4"},
            {"custom_sid", ""},
            {"direct_source", ""},
            {"year", QString::number(m.year)},
        });
    }
    return compact(list);
}

QByteArray Catalogue::seriesJson(const QString &imagesBase) const {
    QJsonArray list;
    for (const TrySeries &s : m_series) {
        // A generator for each series, seeded by its id, so the list is the same at each request
        // and one series does not influence the next. The values inside a braced list are
        // evaluated from left to right, which makes the order of the keys part of the result.
        Rng rng(mix(quint64(s.id), 11));
        const int lang = m_seriesCategories[s.category].language;
        // Stays an empty array if there is no backdrop. A missing or broken one is still listed,
        // with an address that leads to the matching failure.
        QJsonArray backdrops;
        if (s.backdrop != Art::None)
            backdrops.append(artUrl(imagesBase, s.backdrop, QStringLiteral("/backdrop/s%1_1.jpg").arg(s.id)));
        list.append(QJsonObject{
            {"num", s.id - 3000},
            {"name", s.name},
            {"series_id", s.id},
            {"cover", artUrl(imagesBase, s.cover, QStringLiteral("/poster/s%1.jpg").arg(s.id))},
            {"plot", plotFor(rng, lang, s.title)},
            {"cast", QStringList{m_people[rng.range(0, int(m_people.size()) - 1)], m_people[rng.range(0, int(m_people.size()) - 1)], m_people[rng.range(0, int(m_people.size()) - 1)]}.join(
                         QStringLiteral(", "))},
            {"director", m_people[rng.range(0, int(m_people.size()) - 1)]},
            {"genre", rng.pick({"Drama", "Crime, Drama", "Comedy", "Drama, Romance", "Action & Adventure",
                                "Animation", "Mystery, Thriller"})},
            {"releaseDate", QStringLiteral("%1-%2-%3").arg(s.year).arg(twoDigits(rng.range(1, 12))).arg(twoDigits(rng.range(1, 28)))},
            {"last_modified", QString::number(s.added)},
            {"rating", ratingText(s.rating)},
            {"rating_5based", s.rating / 2},
            {"backdrop_path", backdrops},
            {"youtube_trailer", ""},
            {"episode_run_time", QString::number(rng.range(22, 60))},
            {"category_id", m_seriesCategories[s.category].id},
            {"category_ids", QJsonArray{m_seriesCategories[s.category].id.toInt()}},
        });
    }
    return compact(list);
}

QByteArray Catalogue::vodInfoJson(const QString &vodId, const QString &imagesBase) const {
    const TryMovie *m = movie(vodId.toInt());
    // For an unknown id the answer has empty arrays where a known movie has objects, so a reader
    // has to cope with both types.
    if (!m)
        return QByteArray(R"({"info":[],"movie_data":[]})");
    // Seeded by the movie's id, so opening the same movie twice shows the same cast, length and
    // plot.
    Rng rng(mix(quint64(m->id), 23));
    const int lang = m_vodCategories[m->category].language;
    QJsonArray backdrops;
    // One state covers all three addresses: either each of them works or none does.
    if (m->backdrop != Art::None) {
        for (int k = 1; k <= 3; ++k)
            backdrops.append(artUrl(imagesBase, m->backdrop, QStringLiteral("/backdrop/m%1_%2.jpg").arg(m->id).arg(k)));
    }
    QStringList cast;
    // Three to seven names, drawn without checking for repeats, so a name can appear twice.
    for (int k = 0, n = rng.range(3, 7); k < n; ++k)
        cast.append(m_people[rng.range(0, int(m_people.size()) - 1)]);
    // Whole minutes, which is why the text form below can end in ":00". 100 minutes are 6000
    // seconds and are written as "01:40:00".
    const int seconds = rng.range(80, 170) * 60;
    // Several facts appear twice under different keys. The two picture addresses and the two cast
    // lists are equal, while description and plot are drawn one after the other and usually
    // differ. The name here is the clean title, and the TMDB id is an empty string if there is
    // none.
    QJsonObject info{
        {"kinopoisk_url", ""},
        {"tmdb_id", m->tmdbId ? QJsonValue(QString::number(m->tmdbId)) : QJsonValue("")},
        {"name", m->title},
        {"o_name", m->title},
        {"cover_big", artUrl(imagesBase, m->poster, QStringLiteral("/poster/m%1.jpg").arg(m->id))},
        {"movie_image", artUrl(imagesBase, m->poster, QStringLiteral("/poster/m%1.jpg").arg(m->id))},
        {"releasedate", QStringLiteral("%1-%2-%3").arg(m->year).arg(twoDigits(rng.range(1, 12))).arg(twoDigits(rng.range(1, 28)))},
        {"episode_run_time", seconds / 60},
        {"youtube_trailer", ""},
        {"director", m_people[rng.range(0, int(m_people.size()) - 1)]},
        {"actors", cast.join(QStringLiteral(", "))},
        {"cast", cast.join(QStringLiteral(", "))},
        {"description", plotFor(rng, lang, m->title)},
        {"plot", plotFor(rng, lang, m->title)},
        {"age", ""},
        {"mpaa_rating", ""},
        {"rating_count_kinopoisk", 0},
        {"country", languages()[size_t(lang)].country},
        {"genre", rng.pick({"Action, Thriller", "Drama", "Comedy", "Horror", "Science Fiction, Adventure",
                            "Animation, Family", "Documentary", "Romance, Drama", "Crime, Mystery"})},
        {"backdrop_path", backdrops},
        {"duration_secs", seconds},
        {"duration", QStringLiteral("%1:%2:00").arg(twoDigits(seconds / 3600)).arg(twoDigits(seconds % 3600 / 60))},
        {"bitrate", rng.range(1500, 9000)},
        {"rating", ratingText(m->rating)},
    };
    // Carries the decorated panel name, unlike the block above, and the file extension from the
    // same flag that the movie list uses.
    QJsonObject data{
        {"stream_id", m->id},
        {"name", m->name},
        {"added", QString::number(m->added)},
        {"category_id", m_vodCategories[m->category].id},
        {"container_extension", m->mkv ? "mkv" : "mp4"},
        {"custom_sid", ""},
        {"direct_source", ""},
    };
    return compact(QJsonObject{{"info", info}, {"movie_data", data}});
}

QByteArray Catalogue::seriesInfoJson(const QString &seriesId, const QString &imagesBase) const {
    const TrySeries *s = seriesById(seriesId.toInt());
    if (!s)
        return QByteArray(R"({"seasons":[],"info":[],"episodes":[]})");
    // This seed differs from that of seriesJson(), so plot, director and cast here are drawn
    // separately from those in the list and need not match them.
    Rng rng(mix(quint64(s->id), 31));
    const int lang = m_seriesCategories[s->category].language;
    QJsonArray seasons;
    QJsonObject episodes;
    // A running clock for the whole series. It starts at 20:00 UTC on the first day of a month
    // taken from the id: 3001 % 12 = 1 gives February of the series' year. It moves on a week per
    // episode and another 200 days per season.
    qint64 airDate = QDateTime(QDate(s->year, 1 + int(s->id % 12), 1), QTime(20, 0), Qt::UTC).toSecsSinceEpoch();
    for (int season = 1; season <= s->episodesPerSeason.size(); ++season) {
        const int count = s->episodesPerSeason[season - 1];
        // Written before the episodes move the clock, so the season's date is that of its first
        // episode.
        seasons.append(QJsonObject{
            {"air_date", dateOf(airDate)},
            {"episode_count", count},
            {"id", s->id * 100 + season},
            {"name", lang == Tr ? QStringLiteral("%1. Sezon").arg(season) : QStringLiteral("Season %1").arg(season)},
            {"overview", ""},
            {"season_number", season},
            {"cover", artUrl(imagesBase, s->cover, QStringLiteral("/poster/s%1.jpg").arg(s->id))},
            {"cover_big", artUrl(imagesBase, s->cover, QStringLiteral("/poster/s%1.jpg").arg(s->id))},
        });
        QJsonArray list;
        for (int e = 1; e <= count; ++e) {
            const int id = episodeId(s->id, season, e);
            // The same rule as in episode(), written out a second time because no lookup is made
            // here.
            const bool mkv = (season + e) % 3 == 0;
            const QString code = QStringLiteral("S%1E%2").arg(twoDigits(season), twoDigits(e));
            QString title;
            // The style comes from the episode's id and takes no draw. The three forms are a full
            // name with series, code and title, a bare "Episode 5", and a title alone. Only the
            // first and third call makeTitle(), so the draws that follow depend on the style.
            const int style = int(mix(quint64(id), 3) % 3);
            if (style == 0)
                title = s->title + QStringLiteral(" - ") + code + QStringLiteral(" - ") + makeTitle(rng, lang);
            else if (style == 1)
                title = lang == Tr ? QStringLiteral("%1. Bölüm").arg(e) : QStringLiteral("Episode %1").arg(e);
            else
                title = makeTitle(rng, lang);
            const int seconds = rng.range(20, 62) * 60;
            // Every ninth id gets a picture address that answers 404. The air date may lie in the
            // future for a recent series with many seasons, but the date added is held at the
            // catalogue's own time.
            list.append(QJsonObject{
                {"id", QString::number(id)},
                {"episode_num", e},
                {"title", title},
                {"container_extension", mkv ? "mkv" : "mp4"},
                {"info",
                 QJsonObject{
                     {"air_date", dateOf(airDate)},
                     {"release_date", dateOf(airDate)},
                     {"plot", plotFor(rng, lang, title)},
                     {"duration_secs", seconds},
                     {"duration", QStringLiteral("%1:%2:00").arg(twoDigits(seconds / 3600), twoDigits(seconds % 3600 / 60))},
                     {"movie_image", artUrl(imagesBase, (id % 9 == 0) ? Art::Missing : Art::Image,
                                            QStringLiteral("/episode/e%1.jpg").arg(id))},
                     {"rating", ratingText(rng.range(50, 95) / 10.0)},
                     {"season", season},
                 }},
                {"custom_sid", ""},
                {"added", QString::number(std::min(airDate, m_now))},
                {"season", season},
                {"direct_source", ""},
            });
            airDate += 7 * 86400;
        }
        // The episodes are keyed by the season number as text, not kept in an array. Then comes
        // the break before the next season: after 4 episodes the next one starts 4 * 7 + 200 = 228
        // days after this one began.
        episodes.insert(QString::number(season), list);
        airDate += 200 * 86400;
    }
    QJsonArray backdrops;
    if (s->backdrop != Art::None) {
        for (int k = 1; k <= 2; ++k)
            backdrops.append(artUrl(imagesBase, s->backdrop, QStringLiteral("/backdrop/s%1_%2.jpg").arg(s->id).arg(k)));
    }
    // Built last, so its draws come after those of all the episodes, and a change to the episode
    // part changes this block too. The name is the panel's decorated one, while the plot is made
    // from the clean title.
    QJsonObject info{
        {"name", s->name},
        {"cover", artUrl(imagesBase, s->cover, QStringLiteral("/poster/s%1.jpg").arg(s->id))},
        {"plot", plotFor(rng, lang, s->title)},
        {"cast", QStringList{m_people[rng.range(0, int(m_people.size()) - 1)], m_people[rng.range(0, int(m_people.size()) - 1)]}.join(QStringLiteral(", "))},
        {"director", m_people[rng.range(0, int(m_people.size()) - 1)]},
        {"genre", rng.pick({"Drama", "Crime, Drama", "Comedy", "Drama, Romance", "Mystery"})},
        {"releaseDate", QStringLiteral("%1-01-15").arg(s->year)},
        {"last_modified", QString::number(s->added)},
        {"rating", ratingText(s->rating)},
        {"backdrop_path", backdrops},
        {"youtube_trailer", ""},
        {"episode_run_time", "45"},
        {"category_id", m_seriesCategories[s->category].id},
        {"tmdb", s->tmdbId ? QJsonValue(QString::number(s->tmdbId)) : QJsonValue("")},
    };
    return compact(QJsonObject{{"seasons", seasons}, {"info", info}, {"episodes", episodes}});
}

// --- guide --------------------------------------------------------------

namespace {

// What one guide entry shows. A description may stay empty, in which case guideXml() leaves the
// element out.
struct Show {
    QString title;
    QString description;
    QString category;
};

// Languages without a row here use the English one, so the En row must exist: showFor() reads it
// with at(), which throws if the key is absent.
const std::map<int, std::vector<const char *>> &newsShows() {
    static const std::map<int, std::vector<const char *>> table = {
        {En, {"World News Today", "Breakfast", "The Briefing", "Newsnight", "Business Live", "Evening News",
              "Politics Live", "The Week in Review"}},
        {Tr, {"Ana Haber Bülteni", "Gün Ortası", "Haber Saati", "Ekonomi Masası", "Hafta Sonu Haber", "Sabah Haberleri",
              "Gündem Özel"}},
        {De, {"Tagesschau", "heute journal", "Nachtmagazin", "Morgenmagazin"}},
        {Fr, {"Le 20H", "Journal de 13H", "Soir 3", "Télématin"}},
        {Ar, {"نشرة الأخبار", "حصاد اليوم", "ما وراء الخبر", "الحصاد الاقتصادي"}},
        {Ru, {"Новости", "Вести", "Время", "Утро России"}},
        {Zh, {"新闻联播", "朝闻天下", "新闻直播间"}},
        {Ja, {"ニュース7", "おはよう日本", "ニュースウオッチ9"}},
        {Ko, {"뉴스9", "아침뉴스", "뉴스룸"}},
        {El, {"Ειδήσεις", "Κεντρικό Δελτίο"}},
    };
    return table;
}

// Each row needs at least two names, since showFor() picks two different ones. Languages without a
// row use the English teams, and leagueOf() has the matching default.
const std::map<int, std::vector<const char *>> &teams() {
    static const std::map<int, std::vector<const char *>> table = {
        {Tr, {"Galatasaray", "Fenerbahçe", "Beşiktaş", "Trabzonspor", "Başakşehir", "Samsunspor", "Göztepe"}},
        {En, {"Arsenal", "Chelsea", "Liverpool", "Manchester City", "Manchester United", "Tottenham", "Newcastle"}},
        {De, {"Bayern München", "Borussia Dortmund", "RB Leipzig", "Bayer Leverkusen", "VfB Stuttgart"}},
        {Es, {"Real Madrid", "Barcelona", "Atlético Madrid", "Sevilla", "Real Sociedad"}},
        {It, {"Juventus", "Inter", "Milan", "Napoli", "Roma"}},
        {Fr, {"PSG", "Marseille", "Lyon", "Monaco", "Lille"}},
        {Ar, {"الهلال", "النصر", "الأهلي", "الاتحاد", "الزمالك"}},
        {Ru, {"Спартак", "ЦСКА", "Зенит", "Локомотив"}},
    };
    return table;
}

const char *leagueOf(int lang) {
    switch (lang) {
    case Tr: return "Süper Lig";
    case De: return "Bundesliga";
    case Es: return "LaLiga";
    case It: return "Serie A";
    case Fr: return "Ligue 1";
    case Ar: return "دوري روشن";
    case Ru: return "РПЛ";
    default: return "Premier League";
    }
}

// The switch names each genre, and General leaves it to get the default label. The label is a
// category in English whatever the language of the channel.
const char *genreLabel(Genre genre) {
    switch (genre) {
    case Genre::News: return "News";
    case Genre::Sports: return "Sports";
    case Genre::Movies: return "Movie";
    case Genre::Series: return "Series";
    case Genre::Kids: return "Kids";
    case Genre::Music: return "Music";
    case Genre::Documentary: return "Documentary";
    case Genre::Religious: return "Religion";
    case Genre::Local: return "Local";
    case Genre::Adult: return "Adult";
    case Genre::General: break;
    }
    return "Entertainment";
}

// Invents one programme that fits a channel's genre and language. Movie and series channels mostly
// show titles from the catalogue itself, so the guide and the library have names in common. The
// number of draws differs from one genre to another, which does no harm because guideXml() starts
// a new generator for each channel and day.
Show showFor(Rng &rng, Genre genre, int lang, const QList<TryMovie> &movies, const QList<TrySeries> &series) {
    Show show;
    show.category = QString::fromLatin1(genreLabel(genre));
    switch (genre) {
    case Genre::News: {
        const auto found = newsShows().find(lang);
        const auto &titles = found != newsShows().end() ? found->second : newsShows().at(En);
        show.title = u8(rng.pick(titles));
        show.description = lang == Tr ? QStringLiteral("Günün öne çıkan gelişmeleri, canlı bağlantılar ve son dakika haberleri.")
                                      : QStringLiteral("The day's main stories, live reports and the latest headlines.");
        return show;
    }
    case Genre::Sports: {
        const auto found = teams().find(lang);
        const auto &names = found != teams().end() ? found->second : teams().at(En);
        // Picks two different teams without trying again. The second number comes from a range one
        // shorter and is moved up if it reaches the first. With five names and a = 2, b is one of
        // 0 to 3, and 2 and 3 become 3 and 4, so each of the other four is equally likely.
        const int a = rng.range(0, int(names.size()) - 1);
        int b = rng.range(0, int(names.size()) - 2);
        if (b >= a)
            ++b;
        const QString live = rng.chance(0.4) ? (lang == Tr ? QStringLiteral(" (CANLI)") : QStringLiteral(" (LIVE)")) : QString();
        show.title = u8(leagueOf(lang)) + QStringLiteral(": ") + u8(names[size_t(a)]) + QStringLiteral(" - ") +
                     u8(names[size_t(b)]) + live;
        show.description = lang == Tr ? QStringLiteral("Maç öncesi, canlı yayın ve maç sonu değerlendirmeleri.")
                                      : QStringLiteral("Build-up, full live coverage and post-match analysis.");
        return show;
    }
    case Genre::Movies:
        // Drawing from an empty list is not possible, so a catalogue without movies leaves the
        // switch and gets the plain title at the end.
        if (!movies.isEmpty()) {
            const TryMovie &m = movies[rng.range(0, int(movies.size()) - 1)];
            show.title = m.title;
            show.description = QStringLiteral("(%1) ").arg(m.year) + plotFor(rng, lang, m.title);
            return show;
        }
        break;
    case Genre::Series:
    case Genre::General:
        // Six in ten entries are episodes of a series in the catalogue. The season and episode
        // numbers are free inventions up to 6 and 24 and are not compared with the seasons that
        // the series has.
        if (!series.isEmpty() && rng.chance(0.6)) {
            const TrySeries &s = series[rng.range(0, int(series.size()) - 1)];
            const int season = rng.range(1, 6);
            const int episode = rng.range(1, 24);
            show.title = lang == Tr ? s.title + QStringLiteral(" %1. Sezon %2. Bölüm").arg(season).arg(episode)
                                    : s.title + QStringLiteral(" S%1E%2").arg(twoDigits(season), twoDigits(episode));
            show.description = plotFor(rng, lang, s.title);
            // Replaces the label set at the top, so an episode on a general channel is listed
            // under Series and not under Entertainment.
            show.category = QStringLiteral("Series");
            return show;
        }
        // The rest are entertainment shows. They are also used for each entry of a series or
        // general channel if the catalogue has no series.
        show.title = u8(lang == Tr ? rng.pick({"Sabah Programı", "Yemekteyiz", "Kim Milyoner Olmak İster?",
                                                "MasterChef Türkiye", "Gelinim Mutfakta", "Survivor"})
                                    : rng.pick({"Morning Live", "The Chase", "Gogglebox", "Bake Off",
                                                "Who Wants to Be a Millionaire?", "The Late Show", "Family Feud"}));
        show.description = lang == Tr ? QStringLiteral("Sevilen yarışma ve eğlence programı.")
                                      : QStringLiteral("The popular quiz and entertainment show.");
        return show;
    case Genre::Kids:
        show.title = u8(lang == Tr ? rng.pick({"Pepee", "Rafadan Tayfa", "Kral Şakir", "Niloya", "Keloğlan Masalları"})
                                   : rng.pick({"Peppa Pig", "Paw Patrol", "Bluey", "SpongeBob SquarePants",
                                               "The Amazing World of Gumball"}));
        show.description = QStringLiteral("Cartoon.");
        return show;
    case Genre::Music:
        show.title = u8(rng.pick({"Top 20", "Non-Stop Hits", "Türkçe Pop", "Klip Saati", "90'lar", "Gece Müzikleri"}));
        show.description = QStringLiteral("Music videos.");
        return show;
    case Genre::Documentary:
        show.title = u8(rng.pick({"Planet Earth", "Wild Africa", "Engineering Disasters", "Doğa Belgeseli: Kapadokya",
                                  "Air Crash Investigation", "Ancient Empires", "Yaban Hayatı"}));
        show.description = QStringLiteral("Documentary series.");
        return show;
    case Genre::Religious:
        show.title = u8(lang == Ar ? rng.pick({"القرآن الكريم", "برنامج ديني"}) : rng.pick({"Kur'an-ı Kerim", "Sohbet"}));
        return show;
    case Genre::Local:
        show.title = u8(rng.pick({"Yerel Haberler", "Şehrin Sesi", "Türküler", "Canlı Yayın", "Esnaf Sohbetleri"}));
        return show;
    case Genre::Adult:
        show.title = QStringLiteral("Late Night Show");
        return show;
    }
    // Among the genres named above, only the movie case without movies comes this far.
    show.title = QStringLiteral("Programme");
    return show;
}

// The time form of XMLTV, in UTC with the offset written out. The start of the Unix epoch gives
// "19700101000000 +0000".
QByteArray xmltvTime(qint64 secs) {
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
           " +0000";
}

} // namespace

QByteArray Catalogue::guideXml(const QString &imagesBase, qint64 now, int *programmes, int limit, int days) const {
    // One entry per guide id: its first channel's name, logo and genre.
    struct GuideChannel {
        QString id;
        const TryChannel *channel;
    };
    std::vector<GuideChannel> guideChannels;
    QHash<QString, int> seen;
    for (const TryChannel &ch : m_channels) {
        // Several variants of a channel can share one guide id, and the guide must list that id
        // only once. The first channel in the list wins, so its name, logo and genre speak for the
        // others. Channels without an id are left out.
        if (ch.epgId.isEmpty() || seen.contains(ch.epgId))
            continue;
        seen.insert(ch.epgId, 1);
        guideChannels.push_back({ch.epgId, &ch});
    }

    QByteArray xml;
    // An estimate of about 20 programmes a day for each channel, used only to reserve memory once
    // instead of growing a large buffer again and again. 100 ids over 7 days are taken as 14000
    // programmes. Too low an estimate costs time, not correctness.
    qsizetype expected = qsizetype(guideChannels.size()) * std::max(days, 2) * 20;
    if (limit > 0)
        expected = std::min(expected, qsizetype(limit));
    xml.reserve(expected * 240 + qsizetype(guideChannels.size()) * 120 + 4096);
    // All text from the catalogue has to pass through here, or a title with an ampersand or a
    // quotation mark would break the XML. Numbers and fixed parts are added directly.
    const auto text = [&xml](const QString &t) { xml += t.toHtmlEscaped().toUtf8(); };
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
           "<tv generator-info-name=\"Morvet try panel\">\n";
    const QByteArray images = imagesBase.toUtf8();
    for (const GuideChannel &g : guideChannels) {
        xml += "<channel id=\"";
        text(g.id);
        xml += "\"><display-name>";
        text(g.channel->baseName);
        xml += "</display-name>";
        // Only working logos are named in the guide. The missing and broken ones appear just in
        // the channel list.
        if (g.channel->logo == Art::Image)
            xml += "<icon src=\"" + images + "/logo/l" + QByteArray::number(g.channel->id) + ".png\"/>";
        xml += "</channel>\n";
    }
    // Yesterday, today and the days after it (UTC), each day's schedule made
    // from the channel and the day alone.
    const qint64 today = now - now % 86400;
    // days counts yesterday and today as the first two, and smaller values are raised to 2. With 2
    // the last day is today; with 7 it is five days after today.
    const qint64 lastDay = today + qint64(std::max(days, 2) - 2) * 86400;
    int count = 0;
    for (const GuideChannel &g : guideChannels) {
        // A limit of 0 or less means no limit. The count is tested here and again in the innermost
        // loop, so the output can end in the middle of a day, and later channels then have an
        // entry in the channel list but no programmes.
        if (limit > 0 && count >= limit)
            break;
        const TryCategory &category = m_liveCategories[g.channel->category];
        // Escaped once per channel, because the same value goes into each of its programmes.
        const QByteArray channelAttr = g.id.toHtmlEscaped().toUtf8();
        const QByteArray lang = languages()[size_t(category.language)].code;
        for (qint64 day = today - 86400; day <= lastDay; day += 86400) {
            // Seeding with the guide id and the start of the day makes a day's schedule
            // independent of the current time and of how many days are asked for. A guide fetched
            // again tomorrow repeats today's programmes exactly and only adds a new day at the
            // end.
            Rng rng(mix(qHash(g.id), quint64(day)));
            qint64 start = day;
            while (start < day + 86400 && !(limit > 0 && count >= limit)) {
                // The lengths in minutes for each kind of channel. A value listed twice is twice
                // as likely, so half of the news programmes last 30 minutes.
                static const std::vector<int> news{15, 30, 30, 60};
                static const std::vector<int> sports{60, 105, 120, 150};
                static const std::vector<int> kids{15, 25, 30};
                static const std::vector<int> other{30, 45, 60, 90, 120};
                const int minutes = rng.pick(category.genre == Genre::News     ? news
                                             : category.genre == Genre::Sports ? sports
                                             : category.genre == Genre::Kids   ? kids
                                                                               : other);
                // The last programme is cut off at midnight: one that starts at 23:30 and would
                // run for 60 minutes stops at 00:00. The next start is this stop, so a day is
                // filled without gaps or overlaps, and the next day can begin with a fresh
                // generator.
                const qint64 stop = std::min(start + minutes * 60, day + 86400);
                const Show show = showFor(rng, category.genre, category.language, m_movies, m_series);
                xml += "<programme start=\"" + xmltvTime(start) + "\" stop=\"" + xmltvTime(stop) + "\" channel=\"" +
                       channelAttr + "\"><title lang=\"" + lang + "\">";
                text(show.title);
                xml += "</title>";
                if (!show.description.isEmpty()) {
                    xml += "<desc lang=\"" + lang + "\">";
                    text(show.description);
                    xml += "</desc>";
                }
                xml += "<category lang=\"en\">" + show.category.toUtf8() + "</category></programme>\n";
                ++count;
                start = stop;
            }
        }
    }
    xml += "</tv>\n";
    // The number actually written, which can be less than the limit. Callers that do not need it
    // pass null.
    if (programmes)
        *programmes = count;
    return xml;
}

// --- TMDB ---------------------------------------------------------------

int Catalogue::recordTmdbReplies(test::FakeTmdb &tmdb) const {
    // Registers replies for each title with a TMDB id, then the searches, then the people. That
    // order is needed because the first two loops fill the search lists and credits that the later
    // ones send. The year comes from the catalogue's own time and is handed to the title cleaning.
    const int currentYear = QDateTime::fromSecsSinceEpoch(m_now, Qt::UTC).date().year();
    // Search replies collect every title of one cleaned text, as TMDB lists
    // namesakes together.
    QHash<QString, QJsonArray> movieSearches;
    // Keyed by the cleaned panel name, not by the title, because the cleaned text is the query
    // under which the replies are registered. Differently decorated names that clean to one text
    // share a list.
    QHash<QString, QJsonArray> tvSearches;
    // Filled as a side effect of castBlock(), for movies and series alike, and read when the
    // people are written at the end.
    QHash<int, QJsonArray> credits; // person index -> credits
    std::vector<const TryMovie *> tmdbMovies;
    std::vector<const TrySeries *> tmdbSeries;
    for (const TryMovie &m : m_movies) {
        if (m.tmdbId)
            tmdbMovies.push_back(&m);
    }
    for (const TrySeries &s : m_series) {
        if (s.tmdbId)
            tmdbSeries.push_back(&s);
    }

    // File names are a letter for the kind, "b" or "p", the id and for backdrops a number, such as
    // "/mb700001_1.jpg". The artwork server and caption() take these names apart, so all three
    // must agree. The votes rise with the number: 5.5, 6.0, 6.5.
    auto imagesBlock = [](const QString &prefix, qint64 id, int backdrops) {
        QJsonArray b;
        for (int k = 1; k <= backdrops; ++k)
            b.append(QJsonObject{{"file_path", QStringLiteral("/%1b%2_%3.jpg").arg(prefix).arg(id).arg(k)},
                                 {"vote_average", 5.0 + k / 2.0},
                                 {"width", 1920},
                                 {"height", 1080}});
        QJsonArray p{QJsonObject{{"file_path", QStringLiteral("/%1p%2.jpg").arg(prefix).arg(id)}, {"vote_average", 6.1}}};
        return QJsonObject{{"backdrops", b}, {"posters", p}};
    };
    auto castBlock = [this, &credits](Rng &rng, const QString &title, const QString &date, bool movie, qint64 id,
                                      const QString &poster) {
        // Returns the cast and crew of one title and at the same time notes the title in the
        // credits of each person cast, so that a person's page and a title's page tell the same
        // story.
        QJsonArray cast;
        QList<int> chosen;
        for (int k = 0, n = rng.range(6, 12); k < n; ++k) {
            // A person drawn a second time is skipped and not replaced. The cast can be shorter
            // than the number drawn, and the order values can have gaps.
            const int person = rng.range(0, int(m_people.size()) - 1);
            if (chosen.contains(person))
                continue;
            chosen.append(person);
            const QString character = rng.pick({"Detective Hale", "The Mother", "Captain Reyes", "Young Ali",
                                                "Dr. Novak", "Himself", "Selim", "The Stranger", "Narrator"});
            // One person in seven has no picture here, although the person's own reply names one.
            // The position in the list decides it, so it is the same in each cast.
            cast.append(QJsonObject{{"id", kPersonTmdbBase + person},
                                    {"name", m_people[person]},
                                    {"character", character},
                                    {"profile_path", person % 7 == 3 ? QJsonValue(QJsonValue::Null)
                                                                     : QJsonValue(QStringLiteral("/pp%1.jpg").arg(kPersonTmdbBase + person))},
                                    {"order", k}});
            QJsonArray &list = credits[person];
            // At most 25 titles are kept per person, the earliest ones, with movies before series.
            // The popularity is drawn only when a title is added, so the values drawn later for
            // this title depend on how full the lists already are.
            if (list.size() < 25)
                list.append(QJsonObject{{"id", id},
                                        {"media_type", movie ? "movie" : "tv"},
                                        {movie ? "title" : "name", title},
                                        {"character", character},
                                        {"poster_path", poster},
                                        {movie ? "release_date" : "first_air_date", date},
                                        {"popularity", rng.range(5, 300) / 3.0}});
        }
        // The director is drawn without regard to the cast and may also act. The writer is the
        // second person of the list for each title.
        const int director = rng.range(0, int(m_people.size()) - 1);
        QJsonArray crew{QJsonObject{{"id", kPersonTmdbBase + director}, {"name", m_people[director]}, {"job", "Director"}},
                        QJsonObject{{"id", kPersonTmdbBase + 1}, {"name", m_people[1]}, {"job", "Writer"}}};
        return QJsonObject{{"cast", cast}, {"crew", crew}};
    };
    auto reviewsBlock = [](Rng &rng) {
        // None to three reviews. The month has one digit and the day runs from 10 to 19, so the
        // fixed zero and one in the pattern give valid dates without padding. The first and third
        // review have an avatar, the second has none.
        QJsonArray results;
        for (int k = 0, n = rng.range(0, 3); k < n; ++k) {
            results.append(QJsonObject{
                {"id", QStringLiteral("r%1").arg(rng.range(100000, 999999))},
                {"author", reviewAuthors()[rng.range(0, int(reviewAuthors().size()) - 1)]},
                {"content",
                 u8(rng.pick({"A slow burn that pays off in the last act. The score is wonderful and the lead gives "
                              "the performance of a career.",
                              "Çok beğendim, özellikle görüntü yönetmenliği harika. Sonu biraz aceleye gelmiş ama "
                              "kesinlikle izlenmeli.",
                              // as TMDB's reviews often are: HTML and Markdown
                              "Overall, <em>overlong</em> and predictable, but the cast keeps it **watchable**."
                              "\r\n\r\nWorth it for the last scene &amp; the score.",
                              "One of the best of the year. I have watched it twice already and noticed new details "
                              "the second time."}))},
                {"created_at", QStringLiteral("2023-0%1-1%2T10:00:00.000Z").arg(rng.range(1, 9)).arg(rng.range(0, 9))},
                {"author_details",
                 QJsonObject{{"rating", rng.range(4, 10)},
                             {"avatar_path", k % 2 ? QJsonValue(QJsonValue::Null) : QJsonValue(QStringLiteral("/av%1.jpg").arg(k + 1))}}},
            });
        }
        return QJsonObject{{"results", results}};
    };
    auto keywordsList = [](Rng &rng) {
        // The id is only the position in this list, so the same word can have different ids for
        // two titles, and a word may be repeated.
        QJsonArray list;
        for (int k = 0, n = rng.range(2, 5); k < n; ++k)
            list.append(QJsonObject{{"id", k + 1}, {"name", keywordsPool()[rng.range(0, int(keywordsPool().size()) - 1)]}});
        return list;
    };

    for (size_t i = 0; i < tmdbMovies.size(); ++i) {
        const TryMovie &m = *tmdbMovies[i];
        // Depends on the TMDB id alone, apart from the draws that castBlock() leaves out, so one
        // movie's details do not hang on how many draws the movie before it made.
        Rng rng(mix(quint64(m.tmdbId), 41));
        const int lang = m_vodCategories[m.category].language;
        const QString date = QStringLiteral("%1-%2-%3").arg(m.year).arg(twoDigits(rng.range(1, 12))).arg(twoDigits(rng.range(1, 28)));
        const QString poster = QStringLiteral("/mp%1.jpg").arg(m.tmdbId);
        const QString backdrop = QStringLiteral("/mb%1_1.jpg").arg(m.tmdbId);
        const double vote = rng.range(45, 88) / 10.0;
        const QString overview = plotFor(rng, lang, m.title);
        // Movies whose names clean to the same text collect in one list, with their years to tell
        // them apart. Date, poster and vote are fixed before this point and used again in the
        // details, so search and details agree on them; the vote count is drawn anew.
        movieSearches[cleanTitle(m.name, currentYear)].append(QJsonObject{
            {"id", m.tmdbId}, {"title", m.title}, {"original_title", m.title}, {"release_date", date},
            {"poster_path", poster}, {"backdrop_path", backdrop}, {"vote_average", vote},
            {"vote_count", rng.range(10, 20000)}, {"popularity", rng.range(1, 900) / 7.0}, {"overview", overview},
            {"original_language", languages()[size_t(lang)].code}});
        QJsonArray recommendations;
        // Steps of 37 through the known movies spread the suggestions over the catalogue without a
        // draw. With 100 movies, the first one gets numbers 37, 74, 11, 48 and so on. The movie
        // itself is skipped, so a short list gives fewer than eight and may repeat some; a single
        // known movie gets none.
        for (int k = 1; k <= 8; ++k) {
            const TryMovie &r = *tmdbMovies[(i + size_t(k) * 37) % tmdbMovies.size()];
            if (&r == &m)
                continue;
            recommendations.append(QJsonObject{{"id", r.tmdbId}, {"media_type", "movie"}, {"title", r.title},
                                               {"original_title", r.title}, {"release_date", QStringLiteral("%1-06-01").arg(r.year)},
                                               {"poster_path", QStringLiteral("/mp%1.jpg").arg(r.tmdbId)},
                                               {"vote_average", r.rating}});
        }
        const QString country = QString::fromLatin1(languages()[size_t(lang)].country);
        // The draws happen in the order of the keys, and the cast, keywords and reviews blocks
        // draw as well. Moving a key changes the values after it. Extras such as credits and
        // images are part of this one reply.
        const QJsonObject detail{
            {"id", m.tmdbId},
            {"imdb_id", QStringLiteral("tt%1").arg(1000000 + m.tmdbId % 9000000)},
            {"title", m.title},
            {"original_title", m.title},
            {"overview", overview},
            {"tagline", ""},
            {"genres", QJsonArray{QJsonObject{{"id", 28}, {"name", rng.pick({"Action", "Drama", "Comedy", "Thriller"})}},
                                  QJsonObject{{"id", 18}, {"name", rng.pick({"Adventure", "Romance", "Crime", "Family"})}}}},
            {"vote_average", vote},
            {"vote_count", rng.range(10, 20000)},
            {"runtime", rng.range(80, 170)},
            {"backdrop_path", backdrop},
            {"poster_path", poster},
            {"release_date", date},
            {"production_countries", QJsonArray{QJsonObject{{"iso_3166_1", country}, {"name", country}}}},
            {"release_dates",
             QJsonObject{{"results", QJsonArray{QJsonObject{{"iso_3166_1", "US"},
                                                            {"release_dates", QJsonArray{QJsonObject{
                                                                                  {"certification", rng.pick({"PG", "PG-13", "R", "G"})}}}}},
                                                QJsonObject{{"iso_3166_1", "TR"},
                                                            {"release_dates", QJsonArray{QJsonObject{
                                                                                  {"certification", rng.pick({"7+", "13+", "18+"})}}}}}}}}},
            {"credits", castBlock(rng, m.title, date, true, m.tmdbId, poster)},
            {"images", imagesBlock(QStringLiteral("m"), m.tmdbId, rng.range(2, 6))},
            // No trailers: their pages and thumbnails live outside this machine.
            {"videos", QJsonObject{{"results", QJsonArray()}}},
            {"keywords", QJsonObject{{"keywords", keywordsList(rng)}}},
            {"recommendations", QJsonObject{{"results", recommendations}}},
            {"reviews", reviewsBlock(rng)},
            {"external_ids", QJsonObject{{"imdb_id", QStringLiteral("tt%1").arg(1000000 + m.tmdbId % 9000000)}}},
        };
        tmdb.setReply(QStringLiteral("/3/movie/%1").arg(m.tmdbId), compact(detail));
    }

    for (size_t i = 0; i < tmdbSeries.size(); ++i) {
        const TrySeries &s = *tmdbSeries[i];
        // Another constant than for movies, so a series and a movie do not share their draws. The
        // steps below are those of the movie loop, with the series names for the keys.
        Rng rng(mix(quint64(s.tmdbId), 43));
        const int lang = m_seriesCategories[s.category].language;
        const QString date = QStringLiteral("%1-%2-%3").arg(s.year).arg(twoDigits(rng.range(1, 12))).arg(twoDigits(rng.range(1, 28)));
        const QString poster = QStringLiteral("/tp%1.jpg").arg(s.tmdbId);
        const QString backdrop = QStringLiteral("/tb%1_1.jpg").arg(s.tmdbId);
        const double vote = rng.range(50, 92) / 10.0;
        const QString overview = plotFor(rng, lang, s.title);
        tvSearches[cleanTitle(s.name, currentYear)].append(QJsonObject{
            {"id", s.tmdbId}, {"name", s.title}, {"original_name", s.title}, {"first_air_date", date},
            {"poster_path", poster}, {"backdrop_path", backdrop}, {"vote_average", vote},
            {"vote_count", rng.range(10, 9000)}, {"popularity", rng.range(1, 900) / 7.0}, {"overview", overview}});
        QJsonArray seasons;
        // A season appears twice: as a short entry in the series' details and as a reply of its
        // own with its episodes. Both take their number of episodes from the catalogue, so TMDB
        // and the panel agree on it.
        for (int season = 1; season <= s.episodesPerSeason.size(); ++season) {
            seasons.append(QJsonObject{{"season_number", season},
                                       {"episode_count", s.episodesPerSeason[season - 1]},
                                       {"name", QStringLiteral("Season %1").arg(season)},
                                       {"poster_path", poster}});
            QJsonArray episodes;
            for (int e = 1; e <= s.episodesPerSeason[season - 1]; ++e) {
                // Every fifth episode has no still. The others carry series, season and episode in
                // the file name, which caption() reads back. The month is 1 + e % 9, one digit
                // after a fixed zero, and the day at most 14, so each date is valid. Each season
                // is placed a year after the one before.
                episodes.append(QJsonObject{
                    {"episode_number", e},
                    {"season_number", season},
                    {"name", lang == Tr ? QStringLiteral("%1. Bölüm").arg(e) : makeTitle(rng, lang)},
                    {"overview", plotFor(rng, lang, s.title)},
                    {"still_path", e % 5 == 0 ? QJsonValue(QJsonValue::Null)
                                              : QJsonValue(QStringLiteral("/st%1_%2_%3.jpg").arg(s.tmdbId).arg(season).arg(e))},
                    {"air_date", QStringLiteral("%1-0%2-%3").arg(s.year + season - 1).arg(1 + e % 9).arg(twoDigits(1 + e))},
                    {"vote_average", rng.range(60, 95) / 10.0},
                });
            }
            tmdb.setReply(QStringLiteral("/3/tv/%1/season/%2").arg(s.tmdbId).arg(season),
                          compact(QJsonObject{{"season_number", season}, {"episodes", episodes}}));
        }
        QJsonArray recommendations;
        // Works like the movie suggestions, in steps of 13.
        for (int k = 1; k <= 8; ++k) {
            const TrySeries &r = *tmdbSeries[(i + size_t(k) * 13) % tmdbSeries.size()];
            if (&r == &s)
                continue;
            recommendations.append(QJsonObject{{"id", r.tmdbId}, {"media_type", "tv"}, {"name", r.title},
                                               {"first_air_date", QStringLiteral("%1-03-01").arg(r.year)},
                                               {"poster_path", QStringLiteral("/tp%1.jpg").arg(r.tmdbId)},
                                               {"vote_average", r.rating}});
        }
        // The shape follows TMDB where series differ from movies: name instead of title, and the
        // keywords under "results", where a movie has them under "keywords". The season list was
        // finished above, and the replies for the seasons are already registered.
        const QJsonObject detail{
            {"id", s.tmdbId},
            {"name", s.title},
            {"original_name", s.title},
            {"overview", overview},
            {"first_air_date", date},
            {"vote_average", vote},
            {"number_of_seasons", s.episodesPerSeason.size()},
            {"seasons", seasons},
            {"genres", QJsonArray{QJsonObject{{"id", 18}, {"name", rng.pick({"Drama", "Crime", "Comedy", "Mystery"})}}}},
            {"origin_country", QJsonArray{QString::fromLatin1(languages()[size_t(lang)].country)}},
            {"backdrop_path", backdrop},
            {"poster_path", poster},
            {"content_ratings",
             QJsonObject{{"results", QJsonArray{QJsonObject{{"iso_3166_1", "US"}, {"rating", rng.pick({"TV-14", "TV-MA", "TV-PG"})}}}}}},
            {"credits", castBlock(rng, s.title, date, false, s.tmdbId, poster)},
            {"images", imagesBlock(QStringLiteral("t"), s.tmdbId, rng.range(2, 5))},
            {"videos", QJsonObject{{"results", QJsonArray()}}},
            {"keywords", QJsonObject{{"results", keywordsList(rng)}}},
            {"recommendations", QJsonObject{{"results", recommendations}}},
            {"reviews", reviewsBlock(rng)},
            {"external_ids", QJsonObject{{"imdb_id", QStringLiteral("tt%1").arg(2000000 + s.tmdbId)}}},
        };
        tmdb.setReply(QStringLiteral("/3/tv/%1").arg(s.tmdbId), compact(detail));
    }

    // Only now is each list complete, since any movie could have added to it. The path is the same
    // for each search; the query decides which list is returned. A text that no known movie cleans
    // to gets no reply here.
    for (auto it = movieSearches.cbegin(); it != movieSearches.cend(); ++it) {
        tmdb.setReply(QStringLiteral("/3/search/movie"),
                      compact(QJsonObject{{"page", 1}, {"results", *it}, {"total_pages", 1}, {"total_results", it->size()}}),
                      {{QStringLiteral("query"), it.key()}});
    }
    for (auto it = tvSearches.cbegin(); it != tvSearches.cend(); ++it) {
        tmdb.setReply(QStringLiteral("/3/search/tv"),
                      compact(QJsonObject{{"page", 1}, {"results", *it}, {"total_pages", 1}, {"total_results", it->size()}}),
                      {{QStringLiteral("query"), it.key()}});
    }

    // People: a search by name and the person with their credits.
    for (int person = 0; person < m_people.size(); ++person) {
        const qint64 id = kPersonTmdbBase + person;
        Rng rng(mix(quint64(id), 47));
        // The search answers only to the full name as it stands in the list and has one hit. Its
        // id leads to the details registered just below.
        const QJsonObject hit{{"id", id}, {"name", m_people[person]}, {"known_for_department", "Acting"},
                              {"profile_path", QStringLiteral("/pp%1.jpg").arg(id)}};
        tmdb.setReply(QStringLiteral("/3/search/person"),
                      compact(QJsonObject{{"page", 1}, {"results", QJsonArray{hit}}, {"total_results", 1}}),
                      {{QStringLiteral("query"), m_people[person]}});
        // Someone who was never cast has an empty credits list. As with the reviews, a month of
        // one digit and a day from 10 to 19 make the fixed pattern a valid date.
        const QJsonObject detail{
            {"id", id},
            {"name", m_people[person]},
            {"biography", QStringLiteral("%1 is an actor known for their work in film and television. Born and raised "
                                         "in a family of musicians, they began acting on stage at the age of twelve.")
                              .arg(m_people[person])},
            {"birthday", QStringLiteral("%1-0%2-1%3").arg(rng.range(1950, 2002)).arg(rng.range(1, 9)).arg(rng.range(0, 9))},
            {"deathday", QJsonValue(QJsonValue::Null)},
            {"place_of_birth", u8(rng.pick({"İstanbul, Türkiye", "London, England, UK", "Seoul, South Korea",
                                            "Cairo, Egypt", "Moscow, Russia", "Los Angeles, California, USA"}))},
            {"known_for_department", "Acting"},
            {"profile_path", QStringLiteral("/pp%1.jpg").arg(id)},
            {"gender", person % 2 ? 2 : 1},
            {"also_known_as", QJsonArray()},
            {"combined_credits", QJsonObject{{"cast", credits.value(person)}}},
            {"images", QJsonObject{{"profiles", QJsonArray()}}},
        };
        tmdb.setReply(QStringLiteral("/3/person/%1").arg(id), compact(detail));
    }
    // Counts the titles with details, not the replies: searches, seasons and people are not
    // included.
    return int(tmdbMovies.size() + tmdbSeries.size());
}

// --- artwork captions -----------------------------------------------------

std::optional<Catalogue::Caption> Catalogue::caption(const QString &path) const {
    // Only the last part of the path is used; the folder and size in front of it are left to the
    // artwork server. That way a panel poster and a TMDB poster of one movie reach the same item.
    const QString fileName = path.section(QLatin1Char('/'), -1);
    const std::optional<ArtName> name = parseArtName(fileName);
    if (!name || name->numbers.isEmpty())
        return std::nullopt;
    const qint64 n = name->numbers.first();
    // A hue from 0 to 359, fixed by an id and a constant for the kind. Panel and TMDB pictures of
    // an item pass the same two values and so share a colour, and episodes use that of their
    // series. Channels pass the hash of the base name, so the variants of one channel look alike.
    const auto hueOf = [](qint64 id, quint64 salt) { return quint32(mix(quint64(id), salt) % 360); };
    const QString &l = name->letters;
    if (l == u"l") {
        // Shows the base name without prefix and quality, with the category as detail. A number
        // that belongs to no channel falls through to the end and gives none, as in the branches
        // below.
        if (const TryChannel *ch = channel(int(n)))
            return Caption{ch->baseName, m_liveCategories[ch->category].name, hueOf(qHash(ch->baseName), 1)};
    } else if (l == u"m") {
        if (const TryMovie *m = movie(int(n)))
            return Caption{m->title, QString::number(m->year), hueOf(m->id, 2)};
    } else if (l == u"s") {
        if (const TrySeries *s = seriesById(int(n)))
            return Caption{s->title, QString::number(s->year), hueOf(s->id, 3)};
    } else if (l == u"e") {
        if (const std::optional<EpisodeRef> e = episode(int(n)))
            return Caption{e->series->title, QStringLiteral("S%1E%2").arg(twoDigits(e->season), twoDigits(e->episode)),
                           hueOf(e->series->id, 3)};
    } else if (l == u"mp" || l == u"mb") {
        // From the TMDB id to the panel id: 700001 - 700000 + 100000 = 100001. This works because
        // both are counted from the same position. It does not ask whether the movie was given a
        // TMDB id.
        if (const TryMovie *m = movie(int(n - kMovieTmdbBase + 100000)))
            return Caption{m->title, QString::number(m->year), hueOf(m->id, 2)};
    } else if (l == u"tp" || l == u"tb" || l == u"st") {
        // The same for series: 80001 - 80000 + 3000 = 3001.
        if (const TrySeries *s = seriesById(int(n - kSeriesTmdbBase + 3000))) {
            QString detail = QString::number(s->year);
            // A still shows season and episode only if the name has all three numbers, otherwise
            // the year. The two numbers are shown as they are, without a check against the series.
            if (l == u"st" && name->numbers.size() == 3)
                detail = QStringLiteral("S%1E%2").arg(twoDigits(int(name->numbers[1])), twoDigits(int(name->numbers[2])));
            return Caption{s->title, detail, hueOf(s->id, 3)};
        }
    } else if (l == u"pp") {
        // People count from 0, so the first id is the base itself. The range is checked here
        // because no lookup function does it.
        const qint64 person = n - kPersonTmdbBase;
        if (person >= 0 && person < m_people.size())
            return Caption{m_people[int(person)], QString(), hueOf(person, 5)};
    } else if (l == u"av") {
        // Avatars belong to no item in the catalogue, so any number is accepted and gives at least
        // a colour.
        return Caption{QStringLiteral("#%1").arg(n), QString(), hueOf(n, 6)};
    }
    return std::nullopt;
}

} // namespace morvet::trytool
