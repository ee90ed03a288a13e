// The movie and series browser: its collections, the choice-to-hero
// mapping, the hero's themes and featured picks, and the page's states and
// taps through its view model.
#include "features/vod/category_hero_model.h"
#include "features/vod/featured_picker.h"
#include "features/vod/hero_theme.h"
#include "features/vod/vod_browse_view_model.h"
#include "features/vod/vod_collections.h"

#include "core/l10n/locale_notifier.h"
#include "core/router/nav_throttle.h"
#include "core/state/clock.h"
#include "shared/player_location.h"
#include "support/app_scope_fixture.h"
#include "support/async.h"

#include <gtest/gtest.h>

#include <set>

using namespace morvet;

namespace {

// Fields left null or empty stay unset in the item, so a case names only what it is about. The
// pointers are only borrowed until movie() has copied the texts.
struct Spec {
    const char *stream;
    const char *name = nullptr;
    std::optional<double> rating;
    std::optional<int> year;
    const char *added = nullptr; // ISO date-time, local
    const char *category = nullptr;
    const char *logo = nullptr;
};

// Without a name the item is called "Movie " and its stream id. All items share the source "s", so
// their full ids read like "s|nine".
MediaItem movie(const Spec &spec) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("s");
    f.streamId = QString::fromUtf8(spec.stream);
    f.name = spec.name ? QString::fromUtf8(spec.name) : QStringLiteral("Movie ") + f.streamId;
    f.kind = MediaKind::Movie;
    f.rating = spec.rating;
    f.year = spec.year;
    if (spec.added)
        f.addedAt = QDateTime::fromString(QString::fromUtf8(spec.added), Qt::ISODate);
    if (spec.category)
        f.categoryName = QString::fromUtf8(spec.category);
    if (spec.logo)
        f.logoUrl = QString::fromUtf8(spec.logo);
    return MediaItem(std::move(f));
}

// Rows are positions in the catalogue list, so items must be the very list the collection was
// computed from.
QStringList streamsOf(const MediaItemList &items, const BrowseRows &rows) {
    QStringList out;
    for (const qint32 row : rows)
        out.append(items.at(row).streamId());
    return out;
}

QStringList streamsOf(const MediaItemList &items) {
    QStringList out;
    for (const MediaItem &item : items)
        out.append(item.streamId());
    return out;
}

// A fixed local time, with no zone in the text, keeps years, weeks and "recent" the same whenever
// the tests run.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-06-15T12:00:00"), Qt::ISODate);

} // namespace

// Each item stands for one rule. "future" has a fitting year but is added after kNow, so it is in
// neither date list; "nine" has no year and no date, so it is in neither as well. For "outside"
// the first bracketed year, 1888, decides, and the 2001 after it is not tried. "sameYear" and
// "undated" are both from 2025, so the date of addition puts the first ahead.
TEST(VodCollections, FavouritesTopNewestAndRecentlyAdded) {
    const MediaItemList items{
        movie({"adult", "Hot XXX Night", 8.0, 2024, "2026-06-01T10:00:00"}),
        movie({"ten", "Perfect", 10.0, 2020}),
        movie({"seven", "Seven", 7.0, 2019, "2026-05-01T10:00:00"}),
        movie({"nine", "Nine", 9.1}),
        movie({"paren", "Example (1999)"}),
        movie({"outside", "Old (1888) (2001)"}),
        movie({"nextYear", "Soon", 7.5, 2027}),
        movie({"future", "Later", 6.0, 2025, "2026-07-01T10:00:00"}),
        movie({"undated", "Undated", 7.2, 2025}),
        movie({"sameYear", "Same year added", std::nullopt, 2025, "2026-01-01T10:00:00"}),
    };
    FavoriteSet favourites;
    favourites.add(QStringLiteral("s|nine"));
    favourites.add(QStringLiteral("s|adult"));
    // The result keeps the order of the catalogue, not the order of adding: "nine" was added first
    // but "adult" comes first. Adult titles are kept here, unlike in the top list.
    EXPECT_EQ(streamsOf(items, VodCollections::favourites(items, favourites)), QStringList({"adult", "nine"}));

    // An adult title is never in "top"; 10.0 is out, 7.0 in; best first.
    EXPECT_EQ(streamsOf(items, VodCollections::topRated(items)), QStringList({"nine", "nextYear", "undated", "seven"}));

    // Years from the field, else "(1999)" in the name; a first match outside
    // 1900..2100 gives none. Next year and a future addition are out; on equal
    // years an added item first.
    EXPECT_EQ(streamsOf(items, VodCollections::newest(items, kNow)),
              QStringList({"sameYear", "undated", "adult", "ten", "seven", "paren"}));

    // Added items newest first, then the rest by year; the year in the name
    // does not count here.
    EXPECT_EQ(streamsOf(items, VodCollections::recentlyAdded(items, kNow)),
              QStringList({"adult", "seven", "sameYear", "undated", "ten"}));
}

