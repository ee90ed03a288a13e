// Which playlist entries are one item: only entries that are the same (the
// same tvg-id, or both none, and the same address) share an identifier,
// whatever stands elsewhere in the playlist.
#include "features/sources/m3u_parser.h"

#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

using namespace morvet;

namespace {

struct Row {
    const char *tvgId; // "" for none
    const char *url;
};

QString playlistOf(const QList<Row> &rows) {
    QString text = "#EXTM3U\n";
    for (const Row &r : rows) {
        const QString attribute = *r.tvgId ? QStringLiteral(" tvg-id=\"%1\"").arg(r.tvgId) : QString();
        text += QStringLiteral("#EXTINF:-1%1,T\n%2\n").arg(attribute, r.url);
    }
    return text;
}

QList<MediaItem> itemsOf(const QString &text) { return M3uParser::toMediaItems("src", M3uParser::parse(text)); }

// Entries are one item exactly when they are the same entry.
void expectOneItemPerEntry(const QList<M3uEntry> &entries, const QList<MediaItem> &items) {
    ASSERT_EQ(entries.size(), items.size());
    QHash<QString, qsizetype> firstWithId;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto found = firstWithId.constFind(items[i].id());
        if (found == firstWithId.constEnd()) {
            firstWithId.insert(items[i].id(), i);
            continue;
        }
        const M3uEntry &first = entries[*found];
        EXPECT_TRUE(first.tvgId == entries[i].tvgId && first.tvgId.isNull() == entries[i].tvgId.isNull() &&
                    first.url == entries[i].url)
            << "entry " << i << " folds into entry " << *found << " (" << items[i].id().toStdString() << ")";
    }
    // The other way round: the same entry twice is one item.
    QHash<QString, QString> idOfEntry;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString key = (entries[i].tvgId.isNull() ? QStringLiteral("-") : QStringLiteral("+") + entries[i].tvgId) +
                            QChar(0) + entries[i].url;
        const auto known = idOfEntry.constFind(key);
        if (known == idOfEntry.constEnd())
            idOfEntry.insert(key, items[i].id());
        else
            EXPECT_EQ(*known, items[i].id()) << "entry " << i;
    }
}

} // namespace

TEST(M3uIdentity, EntriesFoldOnlyWhenTheyAreTheSame) {
    // (tvg-id, address) -> stream id, in file order.
    const struct {
        Row row;
        const char *streamId;
    } cases[] = {
        {{"cctv", "http://s/7"}, "cctv"},
        // A repeated tvg-id with an address of its own is known by the address...
        {{"cctv", "http://s/8"}, "http://s/8#2"},
        // ...unless an entry without tvg-id owns that address: neither folds
        // into the other, and the entry without tvg-id keeps its address.
        {{"", "http://s/8"}, "http://s/8"},
        {{"cctv", "http://s/7"}, "cctv"},           // the first entry again
        {{"cctv", "http://s/8"}, "http://s/8#2"},   // the second again
        {{"", "http://s/8"}, "http://s/8"},         // the third again
        {{"news", "http://s/8"}, "news"},           // another tvg-id at the same address
        {{"d", "http://s/9"}, "d"},                 {{"d", "http://s/10"}, "http://s/10"},
        {{"e", "http://s/11"}, "e"},
        // Another fallback to an address already taken gets one of its own.
        {{"e", "http://s/10"}, "http://s/10#2"},
        {{"", "http://s/12"}, "http://s/12"},       {{"", "http://s/12"}, "http://s/12"},
        // A tvg-id that is another entry's address: the first one keeps it.
        {{"http://s/13", "http://s/14"}, "http://s/13"},
        {{"", "http://s/13"}, "http://s/13#2"},
    };
    QList<Row> rows;
    for (const auto &c : cases)
        rows.append(c.row);
    const QString text = playlistOf(rows);
    const QList<MediaItem> items = itemsOf(text);
    ASSERT_EQ(items.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(items[qsizetype(i)].streamId(), cases[i].streamId) << i;
        EXPECT_EQ(items[qsizetype(i)].id(), QStringLiteral("src|") + cases[i].streamId) << i;
        // The guide still finds every entry by its tvg-id.
        EXPECT_EQ(items[qsizetype(i)].epgChannelId(), *cases[i].row.tvgId ? QString(cases[i].row.tvgId) : QString()) << i;
    }
    expectOneItemPerEntry(M3uParser::parse(text).entries, items);

    // Read again: the same identifiers.
    const QList<MediaItem> again = itemsOf(text);
    for (qsizetype i = 0; i < items.size(); ++i)
        EXPECT_EQ(again[i].id(), items[i].id()) << i;
}

TEST(M3uIdentity, AnUnrelatedEarlierLineChangesNoFolding) {
    // Two different feeds of one channel stay two items whether or not an
    // unrelated entry before them takes the second one's address.
    const QList<Row> pair = {{"cctv7", "http://s/a"}, {"cctv7", "http://s/b"}};
    for (const QList<Row> &before : {QList<Row>{}, QList<Row>{{"", "http://s/b"}}, QList<Row>{{"x", "http://s/b"}},
                                     QList<Row>{{"y", "http://s/0"}, {"y", "http://s/b"}}}) {
        const QList<Row> rows = before + pair;
        const QString text = playlistOf(rows);
        const QList<MediaItem> items = itemsOf(text);
        QSet<QString> ids;
        for (const MediaItem &item : items)
            ids.insert(item.id());
        EXPECT_EQ(ids.size(), items.size()) << text.toStdString();
        expectOneItemPerEntry(M3uParser::parse(text).entries, items);
    }
}

TEST(M3uIdentity, BigPlaylistsReadInPiecesFoldTheSameWay) {
    // Enough entries to be converted in pieces, with repeats of every sort.
    QRandomGenerator random(32);
    QByteArray text = "#EXTM3U\n";
    for (int i = 0; i < 40'000; ++i) {
        const quint32 tvg = random.bounded(3000u);
        const quint32 address = random.bounded(6000u);
        text += random.bounded(4) == 0 ? QByteArray("#EXTINF:-1,C\n")
                                       : "#EXTINF:-1 tvg-id=\"ch" + QByteArray::number(tvg) + "\",C\n";
        text += "http://s/" + QByteArray::number(address) + (random.bounded(10) == 0 ? "/series/x" : "") + "\n";
    }
    const M3uParseResult parsed = M3uParser::parseUtf8(text);
    const QList<MediaItem> items = M3uParser::toMediaItems("src", parsed);
    expectOneItemPerEntry(parsed.entries, items);
    const QList<MediaItem> again = M3uParser::toMediaItems("src", M3uParser::parseUtf8(text));
    ASSERT_EQ(again.size(), items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        ASSERT_EQ(again[i].id(), items[i].id()) << i;
}
