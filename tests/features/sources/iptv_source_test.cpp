#include "features/sources/iptv_source.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace morvet;

namespace {

const QDateTime kCreated = QDateTime(QDate(2024, 5, 1), QTime(12, 30));

SourceRow row(const QString &type, const QString &json) { return {"id-1", "My source", type, json, kCreated}; }

std::string failureOf(const SourceRow &r) {
    try {
        IptvSource::fromRow(r);
    } catch (const SourceFormatError &e) {
        return e.message().toStdString();
    }
    return "no failure";
}

} // namespace

TEST(IptvSource, ConfigurationRoundTripsWithoutThePassword) {
    const XtreamSource xtream("x1", "Panel", kCreated, "http://panel.example:8080", "alice", "s3cret");
    EXPECT_EQ(xtream.configJsonString(), R"({"url":"http://panel.example:8080","username":"alice"})");
    EXPECT_FALSE(xtream.configJsonString().contains("s3cret"));

    const M3uSource withGuide("m1", "List", kCreated, "/home/a/list.m3u", "http://guide.example/epg.xml");
    EXPECT_EQ(withGuide.configJsonString(), R"({"urlOrPath":"/home/a/list.m3u","epgUrl":"http://guide.example/epg.xml"})");
    const M3uSource withoutGuide("m2", "List", kCreated, "http://list.example/a \"quoted\".m3u");
    EXPECT_EQ(withoutGuide.configJsonString(), R"({"urlOrPath":"http://list.example/a \"quoted\".m3u"})");

    const DirectUrlSource direct("d1", "One", kCreated, "http://stream.example/live.m3u8");
    EXPECT_EQ(direct.configJsonString(), R"({"url":"http://stream.example/live.m3u8"})");

    // Reading the stored form back gives the same record (but the password).
    const IptvSourcePtr back = IptvSource::fromRow({"x1", "Panel", "xtream", xtream.configJsonString(), kCreated});
    ASSERT_EQ(back->kind(), SourceKind::Xtream);
    const auto &x = static_cast<const XtreamSource &>(*back);
    EXPECT_EQ(x.id(), "x1");
    EXPECT_EQ(x.name(), "Panel");
    EXPECT_EQ(x.createdAt(), kCreated);
    EXPECT_EQ(x.url(), "http://panel.example:8080");
    EXPECT_EQ(x.username(), "alice");
    EXPECT_TRUE(x.password().isEmpty());
    EXPECT_FALSE(x.hasLegacyPassword());

    const IptvSourcePtr m3u = IptvSource::fromRow(row("m3u", withGuide.configJsonString()));
    const auto &m = static_cast<const M3uSource &>(*m3u);
    EXPECT_EQ(m.urlOrPath(), "/home/a/list.m3u");
    EXPECT_EQ(m.epgUrl(), "http://guide.example/epg.xml");

    const IptvSourcePtr d = IptvSource::fromRow(row("direct", direct.configJsonString()));
    EXPECT_EQ(static_cast<const DirectUrlSource &>(*d).url(), "http://stream.example/live.m3u8");
}

TEST(IptvSource, AnOlderRowSuppliesItsPasswordAndIsMarkedForTheMove) {
    const IptvSourcePtr source =
        IptvSource::fromRow(row("xtream", R"({"url":"http://p","username":"bob","password":"hunter2"})"));
    const auto &x = static_cast<const XtreamSource &>(*source);
    EXPECT_EQ(x.password(), "hunter2");
    EXPECT_TRUE(x.hasLegacyPassword());
    EXPECT_FALSE(x.configJsonString().contains("hunter2")); // its next save writes no password

    const auto fromKeyStore = x.withPassword("from-store");
    EXPECT_EQ(fromKeyStore->password(), "from-store");
    EXPECT_FALSE(fromKeyStore->hasLegacyPassword());
    EXPECT_EQ(fromKeyStore->id(), x.id());
}

TEST(IptvSource, GuideAddressIsOptional) {
    for (const QString json : {R"({"urlOrPath":"/a.m3u"})", R"({"urlOrPath":"/a.m3u","epgUrl":null})"}) {
        const auto source = IptvSource::fromRow(row("m3u", json));
        const auto &m = static_cast<const M3uSource &>(*source);
        EXPECT_FALSE(m.hasEpgUrl()) << json.toStdString();
    }
}

TEST(IptvSource, RowsThatCannotBeReadFail) {
    EXPECT_EQ(failureOf(row("XTREAM", R"({"url":"u","username":"n"})")), "Unknown source type: XTREAM");
    EXPECT_EQ(failureOf(row("ftp", "{}")), "Unknown source type: ftp");
    const SourceRow broken[] = {
        row("xtream", R"({"url":"u"})"),                    // username missing
        row("xtream", R"({"url":"u","username":5})"),       // not a text
        row("m3u", R"({"epgUrl":"g"})"),                    // urlOrPath missing
        row("m3u", R"({"urlOrPath":"/a","epgUrl":3})"),     // guide address of another type
        row("direct", R"({"url":null})"),
        row("direct", R"(["http://a"])"),                   // not an object
        row("direct", "not json"),
        row("direct", ""),
    };
    for (const SourceRow &r : broken)
        EXPECT_THROW(IptvSource::fromRow(r), SourceFormatError) << r.configJson.toStdString();
}

TEST(IptvSource, NewIdIsARandomUuidVersion4) {
    static const QRegularExpression uuid4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    const QString a = IptvSource::newId();
    EXPECT_TRUE(uuid4.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, IptvSource::newId());
}

TEST(IptvSource, M3uAddressesWithAPasswordAreStoredWithThePasswordHidden) {
    struct Case {
        const char *urlOrPath;
        const char *epgUrl; // nullptr: none
        const char *stored;
    };
    const Case cases[] = {
        {"http://p.example/get.php?username=bob&password=S3c%23t&type=m3u_plus", nullptr,
         R"({"urlOrPath":"http://p.example/get.php?username=bob&password=***&type=m3u_plus"})"},
        {"http://bob:S3c%23t@p.example/list.m3u", "http://p.example/xmltv.php?username=bob&PASSWORD=S3c%23t",
         R"({"urlOrPath":"http://bob:***@p.example/list.m3u","epgUrl":"http://p.example/xmltv.php?username=bob&PASSWORD=***"})"},
        {"/home/a/list.m3u", "http://g.example/epg.xml?password=x&password=y#top",
         R"({"urlOrPath":"/home/a/list.m3u","epgUrl":"http://g.example/epg.xml?password=***&password=***#top"})"},
        // No password: stored exactly as written.
        {"http://p.example/get.php?username=bob&password=&type=m3u", "http://token@g.example/epg.xml",
         R"({"urlOrPath":"http://p.example/get.php?username=bob&password=&type=m3u","epgUrl":"http://token@g.example/epg.xml"})"},
        {"http://p.example/a b.m3u?user=bob&pass=x", "", R"({"urlOrPath":"http://p.example/a b.m3u?user=bob&pass=x","epgUrl":""})"},
    };
    for (const Case &c : cases) {
        const M3uSource source("m1", "List", kCreated, c.urlOrPath, c.epgUrl ? QString(c.epgUrl) : QString());
        const QString stored = source.configJsonString();
        EXPECT_EQ(stored.toStdString(), c.stored);
        // The stored form is still a readable row.
        const IptvSourcePtr back = IptvSource::fromRow(row("m3u", stored));
        EXPECT_EQ(back->configJsonString().toStdString(), stored.toStdString());
    }
}

TEST(IptvSource, TheAccountOfAnM3uSourceComesFromItsPlaylistElseItsGuideAddress) {
    struct Case {
        const char *urlOrPath;
        const char *epgUrl;
        std::optional<std::pair<QString, QString>> account;
    };
    const Case cases[] = {
        {"http://p/get.php?username=b%20ob&password=p%40ss&type=m3u", "http://p/xmltv.php?username=x&password=y",
         std::pair<QString, QString>{"b ob", "p@ss"}},
        {"http://bob:pw@p/list.m3u", nullptr, std::pair<QString, QString>{"bob", "pw"}},
        {"/home/a/list.m3u", "http://p/xmltv.php?username=g&password=gp", std::pair<QString, QString>{"g", "gp"}},
        {"http://p/list.m3u?password=solo", nullptr, std::pair<QString, QString>{"", "solo"}},
        {"http://bob@p/list.m3u?username=bob", "http://p/epg.xml", std::nullopt},
    };
    for (const Case &c : cases) {
        const M3uSource source("m1", "List", kCreated, c.urlOrPath, c.epgUrl ? QString(c.epgUrl) : QString());
        const std::optional<AddressAccount> account = source.account();
        ASSERT_EQ(account.has_value(), c.account.has_value()) << c.urlOrPath;
        if (account) {
            EXPECT_EQ(account->username.toStdString(), c.account->first.toStdString()) << c.urlOrPath;
            EXPECT_EQ(account->password.toStdString(), c.account->second.toStdString()) << c.urlOrPath;
        }
    }
}