TEST(VodCollections, NewestAndRecentlyAddedAreCapped) {
    MediaItemList items;
    for (int i = 0; i < 300; ++i) {
        // The number's text needs a variable of its own because Spec holds only a pointer to it.
        const QByteArray stream = QByteArray::number(i);
        // The years run from 1950 to 2019 and the date lies before kNow, so no item is filtered
        // out and only the limits can shorten the two lists.
        items.append(movie({stream.constData(), nullptr, std::nullopt, 1950 + i % 70, "2026-01-01T00:00:00"}));
    }
    EXPECT_EQ(VodCollections::newest(items, kNow).size(), VodCollections::kNewestLimit);
    EXPECT_EQ(VodCollections::recentlyAdded(items, kNow).size(), VodCollections::kRecentlyAddedLimit);
}

TEST(CategoryHeroInputs, TheChoiceDecidesTheHero) {
    const MediaItemList items{movie({"1"})};
    struct Case {
        const char *smartId, *prefix, *label, *raw;
        bool shown;
        const char *key, *name, *shownLabel;
    };
    const Case cases[] = {
        {"top", nullptr, nullptr, nullptr, false, nullptr, nullptr, nullptr},
        {nullptr, nullptr, nullptr, nullptr, true, "all", nullptr, "Featured"},
        {nullptr, "TR", nullptr, nullptr, true, "TR", "TR", "TR"},
        {nullptr, "TR", "Korku", "TR | Korku", true, "TR | Korku", "TR | Korku", "Korku"},
        {nullptr, nullptr, "", "", true, "", "", "Movies"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key ? c.key : "none");
        // A null pointer becomes a null QString and "" an empty one. The mapping tells these
        // apart: a null category is "All", while an empty one is a real choice that shows the
        // label "Movies".
        const auto text = [](const char *s) { return s ? QString::fromUtf8(s) : QString(); };
        const CategorySelection selection{text(c.smartId), text(c.prefix), text(c.label), text(c.raw), items};
        const CategoryHeroInputs inputs = categoryHeroInputs(selection, QStringLiteral("Featured"), QStringLiteral("Movies"));
        EXPECT_EQ(inputs.shown, c.shown);
        // For a hidden hero only the flag is checked; the other fields have no expected values.
        if (!c.shown)
            continue;
        EXPECT_EQ(inputs.categoryKey, text(c.key));
        EXPECT_EQ(inputs.categoryName, text(c.name));
        // QString compares null and empty as equal, so the line above cannot see the difference
        // and null is checked on its own.
        EXPECT_EQ(inputs.categoryName.isNull(), c.name == nullptr);
        EXPECT_EQ(inputs.label, text(c.shownLabel));
        // The same data pointer shows that the list is shared and not copied, which matters for a
        // large catalogue.
        EXPECT_EQ(inputs.items.constData(), items.constData());
    }
}

