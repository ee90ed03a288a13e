#include "features/sources/source_form.h"

#include <QFile>
#include <QTemporaryDir>
#include "core/l10n/locale_notifier.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"

#include <gtest/gtest.h>

using namespace morvet;

namespace {

const QDateTime kNow = QDateTime(QDate(2025, 3, 7), QTime(9, 5));

// A playlist and a guide file on this computer.
struct Files {
    QTemporaryDir dir;
    QString playlist = dir.filePath("list.m3u");
    QString guide = dir.filePath("guide.xml");
    Files() {
        for (const QString &path : {playlist, guide}) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("#EXTM3U\n");
        }
    }
};

const Files &files() {
    static const Files made;
    return made;
}

// Every field filled, so a case shows that only its own tab's fields count.
SourceForm filled() {
    return {"  Panel  ", " http://panel.example:8080/ ", " alice ", " pass word ", "List",
            files().playlist, "http://guide.example/epg.xml", "One", "http://stream.example/1.m3u8"};
}

// In Turkish: a direct stream without a name is called in the user's
// language; the panel and playlist kinds keep their own names.
class SourceFormTest : public test::AppScopeTest {
protected:
    void SetUp() override {
        AppScopeTest::SetUp();
        test::await(localeProvider().setLocale(QStringLiteral("tr")));
    }
};

} // namespace

TEST_F(SourceFormTest, EachTabBuildsItsOwnSourceOrSaysWhatIsMissing) {
    struct Case {
        const char *what;
        SourceFormTab tab;
        std::function<void(SourceForm &)> edit;
        const char *errorKey; // nullptr: a source is built
        SourceKind kind = SourceKind::Xtream;
        QString name, address, username, password, guide;
    };
    const Case cases[] = {
        {"xtream: trimmed, the password as typed", SourceFormTab::Xtream, [](SourceForm &) {}, nullptr,
         SourceKind::Xtream, "Panel", "http://panel.example:8080/", "alice", " pass word "},
        {"xtream: blank name takes the default, empty password allowed", SourceFormTab::Xtream,
         [](SourceForm &f) {
             f.xtreamName = "   ";
             f.xtreamPassword = "";
         },
         nullptr, SourceKind::Xtream, "Xtream", "http://panel.example:8080/", "alice", ""},
        {"xtream: no user name", SourceFormTab::Xtream, [](SourceForm &f) { f.xtreamUsername = "  "; },
         "sources.needCreds"},
        {"xtream: no server", SourceFormTab::Xtream, [](SourceForm &f) { f.xtreamServer = ""; }, "sources.needCreds"},
        {"m3u: blank guide is none", SourceFormTab::M3u, [](SourceForm &f) { f.m3uGuide = "  "; }, nullptr,
         SourceKind::M3u, "List", files().playlist, {}, {}, QString()},
        {"m3u: guide kept, blank name takes the default", SourceFormTab::M3u, [](SourceForm &f) { f.m3uName = ""; },
         nullptr, SourceKind::M3u, "M3U", files().playlist, {}, {}, "http://guide.example/epg.xml"},
        {"m3u: no playlist", SourceFormTab::M3u, [](SourceForm &f) { f.m3uAddress = " \t"; }, "sources.needM3u"},
        {"m3u: a web playlist and a guide file", SourceFormTab::M3u,
         [](SourceForm &f) {
             f.m3uAddress = " https://lists.example/get.php?u=1 ";
             f.m3uGuide = files().guide;
         },
         nullptr, SourceKind::M3u, "List", "https://lists.example/get.php?u=1", {}, {}, files().guide},
        {"m3u: a file that is not there", SourceFormTab::M3u, [](SourceForm &f) { f.m3uAddress = "/home/a/gone.m3u"; },
         "sources.badM3u"},
        {"m3u: a folder", SourceFormTab::M3u, [](SourceForm &f) { f.m3uAddress = files().dir.path(); },
         "sources.badM3u"},
        {"m3u: a scheme in upper case is read as a file", SourceFormTab::M3u,
         [](SourceForm &f) { f.m3uAddress = "HTTP://lists.example/a.m3u"; }, "sources.badM3u"},
        {"m3u: a web address without a host", SourceFormTab::M3u, [](SourceForm &f) { f.m3uAddress = "http:///a.m3u"; },
         "sources.badM3u"},
        {"m3u: a guide that is neither", SourceFormTab::M3u, [](SourceForm &f) { f.m3uGuide = "epg.example/g.xml"; },
         "sources.badGuide"},
        {"direct: built whatever the other tabs hold", SourceFormTab::Direct,
         [](SourceForm &f) {
             f.xtreamServer = "";
             f.m3uAddress = "";
             f.directName = " ";
         },
         nullptr, SourceKind::Direct, "Yayın", "http://stream.example/1.m3u8"},
        {"direct: no address, though the m3u tab is filled", SourceFormTab::Direct,
         [](SourceForm &f) { f.directUrl = ""; }, "sources.needStream"},
        {"direct: any scheme", SourceFormTab::Direct, [](SourceForm &f) { f.directUrl = "udp://@239.0.0.1:1234"; },
         nullptr, SourceKind::Direct, "One", "udp://@239.0.0.1:1234"},
        {"direct: no scheme", SourceFormTab::Direct, [](SourceForm &f) { f.directUrl = "stream.example/1.m3u8"; },
         "sources.badStream"},
        {"direct: a path", SourceFormTab::Direct, [](SourceForm &f) { f.directUrl = "/home/a/film.mkv"; },
         "sources.badStream"},
        {"direct: a scheme alone", SourceFormTab::Direct, [](SourceForm &f) { f.directUrl = "rtmp://"; },
         "sources.badStream"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SourceForm form = filled();
        c.edit(form);
        const SourceFormResult result = sourceFromForm(form, c.tab, "id-1", kNow);
        if (c.errorKey) {
            EXPECT_EQ(result.source, nullptr);
            EXPECT_EQ(result.errorKey, c.errorKey);
            continue;
        }
        ASSERT_NE(result.source, nullptr);
        EXPECT_TRUE(result.errorKey.isEmpty());
        EXPECT_EQ(result.source->id(), "id-1");
        EXPECT_EQ(result.source->createdAt(), kNow);
        EXPECT_EQ(result.source->name(), c.name);
        ASSERT_EQ(result.source->kind(), c.kind);
        if (const auto *x = dynamic_cast<const XtreamSource *>(result.source.get())) {
            EXPECT_EQ(x->url(), c.address);
            EXPECT_EQ(x->username(), c.username);
            EXPECT_EQ(x->password(), c.password);
        } else if (const auto *m = dynamic_cast<const M3uSource *>(result.source.get())) {
            EXPECT_EQ(m->urlOrPath(), c.address);
            EXPECT_EQ(m->hasEpgUrl(), !c.guide.isNull());
            EXPECT_EQ(m->epgUrl(), c.guide);
        } else {
            EXPECT_EQ(static_cast<const DirectUrlSource &>(*result.source).url(), c.address);
        }
    }
}
