/*
 * Checks how playlist text becomes entries and how entries become media items. Small tables pin
 * single reading rules through expectEntries, while one large random text is compared with
 * referenceRead, a slow line-by-line reader built from patterns. Both routes run the same text
 * through parse (UTF-16) and parseUtf8, so the two entry points have to agree. The comparison
 * helpers keep an absent field (a null string) apart from an empty one, since several rules turn
 * on that difference. The item tests then go through toMediaItems for identifiers, names, kinds
 * and the lifetime of the strings.
 */
#include "features/sources/m3u_parser.h"
#include "features/sources/text_trim.h"

#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace morvet;

namespace {

using Opt = std::optional<QString>;

// Maps an unset value to a null string and a set but empty one to a non-null empty string, so that
// a table can say "attribute absent" and "attribute present with no text" as two different
// expectations.
QString str(const Opt &o) { return o ? (o->isEmpty() ? QStringLiteral("") : *o) : QString(); }

// One expected entry as the tables write it. An empty pair of braces in an optional field means
// the attribute must be absent; "" means it must be there and empty.
struct Expected {
    QString title, url;
    Opt tvgId, tvgName, tvgLogo, groupTitle;
};

// Absent fields print as <absent> and empty ones as a pair of quotes; otherwise a failure that is
// only about null against empty would show two identical lines.
std::string describe(const M3uEntry &e) {
    auto f = [](const QString &s) { return s.isNull() ? std::string("<absent>") : '"' + s.toStdString() + '"'; };
    return "{" + f(e.title) + ", " + f(e.url) + ", id " + f(e.tvgId) + ", name " + f(e.tvgName) + ", logo " +
           f(e.tvgLogo) + ", group " + f(e.groupTitle) + "}";
}

// QString's == treats null and empty as equal, so the null state has to be compared separately.
bool same(const QString &a, const QString &b) { return a.isNull() == b.isNull() && a == b; }

// The title is held to the null check too: an entry without title text must carry an empty title,
// not a null one.
bool sameEntry(const M3uEntry &a, const M3uEntry &b) {
    return same(a.title, b.title) && same(a.url, b.url) && same(a.tvgId, b.tvgId) && same(a.tvgName, b.tvgName) &&
           same(a.tvgLogo, b.tvgLogo) && same(a.groupTitle, b.groupTitle);
}

// ASSERT_EQ returns from this helper only, which keeps the loop below from indexing past a shorter
// result while the calling test goes on with its next case.
void expectEntries(const M3uParseResult &result, const QList<Expected> &expected, const QString &text) {
    ASSERT_EQ(result.entries.size(), expected.size()) << text.toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Expected &x = expected[i];
        const M3uEntry want{x.title, x.url, str(x.tvgId), str(x.tvgName), str(x.tvgLogo), str(x.groupTitle)};
        EXPECT_TRUE(sameEntry(result.entries[i], want))
            << text.toStdString() << "\n got  " << describe(result.entries[i]) << "\n want " << describe(want);
    }
}