// The first rule that matches wins, by plain substring, so their order is part of the result.
// "Basketball" contains "ask" and so gets the romance theme before the sport rule is reached.
// Country codes are tried only when no rule fits, and blank names get the default.
TEST(HeroThemeResolver, RulesInOrderThenCountriesThenGeneratedColours) {
    const HeroTheme horror{0xFF3A1F2E, 0xFF1E1018, 0xFF8B2D4C, 0xF0008};
    const HeroTheme romance{0xFF4A1F38, 0xFF26101C, 0xFFE85A98, 0xF738};
    const HeroTheme musical{0xFF3F1F4A, 0xFF1E1026, 0xFFC76FD6, 0xF8ED};
    const HeroTheme music{0xFF2F1F4A, 0xFF181028, 0xFF9C6FE0, 0xF851};
    const HeroTheme turkey{0xFF4A1F1F, 0xFF261010, 0xFFD64A52, 0xF8E7};
    const HeroTheme britain{0xFF1F2A4A, 0xFF101428, 0xFF6A8FCC, 0xF0229};
    struct Case {
        const char *name;
        HeroTheme theme;
    };
    const Case cases[] = {
        {"TR | Korku Filmleri", horror},   // a rule before the country
        {"Sports: Basketball", romance},   // "ask" of rule 8 before "sport"
        {"Romantik Drama", romance},       // rule 8 before rule 10
        {"TR - Müzikal", musical},         // "müzikal" before "müzik"
        {"Müzik", music},
        {"tr | Yerli", turkey},            // the code is upper-cased
        {"GB | Classics", britain},
        {"   ", HeroThemeResolver::defaultTheme()},
        {"", HeroThemeResolver::defaultTheme()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HeroThemeResolver::resolve(QString::fromUtf8(c.name)), c.theme);
    }
    // An unmatched name: the same opaque colours every time, the reel icon.
    const HeroTheme generated = HeroThemeResolver::resolve(QStringLiteral("Zzqx Collection"));
    // The colours depend on the name alone, so a category keeps its look between calls, and the
    // other name below gets a different background.
    EXPECT_EQ(generated, HeroThemeResolver::resolve(QStringLiteral("Zzqx Collection")));
    EXPECT_EQ(generated.icon, 0xF874u);
    EXPECT_EQ(qAlpha(generated.background), 255);
    EXPECT_NE(generated.background, HeroThemeResolver::resolve(QStringLiteral("Qwv Vault")).background);
    EXPECT_FALSE(heroIconGlyph(generated.icon).isEmpty());
}

// A week belongs to the year of its Thursday. The keys fit that year times 100, plus one, plus the
// weeks from 4 January to the Thursday, rounded down. For 2021-01-04 the Thursday is 7 January,
// three days on: 0 + 1 gives 202101. For 2024-12-30 it is 2 January 2025, two days before: -1 + 1
// gives 202500, where truncation would give 202501.
TEST(FeaturedPicker, WeekKeysAcrossYearEnds) {
    struct Case {
        const char *date;
        int key;
    };
    const Case cases[] = {
        {"2026-01-01", 202600}, // a Thursday on 1 January: week 0
        {"2024-12-30", 202500}, // its Thursday is 2 January 2025 (floored, not truncated)
        {"2026-01-05", 202601},
        {"2020-12-31", 202052},
        {"2021-01-03", 202052}, // Sunday of the same week
        {"2021-01-04", 202101},
        {"2027-01-03", 202652},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(FeaturedPicker::weekKey(QDate::fromString(QString::fromUtf8(c.date), Qt::ISODate)), c.key);
    }
}

