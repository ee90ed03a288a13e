// A failed load is told to the user by what went wrong, never with the
// password it carried.
#include "features/sources/source_failure.h"

#include "core/db/sqlite_connection.h"
#include "core/l10n/locale_notifier.h"
#include "core/network/http_client.h"
#include "features/sources/m3u_playlist_loader.h"
#include "features/sources/source_repository.h"
#include "features/sources/xtream_api.h"

#include "support/async.h"
#include "support/fake_xtream_panel.h"
#include "support/files.h"
#include "support/test_http_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::FakeXtreamPanel;

namespace {

// Accepts tasks of any result type, since panel calls and playlist loads return different ones.
// Catching everything and passing on the current exception leaves the sorting entirely to
// SourceFailure::of. A task that succeeds marks the test as failed but still returns a default
// value, so the remaining cases run.
template <class Task>
SourceFailure failureOf(Task &&task) {
    try {
        await(std::forward<Task>(task));
    } catch (...) {
        return SourceFailure::of(std::current_exception());
    }
    ADD_FAILURE() << "no failure";
    return {};
}

} // namespace

// Runs one table of failing loads, each expected to give a certain kind and, where the server
// answered with an error status, that status. The cases are functions rather than finished
// results, so that each sets its fault just before its own request.
TEST(SourceFailure, TellsWhichWayALoadFailed) {
    using K = SourceFailure::Kind;
    FakeXtreamPanel panel;
    HttpClient http;
    XtreamApi api(http);
    QTemporaryDir dir;
    const QString latin1 = dir.filePath("latin1.m3u");
    QFile file(latin1);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#EXTM3U\n#EXTINF:-1,Caf\xe9\nhttp://a/1.ts\n");
    // The file object lives until the end of the test, so it must be closed here; otherwise the
    // bytes could still sit in its buffer when the loader opens the path.
    file.close();
    const QString notes = dir.filePath("notes.txt");
    // This is valid text without any playlist marks, which separates "not a playlist" from "not
    // text".
    test::writeFile(notes, "Shopping list\nmilk\n");

    auto fetch = [&http](HttpRequest request) { return http.get(std::move(request)); };
    // A second client with a 300 ms bulk deadline serves only the reply that never ends. The other
    // cases keep the standard limits, so a slow machine does not turn them into timeouts.
    HttpClientDefaults hurried = HttpClientDefaults::standard();
    hurried.bulkDeadlineMs = 300;
    HttpClient hurriedHttp(hurried);
    auto hurriedFetch = [&hurriedHttp](HttpRequest request) { return hurriedHttp.get(std::move(request)); };
    // The route redirects to itself, so following it can end only at the client's redirect limit.
    panel.server().route("/loop.m3u", test::TestResponse::redirect("/loop.m3u"));
    panel.server().route("/drip.m3u", test::TestResponse::text("#EXTM3U\n" + QByteArray(4000, '#')).slowBody(1, 20));
    XtreamSource wrong = panel.source();
    // Everything but the password is taken from the working source, so the refusal can have no
    // other cause. The made-up password is searched for in the failure details below.
    wrong = XtreamSource(wrong.id(), wrong.name(), wrong.createdAt(), wrong.url(), panel.username(), "not-it");

    struct Case {
        const char *what;
        std::function<SourceFailure()> run;
        K kind;
        // Zero means that no HTTP status is expected. A wrong password and a 403 are both
        // AccessRefused, but the first carries status 0 and the second 403.
        int status = 0;
    };
    const Case cases[] = {
        {"wrong password", [&] { return failureOf(api.liveStreams(wrong)); }, K::AccessRefused},
        {"HTML page", [&] {
             panel.setFault(FakeXtreamPanel::Fault::HtmlPage, "get_live_streams");
             return failureOf(api.liveStreams(panel.source()));
         },
         K::NotAPanel},
        {"the word Blocked", [&] {
             panel.setFault(FakeXtreamPanel::Fault::Blocked, "get_live_streams");
             return failureOf(api.liveStreams(panel.source()));
         },
         K::NotAPanel},
        {"an error object that refuses the account", [&] {
             // The reply is an error object, yet the expected kind is a refusal and not NotAPanel
             // as for the HTML page: what the object says decides.
             panel.setFault(FakeXtreamPanel::Fault::ErrorObject, "get_live_streams");
             return failureOf(api.liveStreams(panel.source()));
         },
         K::AccessRefused},
        {"403", [&] {
             panel.setFault(FakeXtreamPanel::Fault::Forbidden, "get_live_streams");
             return failureOf(api.liveStreams(panel.source()));
         },
         K::AccessRefused, 403},
        {"500", [&] {
             panel.setFault(FakeXtreamPanel::Fault::ServerError, "get_live_streams");
             return failureOf(api.liveStreams(panel.source()));
         },
         K::ServerError, 500},
        {"playlist 404", [&] { return failureOf(M3uPlaylistLoader::load(panel.serverUrl() + "/none.m3u", fetch)); },
         K::NotFound, 404},
        {"a redirect loop", [&] { return failureOf(M3uPlaylistLoader::load(panel.serverUrl() + "/loop.m3u", fetch)); },
         K::Redirects},
        {"a reply that never ends", [&] {
             return failureOf(M3uPlaylistLoader::load(panel.serverUrl() + "/drip.m3u", hurriedFetch));
         },
         K::Timeout},
        {"nobody listens", [&] {
             return failureOf(M3uPlaylistLoader::load("http://127.0.0.1:1/list.m3u", fetch));
         },
         K::Unreachable},
        {"missing file", [&] { return failureOf(M3uPlaylistLoader::load(dir.filePath("gone.m3u"), fetch)); },
         K::FileMissing},
        {"a folder", [&] { return failureOf(M3uPlaylistLoader::load(dir.path(), fetch)); }, K::FileUnreadable},
        {"not UTF-8", [&] { return failureOf(M3uPlaylistLoader::load(latin1, fetch)); }, K::NotText},
        {"a text file", [&] { return failureOf(M3uPlaylistLoader::load(notes, fetch)); }, K::NotAPlaylist},
        {"a write for a source deleted meanwhile", [] {
             // No load is run here; the exception is wrapped directly, which is enough to test how
             // it is sorted.
             return SourceFailure::of(std::make_exception_ptr(SourceGoneError(QStringLiteral("The source was deleted"))));
         },
         K::Cancelled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Faults stay set on the shared panel, so they are cleared before each case to keep one
        // from leaking into the next.
        panel.clearFaults();
        const SourceFailure failure = c.run();
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.status, c.status);
        EXPECT_FALSE(failure.reason().isEmpty());
        // Both passwords are checked because some cases send the panel's real one and the first
        // sends the wrong one.
        EXPECT_FALSE(failure.detail.contains(panel.password()));
        EXPECT_FALSE(failure.detail.contains("not-it"));
    }
    // A loop says so in plain words, not that the server cannot be reached.
    const SourceFailure loop = failureOf(M3uPlaylistLoader::load(panel.serverUrl() + "/loop.m3u", fetch));
    // Comparing with the translated key keeps the check independent of the language and wording in
    // use.
    EXPECT_EQ(loop.reason(), tr(QStringLiteral("sources.failure.redirects")));
    EXPECT_TRUE(loop.detail.contains("too many redirects")) << loop.detail.toStdString();
}