// The reading rules applied literally, line by line with patterns: the
// yardstick for the fast reader.
QList<M3uEntry> referenceRead(const QString &text) {
    // A lone carriage return is left inside its line; only a line feed, with or without one before
    // it, splits.
    static const QRegularExpression lineEnd(QStringLiteral("\r?\n"));
    // Group 1 is the name and group 2 the text between the quotes, which may be empty. The name
    // needs at least one character, so a bare ="v" is no attribute, and a value without its
    // closing quote does not match at all.
    static const QRegularExpression attr(QStringLiteral("([a-zA-Z0-9\\-]+)=\"([^\"]*)\""));
    QList<M3uEntry> entries;
    // Doubles as the reader's state: set means an "#EXTINF" is waiting for its address. An empty
    // title therefore differs from no title, and a plain string could not tell them apart.
    std::optional<QString> title;
    QMap<QString, QString> attributes;
    // The first comma outside every value the pattern finds in the line;
    // the first comma when all of them are inside values.
    auto headEnd = [](const QString &line) {
        // Half-open ranges of the value texts, quotes excluded. The pattern can be used here
        // without a capture because it is static.
        QList<std::pair<qsizetype, qsizetype>> values;
        for (auto it = attr.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            values.append({m.capturedStart(2), m.capturedEnd(2)});
        }
        // With tvg-name="A, B" tvg-logo="x,Title the comma after A lies in a range and is skipped.
        // The unclosed tvg-logo gave no range, so the comma after x ends the head and the title is
        // Title.
        for (qsizetype c = line.indexOf(u','); c >= 0; c = line.indexOf(u',', c + 1))
            if (std::none_of(values.begin(), values.end(), [c](auto v) { return v.first <= c && c < v.second; }))
                return c;
        // Also yields -1 when the line has no comma. For tvg-name="A, B" and nothing after it, the
        // head is cut inside the value, which leaves no closed pair in the head and B" as the
        // title.
        return line.indexOf(u',');
    };
    // Anchored at the start, and it also takes the blanks, tabs and commas that follow, so that
    // the next pair stands at the start of what remains.
    static const QRegularExpression leadingPair(QStringLiteral("^([a-zA-Z0-9\\-]+)=\"([^\"]*)\"[ \t,]*"));
    // The scheme needs two characters or more, and at least one character must follow "://", with
    // no blank or control character among them. Ordinary prose therefore does not pass for an
    // address.
    static const QRegularExpression address(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+://[^\\x00-\\x20\\x7f]+$"));
    // Never goes back to false: a single "#EXTINF" decides that the whole text is read in the
    // extended form.
    bool sawExtinf = false;
    QList<M3uEntry> plain;
    for (const QString &raw : text.split(lineEnd)) {
        QString line = trimmedView(raw).toString();
        if (line.startsWith("#EXTM3U")) {
            const qsizetype glued = line.indexOf("#EXTINF", 7);
            if (glued < 0)
                continue;
            line = line.mid(glued);
        } else if (!sawExtinf && !line.startsWith(u'#') && line.contains("#EXTINF")) {
            line = line.mid(line.indexOf("#EXTINF")); // the rest of a broken header value before it
        }
        // Skipped without touching the pending title, so blank lines may stand between an
        // "#EXTINF" and its address.
        if (line.isEmpty())
            continue;
        if (line.startsWith("#EXTINF")) {
            sawExtinf = true;
            const qsizetype comma = headEnd(line);
            const QString head = comma < 0 ? line : line.left(comma);
            // With no comma the whole line is head: its attributes count and the title is empty.
            title = comma < 0 ? QStringLiteral("") : trimmedText(line.mid(comma + 1));
            if (title->isNull())
                title = QStringLiteral("");
            // Drops what an earlier "#EXTINF" without an address left behind; its tvg-id must not
            // leak into this entry.
            attributes.clear();
            // Names are stored in lower case and a later insert overwrites, so tvg-id="a"
            // tvg-id="b" gives b, and TVG-ID is found as tvg-id.
            for (auto it = attr.globalMatch(head); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                attributes.insert(m.captured(1).toLower(), m.captured(2).isNull() ? QStringLiteral("") : m.captured(2));
            }
            // Pairs at the start of the title are attributes too.
            QString rest = *title;
            bool pairs = false;
            // Each match takes at least four characters, so the loop ends. These pairs come after
            // those of the head and win over them: tvg-id="h1",tvg-id="later1",Later 1 gives the
            // tvg-id later1 and the title Later 1.
            for (QRegularExpressionMatch m; (m = leadingPair.match(rest)).hasMatch(); pairs = true) {
                attributes.insert(m.captured(1).toLower(), m.captured(2).isNull() ? QStringLiteral("") : m.captured(2));
                rest = rest.mid(m.capturedLength());
            }
            if (pairs)
                title = trimmedText(rest).isNull() ? QStringLiteral("") : trimmedText(rest);
            continue;
        }
        // Gathered in case no "#EXTINF" ever comes; if one does, this list is not used. The title
        // is a placeholder that gets replaced after the loop.
        if (!sawExtinf && !line.startsWith(u'#') && address.match(line).hasMatch())
            plain.append(M3uEntry{QStringLiteral("?"), line, {}, {}, {}, {}});
        // Other directives, such as "#EXTVLCOPT", leave the pending title and attributes in place
        // for the address below them.
        if (line.startsWith(u'#'))
            continue;
        // After an "#EXTINF" any text line counts as the address, without the pattern check of the
        // plain form. With nothing pending, the line is dropped.
        if (title) {
            // Returns null for a missing attribute and the stored, possibly empty, text for one
            // that was written.
            auto value = [&](const char *key) {
                return attributes.contains(key) ? attributes.value(key) : QString();
            };
            M3uEntry e{*title, line, value("tvg-id"), value("tvg-name"), value("tvg-logo"), value("group-title")};
            // Only tvg-id is treated this way; an empty tvg-logo or group-title stays empty.
            if (!e.tvgId.isNull() && e.tvgId.isEmpty())
                e.tvgId = QString();
            entries.append(e);
            attributes.clear();
        }
        // One "#EXTINF" serves one address, so a second address right below the first gives no
        // entry.
        title.reset();
    }
    if (!sawExtinf) { // the plain form, named after the address's last path part
        for (M3uEntry &e : plain) {
            const QUrl url(e.url);
            e.title = !url.fileName().isEmpty() ? url.fileName() : !url.host().isEmpty() ? url.host() : e.url;
        }
        return plain;
    }
    return entries;
}

// Stops at the first difference, because one slip early in a large text could shift thousands of
// later entries.
void expectSameAsReference(const QString &text) {
    const QList<M3uEntry> want = referenceRead(text);
    for (const M3uParseResult &got : {M3uParser::parse(text), M3uParser::parseUtf8(text.toUtf8())}) {
        ASSERT_EQ(got.entries.size(), want.size());
        for (qsizetype i = 0; i < want.size(); ++i)
            ASSERT_TRUE(sameEntry(got.entries[i], want[i]))
                << "entry " << i << "\n got  " << describe(got.entries[i]) << "\n want " << describe(want[i]);
    }
}

} // namespace

