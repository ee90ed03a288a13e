/*
 * Checks how a panel detail and a TMDB detail are merged into one MediaDetail, and which texts
 * count as Latin. Two fixed inputs carry different values in the fields both of them fill, so
 * sides() can compare a merged result with both and write one letter per field. The expected
 * results are then strings of 17 letters in a fixed order. Separate cases cover blank, zero and
 * missing values, where the preferred side has nothing to give.
 */
#include "features/tmdb/tmdb_merge.h"

#include "tmdb_test_support.h"

#include <gtest/gtest.h>

using namespace morvet;

namespace {

// Fills every field that sides() looks at. The values must stay different from those in
// tmdbDetail(): an equal pair would be reported as 'p' whichever side it came from, because the
// panel is tested first.
MediaDetail panelDetail() {
    MediaDetail p;
    p.cast = {"Panel Actor"};
    p.directors = {"Panel Director"};
    p.genres = {"Panel Genre"};
    p.runtimeSeconds = 5400;
    p.releaseDate = QStringLiteral("2001-01-01");
    p.country = QStringLiteral("Panelland");
    p.backdrops = {"https://panel/b1.jpg"};
    p.trailerVideoId = QStringLiteral("panelvideo1");
    p.externalId = QStringLiteral("tt-panel");
    p.rating = 6.5;
    p.plot = QStringLiteral("Panel plot.");
    p.coverUrl = QStringLiteral("https://panel/cover.jpg");
    p.backdropUrl = QStringLiteral("https://panel/backdrop.jpg");
    p.certification = QStringLiteral("PANEL-16");
    p.originalTitle = QStringLiteral("Panel Original");
    p.localizedTitle = QStringLiteral("Panel Local");
    p.keywords = {"panel"};
    return p;
}

// Certification stays unset here, and the '-' expected at that position depends on it. A new field
// needs a value here, one in panelDetail() and a letter in sides() before the tables can cover it.
TmdbDetail tmdbDetail() {
    TmdbDetail t;
    t.id = 1;
    t.title = QStringLiteral("TMDB Title");
    t.originalTitle = QStringLiteral("TMDB Original");
    t.overview = QStringLiteral("TMDB overview.");
    t.genres = {"TMDB Genre"};
    t.voteAverage = 7.9;
    t.backdropUrl = QStringLiteral("https://tmdb/backdrop.jpg");
    t.posterUrl = QStringLiteral("https://tmdb/poster.jpg");
    t.releaseDate = QStringLiteral("2002-02-02");
    t.cast = {"TMDB Actor"};
    t.directors = {"TMDB Director"};
    t.gallery = {"https://tmdb/g1.jpg"};
    t.heroVideoKey = QStringLiteral("tmdbvideo01");
    t.countries = QStringLiteral("TMDB Land");
    t.keywords = {"tmdb"};
    t.imdbId = QStringLiteral("tt-tmdb");
    return t;
}

// Which side each field came from: "p" (panel), "t" (TMDB) or "-" (absent).
QString sides(const MediaDetail &m) {
    const auto side = [](bool fromPanel, bool fromTmdb) { return fromPanel ? 'p' : fromTmdb ? 't' : '-'; };
    const MediaDetail p = panelDetail();
    const TmdbDetail t = tmdbDetail();
    QString out;
    out += side(m.cast == p.cast, m.cast == t.cast);
    out += side(m.directors == p.directors, m.directors == t.directors);
    out += side(m.genres == p.genres, m.genres == t.genres);
    // The TMDB side is a plain false because the TMDB detail gives no running time to compare
    // with, so this letter is 'p' or '-'.
    out += side(m.runtimeSeconds == p.runtimeSeconds, false);
    out += side(m.releaseDate == p.releaseDate, m.releaseDate == t.releaseDate);
    out += side(m.country == p.country, m.country == t.countries);
    out += side(m.backdrops == p.backdrops, m.backdrops == t.gallery);
    out += side(m.trailerVideoId == p.trailerVideoId, m.trailerVideoId == t.heroVideoKey);
    out += side(m.externalId == p.externalId, m.externalId == t.imdbId);
    out += side(m.rating == p.rating, m.rating == t.voteAverage);
    out += side(m.plot == p.plot, m.plot == t.overview);
    out += side(m.coverUrl == p.coverUrl, m.coverUrl == t.posterUrl);
    out += side(m.backdropUrl == p.backdropUrl, m.backdropUrl == t.backdropUrl);
    // Two null strings compare equal, and tmdbDetail() has no certification. Without the isNull()
    // test a missing certification would read as 't' instead of '-'.
    out += side(m.certification == p.certification, !m.certification.isNull() && m.certification == t.certification);
    out += side(m.originalTitle == p.originalTitle, m.originalTitle == t.originalTitle);
    out += side(m.localizedTitle == p.localizedTitle, m.localizedTitle == t.title);
    out += side(m.keywords == p.keywords, m.keywords == t.keywords);
    return out;
}

TEST(TmdbMergeTest, FieldSourcesInBothModes) {
    //                       cast dir gen run rel cty bds trl ext rat plt cov bdr cer ori loc kwd
    const QString preferTmdb = "ttt" "p" "ttt" "ttt" "ttt" "-" "ttt";
    // Even with the panel preferred, the backdrops, cover and backdrop (letters 7, 12 and 13) come
    // from TMDB. The certification is '-' in both modes.
    const QString preferPanel = "ppp" "p" "ppt" "ppp" "ptt" "-" "ppp";
    EXPECT_EQ(sides(mergeWithTmdb(panelDetail(), tmdbDetail(), true)), preferTmdb)
        << "a TMDB detail without certification gives none, also when the panel has one";
    EXPECT_EQ(sides(mergeWithTmdb(panelDetail(), tmdbDetail(), false)), preferPanel);

    // Missing values on the preferred side fall back to the other one.
    MediaDetail thinPanel;
    thinPanel.plot = QStringLiteral("  \n");
    thinPanel.rating = 0.0;
    thinPanel.runtimeSeconds = std::nullopt;
    const MediaDetail fromEmpty = mergeWithTmdb(thinPanel, tmdbDetail(), false);
    EXPECT_EQ(fromEmpty.plot, "TMDB overview.") << "a white-space plot is blank";
    EXPECT_EQ(fromEmpty.rating, 7.9) << "a panel rating of 0 does not count";
    EXPECT_EQ(fromEmpty.cast, QStringList{"TMDB Actor"});
    EXPECT_EQ(fromEmpty.localizedTitle, "TMDB Title");
    EXPECT_EQ(fromEmpty.runtimeSeconds, std::nullopt);
    // With an empty panel detail the preference makes no difference to these fields: TMDB fills
    // them in both modes, and the running time stays empty because only a panel could give it.
    for (const bool prefer : {true, false}) {
        const MediaDetail empty = mergeWithTmdb(MediaDetail(), tmdbDetail(), prefer);
        EXPECT_EQ(empty.runtimeSeconds, std::nullopt);
        EXPECT_EQ(empty.keywords, QStringList{"tmdb"});
        EXPECT_EQ(empty.externalId, "tt-tmdb");
        EXPECT_EQ(empty.coverUrl, "https://tmdb/poster.jpg");
    }

    // A zero rating is treated differently on each side: a panel 0 gave way to 7.9 above, while a
    // TMDB 0.0 replaces the panel's 6.5 when TMDB comes first.
    TmdbDetail zero = tmdbDetail();
    zero.voteAverage = 0.0;
    EXPECT_EQ(mergeWithTmdb(panelDetail(), zero, true).rating, 0.0) << "with TMDB first, a TMDB 0 is a value";
    EXPECT_EQ(mergeWithTmdb(panelDetail(), zero, false).rating, 6.5);

    // Only the id is set, so a TMDB detail is present but empty. Sixteen letters fall back to 'p',
    // yet the panel's certification is still dropped.
    TmdbDetail bare;
    bare.id = 2;
    const MediaDetail kept = mergeWithTmdb(panelDetail(), bare, true);
    EXPECT_EQ(sides(kept), QString("ppp" "p" "ppp" "ppp" "ppp" "-" "ppp")) << "TMDB first, panel where TMDB has nothing";
}

TEST(TmdbMergeTest, WithoutATmdbDetailThePanelDetailComesBack) {
    // Here the certification is 'p', unlike with the bare detail above: it is the presence of a
    // TMDB detail that removes it, not the mode.
    EXPECT_EQ(sides(mergeWithTmdb(panelDetail(), std::nullopt, true)), QString("ppp" "p" "ppp" "ppp" "ppp" "p" "ppp"));
}

TEST(TmdbMergeTest, LatinishText) {
    // One character outside the accepted set makes the whole text non-Latin. Dashes and single
    // curly quotes pass, double curly quotes do not. U+02AF is the last accepted letter before the
    // rejected U+02B0, which pins that border from both sides.
    struct Case {
        QString text;
        bool latin;
    } cases[] = {
        {"", true},
        {"Jean\u2013Luc \u201cx\u201d", false},
        {"Jean\u2013Luc O\u2019Neil \u2014 \u2018x\u2019", true},
        {"\u00c7a\u011fan \u0259\u02af", true},
        {"\u02b0", false},
        {"\u041a\u0438\u0430\u043d\u0443", false},
        {"Keanu \u6771", false},
        {"A \U0001F600", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isLatinish(c.text), c.latin) << c.text.toStdString();
}

} // namespace