// Covers two routes to a refusal, a wrong password and an error object sent to a correct account,
// and expects the same short text from both.
TEST(SourceFailure, ARefusedAccountSaysOnlyThatAccessWasRefused) {
    FakeXtreamPanel panel;
    HttpClient http;
    XtreamApi api(http);
    const XtreamSource source = panel.source();
    const XtreamSource wrong(source.id(), source.name(), source.createdAt(), source.url(), panel.username(), "not-it");
    // The panel answers the list request with its account object ("auth": 0).
    for (const bool errorObject : {false, true}) {
        SCOPED_TRACE(errorObject);
        // The fault is set only in the second pass and never cleared, so the pass without it has
        // to come first.
        if (errorObject)
            panel.setFault(FakeXtreamPanel::Fault::ErrorObject, "get_live_streams");
        // The error object is paired with the correct account, so that the refusal comes from the
        // reply and not from the password.
        const SourceFailure failure = failureOf(api.liveStreams(errorObject ? source : wrong));
        EXPECT_EQ(failure.kind, SourceFailure::Kind::AccessRefused);
        // Equal texts mean that no technical detail was appended to the reason.
        EXPECT_EQ(failure.text(), failure.reason());
        EXPECT_FALSE(failure.text().contains("get_live_streams"));
        EXPECT_FALSE(failure.text().contains("user_info"));
    }
}

TEST(SourceFailure, ALibraryThatCannotBeWrittenIsToldWithoutTheDatabasesWords) {
    using K = SourceFailure::Kind;
    // Each number is an SQLite result code with its usual message. A full disk and a read-only
    // file have kinds of their own, while the constraint error falls under the general NotSaved.
    const std::pair<DatabaseError, K> cases[] = {
        {DatabaseError(13, QStringLiteral("database or disk is full")), K::DiskFull},
        {DatabaseError(8, QStringLiteral("attempt to write a readonly database")), K::ReadOnly},
        {DatabaseError(19, QStringLiteral("UNIQUE constraint failed")), K::NotSaved},
    };
    for (const auto &[error, kind] : cases) {
        // The errors are wrapped by hand, so no full disk or locked file has to be produced.
        const SourceFailure failure = SourceFailure::of(std::make_exception_ptr(error));
        EXPECT_EQ(failure.kind, kind) << error.message().toStdString();
        EXPECT_EQ(failure.detail, "") << "no SQLite text on a screen";
        EXPECT_FALSE(failure.text().contains("SQLite")) << failure.text().toStdString();
    }
}