// The table goes through both readers, so the cases with a byte-order mark or Turkish letters also
// check that the UTF-8 route decodes and trims them as the UTF-16 one does.
TEST(M3uParser, LineCases) {
    const struct {
        QString text;
        QList<Expected> entries;
    } cases[] = {
        // Carriage returns alone do not end lines: one "#EXTM3U" line.
        {"#EXTM3U\r#EXTINF:-1,A\rhttp://a", {}},
        {"#EXTINF:-1 tvg-id=\"a\" tvg-name=\"A\" group-title=\"News\",A HD\nhttp://s/1",
         {{"A HD", "http://s/1", "a", "A", {}, "News"}}},
        // A comma inside a quoted value does not end the head.
        {"#EXTINF:-1 tvg-id=\"a\" group-title=\"News, Sports\",X\nhttp://s",
         {{"X", "http://s", "a", {}, {}, "News, Sports"}}},
        // Attribute names in any case; values keep their blanks.
        {"#EXTINF:-1 TVG-ID=\"x\" Tvg-Name=\"  A  B  \",T\nhttp://s", {{"T", "http://s", "x", "  A  B  ", {}, {}}}},
        {"#EXTINF:-1 tvg-name=\"Named\"\nhttp://s", {{"", "http://s", {}, "Named", {}, {}}}},
        // Only the last "#EXTINF" before a stream line counts.
        {"#EXTINF:-1 tvg-id=\"1\",One\n#EXTINF:-1 tvg-logo=\"L\",Two\nhttp://s", {{"Two", "http://s", {}, {}, "L", {}}}},
        {"#EXTINF:-1,A\n#EXTVLCOPT:http-user-agent=x\n#EXTGRP:G\nhttp://s", {{"A", "http://s", {}, {}, {}, {}}}},
        {"http://lonely\n#EXTINF:-1,A\nhttp://s\nhttp://again", {{"A", "http://s", {}, {}, {}, {}}}},
        // Letter case of the directive matters: without an "#EXTINF" the
        // address reads in the plain form, named after its host.
        {"#extinf:-1,A\nhttp://s", {{"s", "http://s", {}, {}, {}, {}}}},
        // A byte-order mark counts as white space.
        {"\uFEFF#EXTM3U\n\uFEFF#EXTINF:-1,A\uFEFF\nhttp://s", {{"A", "http://s", {}, {}, {}, {}}}},
        {"#EXTM3U\r\n#EXTINF:-1 tvg-id=\"a\",A\r\nhttp://a\r\n", {{"A", "http://a", "a", {}, {}, {}}}},
        {"  #EXTINF:-1 ,  Title  \n   http://a   \n", {{"Title", "http://a", {}, {}, {}, {}}}},
        // tvg-id="" counts as no tvg-id; other empty values stay empty.
        {"#EXTINF:-1 tvg-id=\"\" tvg-logo=\"\" group-title=\"\",A\nhttp://a",
         {{"A", "http://a", {}, {}, "", ""}}},
        {"#EXTINF:-1 tvg-id=\"a\" tvg-id=\"b\",A\nhttp://a", {{"A", "http://a", "b", {}, {}, {}}}},
        {"#EXTINF:-1 tvg-id=\"a\" tvg-id=\"\",A\nhttp://a", {{"A", "http://a", {}, {}, {}, {}}}},
        // No closing quote: no attribute.
        {"#EXTINF:-1 tvg-id=\"a,A\nhttp://a", {{"A", "http://a", {}, {}, {}, {}}}},
        {"#EXTINF:-1 x=y tvg-name=\"N\" =\"v\",A\nhttp://a", {{"A", "http://a", {}, "N", {}, {}}}},
        // Ends mid-entry: the last "#EXTINF" gives nothing.
        {"#EXTINF:-1,A\nhttp://a\n#EXTINF:-1,B", {{"A", "http://a", {}, {}, {}, {}}}},
        {"", {}},
        {"no playlist at all\njust text", {}},
        {"#EXTINF:-1,Şarkı Ğ\nhttp://ü/ö", {{"Şarkı Ğ", "http://ü/ö", {}, {}, {}, {}}}},
    };
    for (const auto &c : cases) {
        expectEntries(M3uParser::parse(c.text), c.entries, c.text);
        expectEntries(M3uParser::parseUtf8(c.text.toUtf8()), c.entries, c.text);
    }
}

