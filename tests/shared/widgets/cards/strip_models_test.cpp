// What the review and trailer strips show of TMDB's records.
#include "shared/widgets/cards/strip_models.h"

#include "support/model_tester.h"

#include <gtest/gtest.h>

using namespace morvet;

namespace {

QVariant role(const QAbstractItemModel &model, int row, const char *name) {
    return model.data(model.index(row, 0), model.roleNames().key(name));
}

TEST(ReviewStrip, CardsShowLetterRatingAndDate) {
    ReviewListModel model;
    test::ModelTester tester(&model);
    model.setReviews({
        {"ömer", "Harika.", 8.0, "2021-03-04T10:20:30.000Z", "https://img/a.jpg"},
        {"", "No name.", std::nullopt, QString(), QString()},
        {"𝒜lice", "Short date.", 7.25, "2021-03", QString()},
    });
    EXPECT_EQ(model.count(), 3);
    EXPECT_EQ(role(model, 0, "letter"), "Ö");
    EXPECT_EQ(role(model, 0, "rating"), "8.0");
    EXPECT_EQ(role(model, 0, "hasRating"), true);
    EXPECT_EQ(role(model, 0, "date"), "2021-03-04");
    EXPECT_EQ(role(model, 0, "avatar"), "https://img/a.jpg");
    EXPECT_EQ(role(model, 1, "letter"), "?");
    EXPECT_EQ(role(model, 1, "hasRating"), false);
    EXPECT_EQ(role(model, 1, "date"), "");
    EXPECT_EQ(role(model, 1, "avatar"), "");
    EXPECT_EQ(role(model, 2, "letter"), "𝒜") << "a whole character, not half of one";
    EXPECT_EQ(role(model, 2, "date"), "2021-03");
    EXPECT_EQ(role(model, 2, "rating"), "7.3");
}

// TMDB's reviews are written in HTML and Markdown; the cards and the sheet
// show them as plain text.
TEST(ReviewStrip, ReviewTextsAreMadePlain) {
    struct Case {
        const char *name;
        const char *content;
        const char *shown;
    } cases[] = {
        {"emphasis tags", "Overall, <em>'Fight Club'</em> underwhelmed me", "Overall, 'Fight Club' underwhelmed me"},
        {"tags with attributes, any case", "<A HREF=\"https://x.example\">Link</A> and <span style=\"x\">text</span>",
         "Link and text"},
        {"line breaks", "one<br>two<br/>three<BR />four", "one\ntwo\nthree\nfour"},
        {"paragraphs of tags", "<p>First.</p><p>Second.</p>", "First.\n\nSecond."},
        {"paragraphs of blank lines", "First.\r\n\r\n\r\n\r\nSecond.\rThird.", "First.\n\nSecond.\nThird."},
        {"list items", "<ul><li>one</li><li>two</li></ul>", "\u2022 one\n\u2022 two"},
        {"named references", "Tom &amp; Jerry &quot;rule&quot; &hellip; &mdash; caf&eacute;",
         "Tom & Jerry \"rule\" \u2026 \u2014 caf\u00E9"},
        {"numeric references", "&#39;ok&#39; &#x2019;s &#128512;", "'ok' \u2019s \U0001F600"},
        {"an escaped tag is text", "&lt;em&gt; is written so", "<em> is written so"},
        {"unknown and broken references stay", "&unknown; &#xD800; & alone", "&unknown; &#xD800; & alone"},
        {"no tag without a letter after <", "a < b and c > d, <3", "a < b and c > d, <3"},
        {"scripts and comments go whole", "a<!-- note -->b<script>alert(1)</script>c", "abc"},
        {"Markdown emphasis", "**Bold**, __strong__, *star*, _under_ and ~~gone~~", "Bold, strong, star, under and gone"},
        {"words with marks inside stay", "snake_case_name and 2 * 3 * 4", "snake_case_name and 2 * 3 * 4"},
        {"Markdown links and pictures", "[Read more](https://x.example/a_b) ![poster](https://x.example/p.jpg)",
         "Read more poster"},
        {"Markdown headings, quotes and lists", "## Verdict\n> Quoted *line*\n- one\n* two\n\n---\nEnd",
         "Verdict\nQuoted line\n\u2022 one\n\u2022 two\n\nEnd"},
        {"code marks", "Use `--flag` here", "Use --flag here"},
        {"blanks at the ends of lines and of the text", "  \n  Text  \n\n\n  ", "Text"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(plainReviewText(QString::fromUtf8(c.content)), QString::fromUtf8(c.shown)) << c.name;

    ReviewListModel model;
    model.setReviews({{"critic", "<p>It is <em>good</em>.</p>", std::nullopt, QString(), QString()}});
    EXPECT_EQ(role(model, 0, "content"), "It is good.");
}

TEST(TrailerStrip, CardsShowTypeInCapitalsAndTheThumbnail) {
    VideoListModel model;
    test::ModelTester tester(&model);
    model.setVideos({{"dQw4w9WgXcQ", "Official Trailer", "Trailer", true, "https://img.youtube.com"},
                     {"abcdefghijk", "Teaser", "", false, "https://img.youtube.com"}});
    EXPECT_EQ(role(model, 0, "type"), "TRAILER");
    EXPECT_EQ(role(model, 0, "thumbnail"), "https://img.youtube.com/vi/dQw4w9WgXcQ/hqdefault.jpg");
    EXPECT_EQ(role(model, 1, "type"), "");
    EXPECT_EQ(role(model, 1, "name"), "Teaser");
}

} // namespace
