// Which history entries the continue-watching list shows, and with which
// progress.
#include "features/library/continue_items.h"

#include <gtest/gtest.h>

using namespace morvet;
using namespace std::chrono_literals;

namespace {

// With no name given, the title becomes "Title " plus the stream id, so a row of the table trips
// the adult check only through a name or category it sets itself. The source "s" matches the "s|"
// in front of the content ids used below.
MediaItem item(const QString &stream, MediaKind kind, const QString &name = {}, const QString &category = {}) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("s");
    f.streamId = stream;
    f.name = name.isEmpty() ? QStringLiteral("Title ") + stream : name;
    f.categoryName = category;
    f.kind = kind;
    return MediaItem(std::move(f));
}

// An entry watched `permille` / 1000 of 1000 s.
HistoryEntry entry(const QString &contentId, int permille, std::optional<QString> parent = std::nullopt,
                   HistoryEntry::Duration duration = 1000s) {
    HistoryEntry e;
    e.contentId = contentId;
    e.sourceId = QStringLiteral("s");
    e.parentId = std::move(parent);
    e.duration = duration;
    // The argument is taken as whole seconds, so it is a share in thousandths only with the
    // default length: 500 gives 500 s of 1000 s, shown as 0.50. A zero length forces the position
    // to zero too.
    e.position = duration == 0s ? 0s : std::chrono::duration_cast<HistoryEntry::Duration>(1s * permille);
    return e;
}

QStringList shown(const QList<ContinueEntry> &list) {
    QStringList out;
    for (const ContinueEntry &e : list)
        out << e.item.streamId() + QLatin1Char('@') + QString::number(e.entry.progress(), 'f', 2);
    return out;
}

} // namespace

// No entry here carries a time, so the order of the history list is all that tells newer from
// older. Episodes reach their series through the parent: "s|series:ser" finds the item whose
// stream id is "ser".
TEST(ContinueItems, TheWindowOneTilePerTitleAndWhatIsNeverListed) {
    const MediaItemList catalogue{
        item("m50", MediaKind::Movie),  item("m98", MediaKind::Movie), item("m1", MediaKind::Movie),
        item("m2", MediaKind::Movie),   item("m97", MediaKind::Movie), item("ser", MediaKind::Series),
        item("ch", MediaKind::Live),    item("adult", MediaKind::Movie, "Late Night XXX"),
        item("adultcat", MediaKind::Movie, "Plain title", "Adult Movies"),
    };
    struct Case {
        const char *name;
        QList<HistoryEntry> history;
        QStringList expected;
    } cases[] = {
        {"no history", {}, {}},
        {"half watched", {entry("s|m50", 500)}, {"m50@0.50"}},
        {"finished and barely begun are left out", {entry("s|m98", 980), entry("s|m1", 10)}, {}},
        {"the window's ends are inside", {entry("s|m2", 20), entry("s|m97", 970)}, {"m2@0.02", "m97@0.97"}},
        {"a finished newer episode does not hide an older unfinished one",
         {entry("s|ep-3", 990, "s|series:ser"), entry("s|ep-2", 400, "s|series:ser")},
         {"ser@0.40"}},
        {"the newest unfinished episode stands for its series",
         {entry("s|ep-3", 300, "s|series:ser"), entry("s|ep-2", 600, "s|series:ser")},
         {"ser@0.30"}},
        {"a live channel (no length) and a title gone from the catalogue",
         {entry("s|ch", 0, std::nullopt, 0s), entry("s|gone", 500)},
         {}},
        {"a live item with a length is still no movie or series", {entry("s|ch", 500)}, {}},
        {"adult titles by name or category, whatever the filter says",
         {entry("s|adult", 500), entry("s|adultcat", 500)},
         {}},
        {"newest first, as the history is",
         {entry("s|m97", 500), entry("s|m50", 600)},
         {"m97@0.50", "m50@0.60"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shown(resolveContinueItems(catalogue, c.history)), c.expected) << c.name;
}

TEST(ContinueItems, AnEmptyCatalogueListsNothing) {
    EXPECT_TRUE(resolveContinueItems({}, {entry("s|m50", 500)}).isEmpty());
}