// In tvg-name="12" TV" group-title="News",12" TV the first value closes after 12. The stray quote
// belongs to no pair, group-title is still found, and the comma behind "News" ends the head.
TEST(M3uParser, CommasInsideQuotedValues) {
    const struct {
        QString text;
        QList<Expected> entries;
    } cases[] = {
        {"#EXTINF:-1 tvg-name=\"The Good, the Bad and the Ugly\" group-title=\"Movies\",The Good, the Bad and the "
         "Ugly\nhttp://s",
         {{"The Good, the Bad and the Ugly", "http://s", {}, "The Good, the Bad and the Ugly", {}, "Movies"}}},
        {"#EXTINF:-1 tvg-id=\"n\" group-title=\"News, Sports\",N\nhttp://s", {{"N", "http://s", "n", {}, {}, "News, Sports"}}},
        {"#EXTINF:-1 tvg-logo=\"http://l/x.png?w=1,h=2\" group-title=\"G\",L\nhttp://s",
         {{"L", "http://s", {}, {}, "http://l/x.png?w=1,h=2", "G"}}},
        {"#EXTINF:-1 tvg-id=\"u\" user-agent=\"Mozilla/5.0 (KHTML, like Gecko) Chrome/1.0\" group-title=\"News\",Ua\n"
         "http://s",
         {{"Ua", "http://s", "u", {}, {}, "News"}}},
        // A quote in the title or beside the values changes nothing.
        {"#EXTINF:-1 tvg-id=\"q\",Say \"hi, there\"\nhttp://s", {{"Say \"hi, there\"", "http://s", "q", {}, {}, {}}}},
        {"#EXTINF:-1 tvg-name=\"12\" TV\" group-title=\"News\",12\" TV\nhttp://s",
         {{"12\" TV", "http://s", {}, "12", {}, "News"}}},
        // A quote that never closes: the next comma after it ends the head.
        {"#EXTINF:-1 tvg-name=\"A, B\" tvg-logo=\"x,Title\nhttp://s", {{"Title", "http://s", {}, "A, B", {}, {}}}},
        // Every comma inside a value: the first comma ends the head.
        {"#EXTINF:-1 tvg-name=\"A, B\"\nhttp://s", {{"B\"", "http://s", {}, {}, {}, {}}}},
        {"#EXTINF:-1 tvg-name=\"A\"\nhttp://s", {{"", "http://s", {}, "A", {}, {}}}},
    };
    for (const auto &c : cases) {
        expectEntries(M3uParser::parse(c.text), c.entries, c.text);
        expectEntries(M3uParser::parseUtf8(c.text.toUtf8()), c.entries, c.text);
    }
}

