#include "features/sources/category_decomposer.h"
#include "features/sources/category_grouping.h"
#include "features/sources/country_names.h"

#include <gtest/gtest.h>

using namespace morvet;

TEST(CategoryDecomposer, LearnsTheSeparatorOfASet) {
    const CategoryDecomposer d = CategoryDecomposer::analyze({"TR | Haber", "TR | Spor", "UK | News", "DE | Filme"});
    ASSERT_TRUE(d.separator().has_value());
    EXPECT_EQ(*d.separator(), u'|');
    ASSERT_TRUE(d.splitPattern().has_value());
    EXPECT_DOUBLE_EQ(d.coverage(), 1.0);
    EXPECT_EQ(d.typicalPrefixLength(), 2);

    const struct {
        QString name;
        QString prefix, label;
    } cases[] = {
        {"TR | Haber", "TR", "Haber"},
        {"VIP | Sports | HD", "VIP", "Sports \u00B7 HD"},
        {"uk | news", "UK", "news"},              // known country, any letter case
        {"Premium | News", {}, "Premium | News"}, // seven letters: no code
        {"abc | x", {}, "abc | x"},               // neither known nor upper case
        {"  Sports  ", {}, "Sports"},
        {"TR |", {}, "TR |"},                     // one piece only
        {"XX9 | Haber", "XX9", "Haber"},
    };
    for (const auto &c : cases) {
        const CategoryDecomposition p = d.parse(c.name);
        EXPECT_EQ(p.prefix, c.prefix) << c.name.toStdString();
        EXPECT_EQ(p.prefix.isNull(), c.prefix.isNull()) << c.name.toStdString();
        EXPECT_EQ(p.label, c.label) << c.name.toStdString();
        EXPECT_EQ(p.raw, c.name);
    }
}

TEST(CategoryDecomposer, FindsNoSeparatorWhereThereIsNone) {
    const QStringList sets[] = {
        {"TR: Haber", "Sports", "Movies"},             // ":" in one name of three
        {"TR | Haber", "UK | News"},                   // two names only
        {"TR | Haber", "  ", "", "UK | News"},         // blank names do not count
        {"News HD!", "Sports HD!", "Movies HD!"},      // "!" stands at the end
        {"(TR) Haber", "(UK) News", "(DE) Filme"},     // brackets are never separators
        {"Haber", "Spor", "Filme"},
    };
    for (const QStringList &names : sets) {
        const CategoryDecomposer d = CategoryDecomposer::analyze(names);
        EXPECT_FALSE(d.separator().has_value()) << names.join(", ").toStdString();
        EXPECT_FALSE(d.splitPattern().has_value());
        EXPECT_EQ(d.coverage(), 0.0);
        EXPECT_EQ(d.typicalPrefixLength(), 0);
        const CategoryDecomposition p = d.parse(" TR | Haber ");
        EXPECT_TRUE(p.prefix.isNull());
        EXPECT_EQ(p.label, "TR | Haber");
    }
}

TEST(CategoryDecomposer, PicksTheSteadiestEarlyCharacter) {
    // "-" is in every name at the same early place; "." wanders.
    const CategoryDecomposer d =
        CategoryDecomposer::analyze({"DE - Filme a.b", "FR - Films.", "IT - Film", "ES - Pel.iculas"});
    ASSERT_TRUE(d.separator().has_value());
    EXPECT_EQ(*d.separator(), u'-');
    EXPECT_EQ(d.parse("DE - Filme").prefix, "DE");
    // A regular-expression character is escaped in the split pattern.
    const CategoryDecomposer dots = CategoryDecomposer::analyze({"TR.Haber", "UK.News", "DE.Filme"});
    ASSERT_TRUE(dots.separator().has_value());
    EXPECT_EQ(dots.parse("TR.Haber").label, "Haber");
    // A separator outside ASCII.
    const CategoryDecomposer bullets = CategoryDecomposer::analyze({"TR • Haber", "UK • News", "DE • Filme"});
    ASSERT_TRUE(bullets.separator().has_value());
    EXPECT_EQ(bullets.parse("UK • News").label, "News");
}

TEST(CategoryGrouping, ReadsACodeInFrontOfOneName) {
    const struct {
        QString name;
        QString code, label;
    } cases[] = {
        {"de - Filme", "DE", "Filme"},
        {"АБ – Новости", "АБ", "Новости"},
        {"TR | Haber  ", "TR", "Haber"},
        {"  UK|News", "UK", "News"},
        {"Sports", {}, "Sports"},
        {"ABCDEF | X", {}, "ABCDEF | X"},
        {"TR: Haber", {}, "TR: Haber"}, // a colon is not a separator here
        {"  Kids  ", {}, "Kids"},
    };
    for (const auto &c : cases) {
        const CategoryGroup g = CategoryGrouping::parse(c.name);
        EXPECT_EQ(g.code, c.code) << c.name.toStdString();
        EXPECT_EQ(g.code.isNull(), c.code.isNull()) << c.name.toStdString();
        EXPECT_EQ(g.label, c.label) << c.name.toStdString();
    }
}

TEST(CountryNames, LookupAndLabels) {
    const struct {
        QString code, language;
        std::optional<QString> name;
    } cases[] = {
        {"deu", "en", "Germany"},         // through the alpha-3 table
        {"TUR", "tr-TR", "Türkiye"},
        {"XKX", "en", std::nullopt},
        {"xk", "en", "Kosovo"},
        {"tr", "en", "Turkey"},
        {"TR", "tr_TR", "Türkiye"},
        {"TR", "TR", "Turkey"},           // the language test is case-sensitive
        {"usa", "en", "United States"},
        {"GBR", "tr", "Birleşik Krallık"},
        {"ex-yu", "en", "Former Yugoslavia"},
        {"EXYU", "tr", "Eski Yugoslavya"},
        {"BALKAN", "tr", "Balkanlar"},
        {"LATIN", "en", "Latin America"},
        {"ae", "en", "UAE"},
        {"BIH", "tr", "Bosna-Hersek"},
        {"CHL", "tr", "Şili"},
        {"kp", "en", "North Korea"},
        {"BO", "tr", "Bolivya"},
        {"PY", "en", "Paraguay"},
        {"IS", "tr", "İzlanda"},
        {"ZZ", "en", std::nullopt},
        {"", "en", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CountryNames::lookup(c.code, c.language), c.name) << c.code.toStdString();

    EXPECT_EQ(CountryNames::labelWithCode("us", "en"), "United States - US");
    EXPECT_EQ(CountryNames::labelWithCode("deu", "tr"), "Almanya - DEU");
    EXPECT_EQ(CountryNames::labelWithCode("ZZ", "en"), "ZZ");
    EXPECT_EQ(CountryNames::labelWithCode("zz", "en"), "ZZ");
}