TEST(FeaturedPicker, PassesFallBackInTurn) {
    // Four first-pass candidates and eight of the second: the second pass.
    MediaItemList items;
    // The temporary byte array lives until the end of the full expression, so the pointer in Spec
    // is good for as long as movie() reads it.
    for (int i = 0; i < 4; ++i)
        items.append(movie({QByteArray("a").append(QByteArray::number(i)).constData(), nullptr, 7.5, 2010}));
    for (int i = 0; i < 4; ++i)
        items.append(movie({QByteArray("b").append(QByteArray::number(i)).constData(), nullptr, 6.5, 2010}));
    const MediaItemList second = FeaturedPicker::pick(items, u"all", kNow);
    // Four items pass at 7.5, too few for five picks, so the second pass takes in the 6.5 ones as
    // well and draws from all eight.
    ASSERT_EQ(second.size(), 5);
    const std::set<QString> pool = [&] {
        std::set<QString> ids;
        for (const MediaItem &item : items)
            ids.insert(item.streamId());
        return ids;
    }();
    // Which five are drawn depends on the week and the category, so only membership is checked.
    for (const MediaItem &item : second)
        EXPECT_TRUE(pool.count(item.streamId()));

    // Fewer than five in the second pass: the third, however few it gives.
    // 10.0 and 0 are never candidates; without rating only with artwork.
    MediaItem::Fields art;
    art.sourceId = QStringLiteral("s");
    art.streamId = QStringLiteral("art");
    art.name = QStringLiteral("Art");
    art.kind = MediaKind::Movie;
    art.backdropUrl = QLatin1String(""); // present, though empty
    // "r1" has the 6.5 that was enough for the second pass above, yet it is missing from the
    // result: a later pass replaces the earlier one and does not add to it. Here "r1" has no
    // artwork, so only "art" is left.
    const MediaItemList third{movie({"r1", nullptr, 6.5, 2010}), movie({"ten", nullptr, 10.0, 2010}),
                              movie({"zero", nullptr, 0.0, 2010}), movie({"bare"}), MediaItem(art)};
    EXPECT_EQ(streamsOf(FeaturedPicker::pick(third, u"all", kNow)), QStringList({"art"}));

    // No ratings and no artwork: nothing.
    EXPECT_TRUE(FeaturedPicker::pick({movie({"x"}), movie({"y"})}, u"all", kNow).isEmpty());
}

TEST(FeaturedPicker, FiveInScoreOrderMoreDrawnFromTheBestFifteenForTheWeek) {
    MediaItemList five;
    // The ratings rise from 7.0 to 8.6 in one year, so the scores rise with the index. With
    // exactly five candidates nothing is drawn and the best comes first.
    for (int i = 0; i < 5; ++i)
        five.append(movie({QByteArray::number(i).constData(), nullptr, 7.0 + i * 0.4, 2010}));
    EXPECT_EQ(streamsOf(FeaturedPicker::pick(five, u"all", kNow)), QStringList({"4", "3", "2", "1", "0"}));

    MediaItemList many;
    // Ratings run from 7.0 to 9.8 and never reach the excluded 10.0, so all 40 are candidates and
    // the draw has far more than fifteen to choose from.
    for (int i = 0; i < 40; ++i)
        many.append(movie({QByteArray::number(i).constData(), nullptr, 7.0 + (i % 29) * 0.1, 2000 + i % 20}));
    std::vector<std::pair<int, QString>> scored;
    for (const MediaItem &item : many)
        scored.emplace_back(FeaturedPicker::score(item, kNow), item.streamId());
    // The ranking is built again from the public score, apart from the picker's own code. The sort
    // is stable, so equal scores keep their catalogue order.
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    // Index 14 is the fifteenth best. Picks are compared with its score and not with its id, so an
    // item that ties with it is accepted too.
    const int fifteenth = scored[14].first;

    const MediaItemList picks = FeaturedPicker::pick(many, u"TR | Aksiyon", kNow);
    ASSERT_EQ(picks.size(), 5);
    for (const MediaItem &item : picks)
        EXPECT_GE(FeaturedPicker::score(item, kNow), fifteenth);
    // The same all week (Monday 15 June to Sunday 21 June 2026).
    const QDateTime sunday = QDateTime::fromString(QStringLiteral("2026-06-21T23:00:00"), Qt::ISODate);
    EXPECT_EQ(streamsOf(FeaturedPicker::pick(many, u"TR | Aksiyon", sunday)), streamsOf(picks));
    // Another category or another week usually differs.
    QStringList others;
    // Two draws may happen to agree, so five other results are collected and only one has to
    // differ. The dates are fixed, so the outcome does not change from run to run.
    for (int week = 1; week <= 4; ++week)
        others.append(streamsOf(FeaturedPicker::pick(many, u"TR | Aksiyon", kNow.addDays(7 * week))).join(','));
    others.append(streamsOf(FeaturedPicker::pick(many, u"US | Drama", kNow)).join(','));
    EXPECT_TRUE(std::any_of(others.begin(), others.end(), [&](const QString &o) { return o != streamsOf(picks).join(','); }));
}