// The search for a glued directive is case-sensitive: "#EXTM3U #extinf:-1,A" is a mere header
// line, and the address below it is then read in the plain form and named s.
TEST(M3uParser, AnExtinfGluedOntoTheHeaderLine) {
    const struct {
        QString text;
        QList<Expected> entries;
    } cases[] = {
        {"#EXTM3U #EXTINF:-1 tvg-id=\"x\",News\nhttp://s/1\n#EXTINF:-1,B\nhttp://s/2",
         {{"News", "http://s/1", "x", {}, {}, {}}, {"B", "http://s/2", {}, {}, {}, {}}}},
        {"\uFEFF#EXTM3U x-tvg-url=\"http://g/a,b.xml\"#EXTINF:-1 group-title=\"A, B\",T\r\nhttp://s",
         {{"T", "http://s", {}, {}, {}, "A, B"}}},
        // A header line without a glued "#EXTINF" gives nothing of its own.
        {"#EXTM3U x-tvg-url=\"http://g/a.xml\",x\nhttp://s", {{"s", "http://s", {}, {}, {}, {}}}},
        {"#EXTM3U #extinf:-1,A\nhttp://s", {{"s", "http://s", {}, {}, {}, {}}}},
    };
    for (const auto &c : cases) {
        expectEntries(M3uParser::parse(c.text), c.entries, c.text);
        expectEntries(M3uParser::parseUtf8(c.text.toUtf8()), c.entries, c.text);
    }
}

