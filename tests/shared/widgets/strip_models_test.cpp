// What the review and trailer strips show of TMDB's records.
#include "shared/widgets/strip_models.h"

#include "support/model_tester.h"

#include <gtest/gtest.h>

using namespace morvet;

namespace {

// Finds the role by its name, so the tests also pin the names in roleNames(). QHash::key() gives 0
// for an unknown name, which is Qt::DisplayRole, so a misspelt name reads that role instead of
// failing here.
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
    // The time of day is dropped, while a value without a day, like 2021-03, is kept as it came.
    EXPECT_EQ(role(model, 0, "date"), "2021-03-04");
    EXPECT_EQ(role(model, 0, "avatar"), "https://img/a.jpg");
    EXPECT_EQ(role(model, 1, "letter"), "?");
    EXPECT_EQ(role(model, 1, "hasRating"), false);
    EXPECT_EQ(role(model, 1, "date"), "");
    EXPECT_EQ(role(model, 1, "avatar"), "");
    EXPECT_EQ(role(model, 2, "letter"), "𝒜") << "a whole character, not half of one";
    EXPECT_EQ(role(model, 2, "date"), "2021-03");
    // 7.25 is exact in binary and so a true tie: the expected 7.3 needs halves rounded up, where
    // half to even would give 7.2.
    EXPECT_EQ(role(model, 2, "rating"), "7.3");
}

TEST(TrailerStrip, CardsShowTypeInCapitalsAndTheThumbnail) {
    VideoListModel model;
    test::ModelTester tester(&model);
    model.setVideos({{"dQw4w9WgXcQ", "Official Trailer", "Trailer", true, "https://img.youtube.com"},
                     {"abcdefghijk", "Teaser", "", false, "https://img.youtube.com"}});
    EXPECT_EQ(role(model, 0, "type"), "TRAILER");
    // The address is joined from the video's own image host and its key.
    EXPECT_EQ(role(model, 0, "thumbnail"), "https://img.youtube.com/vi/dQw4w9WgXcQ/hqdefault.jpg");
    EXPECT_EQ(role(model, 1, "type"), "");
    EXPECT_EQ(role(model, 1, "name"), "Teaser");
}

} // namespace