TEST(FeaturedPicker, TheScore) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("s");
    f.streamId = QStringLiteral("1");
    f.rating = 7.25;         // 72.5 -> 73 (halves away from zero)
    f.year = 2031;           // clamped to 25
    f.backdropUrl = QStringLiteral("http://x/b.jpg");
    f.plot = QStringLiteral("  A plot  ");
    f.addedAt = kNow.addDays(3); // in the future: recent too
    // The order of the sum is rating, year, then the artwork, plot and date bonuses, 146 in all.
    // The second sum below drops to 81.
    EXPECT_EQ(FeaturedPicker::score(MediaItem(f), kNow), 73 + 25 + 8 + 35 + 5);
    // A plot of spaces counts as no plot, an addition 30 days back is no longer recent, and the
    // year 1990 gives 0 and not a negative number. Only the rating and the 8 for the backdrop are
    // left.
    f.plot = QStringLiteral("   ");
    f.addedAt = kNow.addDays(-30);
    f.year = 1990;
    EXPECT_EQ(FeaturedPicker::score(MediaItem(f), kNow), 73 + 0 + 8);
}

TEST(CategoryHeroPage, ArtworkTextAndFallbacks) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("s");
    f.streamId = QStringLiteral("1");
    f.name = QStringLiteral("  the   long\tname ");
    f.logoUrl = QStringLiteral("http://x/logo.jpg");
    f.rating = 7.44;
    f.year = 2019;
    const MediaItem item(f);
    // Without a TMDB detail and a backdrop of its own, the item's logo fills the page as a poster.
    // Runs of spaces and tabs in the name become one space, 7.44 is shown as 7.4, and the letter
    // is the first of the cleaned title in upper case.
    CategoryHeroPage page = CategoryHeroPage::of(item, std::nullopt);
    EXPECT_EQ(page.background, CategoryHeroPage::Background::Poster);
    EXPECT_EQ(page.image, "http://x/logo.jpg");
    EXPECT_EQ(page.title, "the long name");
    EXPECT_EQ(page.facts, QString::fromUtf8("★ 7.4  ·  2019"));
    EXPECT_EQ(page.plot, "");
    EXPECT_EQ(page.letter, "T");

    TmdbDetail detail;
    detail.backdropUrl = QStringLiteral("http://tmdb/b.jpg");
    detail.overview = QStringLiteral("From\n TMDB");
    // The detail fills what the item lacks: its backdrop takes the place of the poster as
    // background and its overview becomes the plot. The poster image stays available beside it.
    page = CategoryHeroPage::of(item, detail);
    EXPECT_EQ(page.background, CategoryHeroPage::Background::Backdrop);
    EXPECT_EQ(page.image, "http://tmdb/b.jpg");
    EXPECT_EQ(page.plot, "From TMDB");
    EXPECT_EQ(page.posterImage, "http://x/logo.jpg");

    MediaItem::Fields bare;
    bare.name = QStringLiteral("   ");
    // A blank name has no first letter, so "?" stands in, and with no image at all the background
    // is None.
    page = CategoryHeroPage::of(MediaItem(bare), std::nullopt);
    EXPECT_EQ(page.background, CategoryHeroPage::Background::None);
    EXPECT_EQ(page.letter, "?");
}

class VodBrowsePageTest : public morvet::test::AppScopeTest {};