TEST(M3uParser, ItemsTakeKindIdAndNameFromTheEntry) {
    const QString text = "#EXTM3U\n"
                         "#EXTINF:-1 tvg-id=\"a\" tvg-name=\"A\" tvg-logo=\"http://l/a.png\" group-title=\"News\",A HD\n"
                         "http://p/live/u/p/1.ts\n"
                         "#EXTINF:-1 tvg-name=\"Film\",\n"
                         "http://p/movie/u/p/2.mkv\n"
                         "#EXTINF:-1 tvg-name=\"\"\n"
                         "http://p/series/u/p/3.mp4\n"
                         "#EXTINF:-1\n"
                         "http://p/SERIES/u/p/4.ts\n"
                         "#EXTINF:-1 tvg-id=\"\",Empty id\n"
                         "http://p/x/5.MP4\n"
                         "#EXTINF:-1 tvg-id=\"a\",A again\n"
                         "http://p/live/u/p/6.ts\n";
    const QList<MediaItem> items = M3uParser::toMediaItems("src", M3uParser::parse(text));
    // Guards the fixed indexes below, which follow the order of the entries in the text.
    ASSERT_EQ(items.size(), 6);

    EXPECT_EQ(items[0].id(), "src|a");
    EXPECT_EQ(items[0].sourceId(), "src");
    EXPECT_EQ(items[0].streamId(), "a");
    EXPECT_EQ(items[0].name(), "A HD");
    EXPECT_EQ(items[0].kind(), MediaKind::Live);
    EXPECT_EQ(items[0].logoUrl(), "http://l/a.png");
    EXPECT_EQ(items[0].categoryId(), "News");
    EXPECT_EQ(items[0].categoryName(), "News");
    EXPECT_EQ(items[0].epgChannelId(), "a");
    EXPECT_EQ(items[0].streamUrl(), "http://p/live/u/p/1.ts");
    // Nothing in the entry supplies these fields, so they must stay unset and not turn into empty
    // texts or zeros.
    EXPECT_TRUE(items[0].backdropUrl().isNull());
    EXPECT_TRUE(items[0].plot().isNull());
    EXPECT_FALSE(items[0].year().has_value());
    EXPECT_FALSE(items[0].rating().has_value());
    EXPECT_FALSE(items[0].addedAt().isValid());

    // Without tvg-id the stream address is the stream id.
    EXPECT_EQ(items[1].id(), "src|http://p/movie/u/p/2.mkv");
    EXPECT_EQ(items[1].name(), "Film"); // empty title: tvg-name
    EXPECT_EQ(items[1].kind(), MediaKind::Movie);
    EXPECT_TRUE(items[1].epgChannelId().isNull());
    EXPECT_TRUE(items[1].categoryName().isNull());

    EXPECT_EQ(items[2].name(), ""); // an empty tvg-name still counts
    EXPECT_EQ(items[2].kind(), MediaKind::Movie); // ".mp4" wins over "/series/"
    // Neither a title nor a tvg-name at all, unlike the item before it, whose tvg-name is present
    // but empty.
    EXPECT_EQ(items[3].name(), "Unnamed");
    EXPECT_EQ(items[3].kind(), MediaKind::Series); // tested on the lower-cased address
    EXPECT_EQ(items[4].streamId(), "http://p/x/5.MP4"); // tvg-id="" is no tvg-id
    EXPECT_EQ(items[4].kind(), MediaKind::Movie);
    // A later entry under the same tvg-id with another address is known by
    // its address; the guide still finds it by the tvg-id.
    EXPECT_EQ(items[5].id(), "src|http://p/live/u/p/6.ts");
    EXPECT_EQ(items[5].epgChannelId(), "a");
}

// The first entry of a tvg-id takes it as stream id, and a later one shares it only with the same
// address. The last row gets A although its address already serves as the stream id of the second
// row: the address matters only when the tvg-id is taken.
TEST(M3uParser, EntriesUnderOneTvgIdKeepTheirOwnIdentifiers) {
    // (tvg-id, address) -> stream id
    const struct {
        const char *tvgId, *url, *streamId;
    } rows[] = {
        {"a", "http://s/a-hd", "a"},          {"a", "http://s/a-sd", "http://s/a-sd"},
        {"b", "http://s/b", "b"},             {"a", "http://s/a-hd", "a"}, // the first one again
        {"a", "http://s/a-4k", "http://s/a-4k"}, {"", "http://s/none", "http://s/none"},
        {"A", "http://s/a-sd", "A"}, // tvg-ids differ in letter case
    };
    // The attribute is written for the row without tvg-id as well, as tvg-id="", which the parser
    // counts as none.
    QString text = "#EXTM3U\n";
    for (const auto &r : rows)
        text += QStringLiteral("#EXTINF:-1 tvg-id=\"%1\",T\n%2\n").arg(r.tvgId, r.url);
    const QList<MediaItem> items = M3uParser::toMediaItems("src", M3uParser::parse(text));
    ASSERT_EQ(items.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(items[qsizetype(i)].streamId(), rows[i].streamId) << i;
        EXPECT_EQ(items[qsizetype(i)].id(), QStringLiteral("src|") + rows[i].streamId) << i;
        EXPECT_EQ(items[qsizetype(i)].streamUrl(), rows[i].url) << i;
    }
    EXPECT_EQ(items[1].epgChannelId(), "a");
    EXPECT_TRUE(items[5].epgChannelId().isNull());

    // Big enough to be converted in pieces: the first entry of each tvg-id
    // in file order keeps it, wherever the pieces are cut.
    QByteArray big = "#EXTM3U\n";
    const int count = 30'000;
    for (int i = 0; i < count; ++i) {
        // Entry 504 divides by 7 and gets address 4 under ch4, the same as entry 4. Entry 503 does
        // not, so it has ch3 with address 503, which no other entry uses.
        const int address = i % 7 == 0 ? i % 500 : i; // some repeat the first entry's address
        big += "#EXTINF:-1 tvg-id=\"ch" + QByteArray::number(i % 500) + "\",C\nhttp://s/" + QByteArray::number(address) +
               "\n";
    }
    const QList<MediaItem> many = M3uParser::toMediaItems("src", M3uParser::parseUtf8(big));
    ASSERT_EQ(many.size(), count);
    for (int i = 0; i < count; ++i) {
        const bool first = i < 500 || i % 7 == 0;
        const QString want = first ? "ch" + QString::number(i % 500) : "http://s/" + QString::number(i);
        ASSERT_EQ(many[i].streamId(), want) << i;
    }
}

// A movie file ending outranks /series/ and is recognised before a query such as ?x=1. The folder
// name must match whole, so /movies/ is not /movie/ and falls to Live, the kind left when nothing
// else fits.
TEST(M3uParser, KindOfAddress) {
    const struct {
        QString url;
        MediaKind kind;
    } cases[] = {
        {"http://a/movie/1.ts", MediaKind::Movie},    {"http://a/1.mkv", MediaKind::Movie},
        {"http://a/1.MP4", MediaKind::Movie},         {"http://a/MOVIE/1", MediaKind::Movie},
        {"http://a/series/1.ts", MediaKind::Series},  {"http://a/series/1.mkv", MediaKind::Movie},
        {"http://a/live/1.ts", MediaKind::Live},      {"http://a/1.mp4?x=1", MediaKind::Movie},
        {"http://a/movies/1.ts", MediaKind::Live},    {"http://ü/Series/1", MediaKind::Series},
    };
    for (const auto &c : cases)
        EXPECT_EQ(M3uParser::kindOf(c.url), c.kind) << c.url.toStdString();
}