TEST_F(VodBrowsePageTest, StatesTapsAndTheHeroOfEachChoice) {
    // The provider starts with a held empty list and takes its data from the test, so no catalogue
    // is loaded. Both view models share it.
    auto items = std::make_shared<AsyncProvider<MediaItemList>>(AsyncProvider<MediaItemList>::Held{MediaItemList{}});
    // Passed to the view models by address, so it is declared before them and destroyed after
    // them.
    AsyncProvider<FavoriteSet> favourites(AsyncProvider<FavoriteSet>::Held{FavoriteSet()});
    ManualClock clock(1'000'000);
    NavThrottle throttle(clock);
    Router router(throttle);
    VodBrowseViewModel vm(VodKind::Series, items, &favourites);
    vm.setRouter(&router);
    EXPECT_TRUE(vm.empty());
    EXPECT_EQ(vm.emptyTitleKey(), "series.empty"); // not the movies' text
    EXPECT_EQ(VodBrowseViewModel(VodKind::Movie, items, &favourites).emptyTitleKey(), "movies.empty");

    const MediaItemList list{
        movie({"1", "Night One", 8.2, 2021, nullptr, "TR | Korku", "http://x/1.jpg"}),
        movie({"2", "Night Two", 7.4, 2020, nullptr, "TR | Korku", "http://x/2.jpg"}),
        movie({"3", "Laugh", 6.8, 2018, nullptr, "US | Comedy", "http://x/3.jpg"}),
    };
    // Setting the data is enough for the page to leave its empty state at once; the rows of the
    // browse model come later, so they are waited for.
    items->setData(list);
    EXPECT_FALSE(vm.empty());
    CategoryBrowseModel &browse = *vm.browse();
    ASSERT_TRUE(morvet::test::waitUntil([&] { return !browse.loading(); }));
    EXPECT_DOUBLE_EQ(browse.childAspectRatio(), 10.0 / 17.0);
    EXPECT_DOUBLE_EQ(browse.maxCrossAxisExtent(), 180);

    // "All": the featured hero.
    CategoryHeroModel &hero = *vm.hero();
    EXPECT_TRUE(hero.shown());
    EXPECT_EQ(hero.label(), morvet::tr(QStringLiteral("vod.featured")).toUpper());
    EXPECT_EQ(hero.count(), 3);

    // A smart list has no hero, as in the first case of the mapping test. The change arrives
    // through the event loop, so it is waited for.
    browse.selectSmart(QStringLiteral("top"));
    ASSERT_TRUE(morvet::test::waitUntil([&] { return !hero.shown(); }));

    browse.selectCountry(QStringLiteral("TR"));
    // Two of the three items are in a TR category. The count is part of the wait, so a hero still
    // showing the old choice does not end it early.
    ASSERT_TRUE(morvet::test::waitUntil([&] { return hero.shown() && hero.count() == 2; }));
    EXPECT_EQ(hero.theme(), HeroThemeResolver::resolve(QStringLiteral("TR")));

    // Two taps within 400 ms open one page; the path by kind.
    browse.activate(0);
    // The manual clock has not moved since the first tap, so this one is dropped and the path
    // below is that of item 0.
    browse.activate(1);
    ASSERT_EQ(router.stack().size(), 2);
    EXPECT_EQ(router.stack().last().location, "/series/s/" + browse.shown()->itemAt(0).streamId());

    // A series' primary button opens its page; a movie's plays from zero.
    clock.advanceMs(400);
    // The clock was moved on first, so this open is not dropped. The stack grows from two to
    // three.
    hero.play();
    ASSERT_EQ(router.stack().size(), 3);
    EXPECT_TRUE(router.stack().last().location.startsWith("/series/s/"));

    VodBrowseViewModel movies(VodKind::Movie, items, &favourites);
    movies.setRouter(&router);
    // This second page starts with data already in the provider, but its hero is still worked out
    // later and has to be waited for.
    ASSERT_TRUE(morvet::test::waitUntil([&] { return movies.hero()->shown(); }));
    clock.advanceMs(400);
    movies.hero()->play();
    ASSERT_EQ(router.stack().size(), 4);
    EXPECT_EQ(router.stack().last().location, "/player");
    const PlayerLocation args = router.stack().last().extra.value<PlayerLocation>();
    EXPECT_FALSE(args.isLive);
    EXPECT_EQ(args.startMs, 0);
    // Play takes the pick the hero is showing, here the first, so the player gets the same item
    // that the page presents.
    EXPECT_EQ(args.item, movies.hero()->picks().at(0));
    clock.advanceMs(400);
    movies.hero()->details();
    EXPECT_EQ(router.stack().last().location, "/movie/s/" + movies.hero()->picks().at(0).streamId());

    // The arrows wrap at both ends.
    EXPECT_EQ(hero.shiftTarget(-1), 1);
    // shiftTarget only works out an index and does not move the hero, so the index is set by hand.
    // With two picks, one step back from 0 gives 1 and one step on from 1 gives 0.
    hero.setCurrentIndex(1);
    EXPECT_EQ(hero.shiftTarget(1), 0);

    items->setError(QStringLiteral("database is locked")); // a failed reload keeps the list
    // The error text stays empty while there is a list to show, so a failed reload does not
    // replace the page with a message.
    EXPECT_EQ(vm.error(), "");
}