TEST(M3uParser, BigPlaylistsMatchTheLiteralReading) {
    // Lines of every sort in random order, enough to be read in pieces.
    const QStringList lines = {
        "#EXTM3U",
        "#EXTINF:-1 tvg-id=\"ch%1\" tvg-name=\"TR: Kanal %1\" tvg-logo=\"http://l/%1.png\" group-title=\"TR | "
        "Haber\",TR: Kanal %1",
        "#EXTINF:-1 tvg-id=\"\" tvg-name=\"Film %1\" group-title=\"Movies\",Film %1",
        "#EXTINF:-1 tvg-name=\"N%1\"",
        "#EXTINF:0 group-title=\"a, b\",Comma %1",
        "  #EXTINF:-1 TVG-ID=\"X%1\" ,  Spaced %1  ",
        "http://p/live/u/p/%1.ts",
        "http://p/movie/u/p/%1.mkv",
        "  http://p/series/u/p/%1  ",
        "#EXTVLCOPT:network-caching=1000",
        "",
        "\uFEFF",
        "#extinf:-1,lower %1",
        "garbage %1 \u00A0",
        "#EXTINF:-1 tvg-id=\"ç%1\",Çay %1",
        "#EXTINF:-1 user-agent=\"Mozilla/5.0 (KHTML, like Gecko)\" tvg-name=\"N, %1\" group-title=\"G, H\",UA %1",
        "#EXTINF:-1 tvg-name=\"A, B\" tvg-logo=\"x,Stray %1",
        "#EXTINF:-1 tvg-name=\"only, %1\"",
        "#EXTINF:-1 tvg-name=\"12\" TV\" group-title=\"a,b\",Q\" %1",
        "#EXTM3U #EXTINF:-1 tvg-id=\"g%1\",Glued %1",
        "#EXTM3U url-tvg=\"http://g/x,y.xml\"",
        "#EXTINF:-1, group-title=\"After %1\", tvg-id=\"a%1\" After comma %1",
        "#EXTINF:-1 tvg-id=\"h%1\",tvg-id=\"later%1\",Later %1",
        "\",\"\")}\"#EXTINF:-1 tvg-name=\"Broken header %1\",Broken %1",
    };
    // A fixed seed makes the same text on each run, so a reported entry number can be looked up
    // again.
    QRandomGenerator random(20240501);
    QString text;
    int n = 0;
    while (text.size() < 2'600'000) { // about 5 MB as UTF-16, 2.6 MB as UTF-8
        // The running number replaces every %1 in the line, and lines without one stay as they
        // are. It makes entries from the same pattern distinct, so a lost or swapped entry shows
        // up as a difference.
        text += lines[int(random.bounded(lines.size()))].arg(++n);
        // About one line in four ends in a carriage return and line feed, which puts both endings
        // into one text.
        text += random.bounded(4) == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n");
    }
    expectSameAsReference(text);
}

TEST(M3uParser, FieldTextsAreOrdinaryStrings) {
    // The reader packs field texts into shared blocks; they must behave like
    // any other string: outlive the result, stay terminated, detach on change.
    QList<MediaItem> items;
    {
        // The bytes and the parse result are gone at the end of this block, so the items must keep
        // their texts alive by themselves.
        QByteArray text = "#EXTM3U\n";
        for (int i = 0; i < 2000; ++i)
            text += "#EXTINF:-1 tvg-id=\"id" + QByteArray::number(i) + "\" tvg-logo=\"L" + QByteArray::number(i) +
                    "\",Name " + QByteArray::number(i) + "\nhttp://s/" + QByteArray::number(i) + "\n";
        items = M3uParser::toMediaItems("src", M3uParser::parseUtf8(text));
    }
    ASSERT_EQ(items.size(), 2000);
    QString name = items[5].name();
    EXPECT_EQ(name, "Name 5");
    // Counts up to the terminating zero, not the stored size; without the terminator right after
    // the text, the count would not be 6.
    EXPECT_EQ(std::char_traits<char16_t>::length(reinterpret_cast<const char16_t *>(name.utf16())), 6);
    // Both changes must work on a copy of the text: the item it came from and its neighbour are
    // checked below for their old names.
    name.append(" changed");
    name[0] = u'n';
    EXPECT_EQ(name, "name 5 changed");
    EXPECT_EQ(items[5].name(), "Name 5");
    EXPECT_EQ(items[6].name(), "Name 6");
    EXPECT_EQ(items[5].id(), "src|id5");
    EXPECT_EQ(items[1999].logoUrl(), "L1999");
    // Ten records remain, so index 9 is the former 1999.
    items.remove(0, 1990); // dropping most records leaves the rest intact
    EXPECT_EQ(items[9].streamUrl(), "http://s/1999");
    QString last = items[9].name();
    items.clear();
    last += u'!'; // possibly the last holder of its block
    EXPECT_EQ(last, "Name 1999!");
}
