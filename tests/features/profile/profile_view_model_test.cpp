// The profile screen through its view model: one card per source, each
// panel asked for its account, a failing one beside the others.
#include "features/profile/profile_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/state/scheduler.h"
#include "features/sources/source_providers.h"

#include "support/library_fixture.h"
#include "support/fake_xtream_panel.h"
#include "support/model_tester.h"

using namespace morvet;
using morvet::test::await;
using morvet::test::FakeXtreamPanel;
using morvet::test::waitUntil;

namespace {

using Row = ProfileCardModel::Row;

// Runs the view model against two fake panels, one that answers properly and one whose account
// request returns a web page. Sources go straight into the repository, and the screen is then read
// through its cards.
class ProfileScreen : public morvet::test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // Put in place before a view model exists, so that timers run on a clock the test holds
        // and do not fire by themselves.
        AppScope::current().override<Scheduler>(std::make_unique<ManualScheduler>());
        await(localeProvider().future());
        m_html.setFault(FakeXtreamPanel::Fault::HtmlPage, QString()); // the account request only
    }
    // The scope is reset while the panels and the library fixture still exist, since both outlive
    // this call.
    void TearDown() override {
        AppScope::resetForTesting();
        LibraryTest::TearDown();
    }

    // Each source is dated one second after the one before, so the dates run in the same order as
    // the ids and the test can address cards by position. The user name is the one from m_panel
    // for every source.
    void store(const QString &id, const QString &name, const QString &url, const QString &password) {
        const auto at = QDateTime::fromSecsSinceEpoch(1'700'000'000 + m_stored++);
        await(sourceRepository().upsertSource(
            std::make_shared<XtreamSource>(id, name, at, url, m_panel.username(), password)));
    }

    FakeXtreamPanel m_panel; // user "alice", password "secret", the fixture account
    FakeXtreamPanel m_html;
    int m_stored = 0;
};

} // namespace

TEST_F(ProfileScreen, AFailingAccountShowsItsOwnErrorBesideTheOthers) {
    store("a", "Main", m_panel.serverUrl(), m_panel.password());
    store("b", "Wrong password", m_panel.serverUrl(), "nope");
    // Port 1 on the local machine stands for a server that cannot be reached.
    store("c", "Gone", "http://127.0.0.1:1", "x");
    store("d", "Web page", m_html.serverUrl(), m_html.password());
    await(sourceRepository().upsertSource(std::make_shared<DirectUrlSource>(
        "e", "News", QDateTime::fromSecsSinceEpoch(1'700'000'100), "http://stream.example/news.m3u8")));

    ProfileViewModel vm;
    test::ModelTester tester(vm.cards());
    EXPECT_TRUE(vm.loading());
    ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }, 15000));
    // Three accounts fail, yet the screen as a whole has no error: each failure belongs to its own
    // card.
    EXPECT_TRUE(vm.error().isEmpty());
    // A reference into the model, so it is taken only once loading has ended and the rows are
    // settled.
    const QList<Row> &rows = vm.cards()->rows();
    ASSERT_EQ(rows.size(), 5);

    const Row &main = rows[0];
    EXPECT_EQ(main.name, "Main");
    EXPECT_EQ(main.kindLabel, "Xtream");
    EXPECT_TRUE(main.hasAccount);
    EXPECT_FALSE(main.failed);
    EXPECT_EQ(main.chipText, "Trial"); // the fixture: active, a trial, expiring in 2026
    EXPECT_EQ(main.username, "alice");
    EXPECT_TRUE(main.expiry.contains(" · days left: ")) << main.expiry.toStdString();
    EXPECT_EQ(main.connections, "1 of 2 in use");
    EXPECT_EQ(main.formats, "m3u8, ts");
    EXPECT_EQ(main.server, "panel.example");
    EXPECT_EQ(main.timezone, "Europe/Istanbul");

    // Pairs of a row's position and the message expected there: refused login, unreachable server,
    // and a reply that is not account data.
    const std::pair<int, QString> failures[] = {
        {1, "The account could not be loaded: Access was refused: check the user name and password."},
        {2, "The account could not be loaded: The server cannot be reached."},
        {3, "The account could not be loaded: The panel’s reply holds no account information."},
    };
    for (const auto &[at, message] : failures) {
        SCOPED_TRACE(rows[at].name.toStdString());
        EXPECT_TRUE(rows[at].failed);
        EXPECT_FALSE(rows[at].hasAccount);
        EXPECT_TRUE(rows[at].chipText.isEmpty());
        EXPECT_EQ(rows[at].message, message);
        // The rejected password must not show up in the error details.
        EXPECT_FALSE(rows[at].detail.contains("nope"));
    }

    // A source without a panel is not a failure. It has a message too, but as a plain note, with
    // no chip.
    const Row &direct = rows[4];
    EXPECT_EQ(direct.kindLabel, "URL");
    EXPECT_FALSE(direct.failed);
    EXPECT_TRUE(direct.chipText.isEmpty());
    EXPECT_EQ(direct.message, "No panel account: this source is a playlist or a single stream.");
    EXPECT_TRUE(direct.updated.isEmpty()); // never loaded
}

TEST_F(ProfileScreen, ASecondPressWhileARefreshRunsDoesNothingAndTheCardsStay) {
    store("a", "Main", m_panel.serverUrl(), m_panel.password());
    ProfileViewModel vm;
    ASSERT_TRUE(waitUntil([&] { return !vm.loading(); }));
    // An empty action name counts the account requests. The first load has already made some, so
    // the refresh is measured against this number.
    const int accountRequests = m_panel.requestCount(QString());
    bool spinnerAgain = false;
    // While a refresh runs, busy() is the flag that changes. loading() must not come back, because
    // the cards are to stay visible.
    QObject::connect(&vm, &ProfileViewModel::stateChanged, [&] { spinnerAgain = spinnerAgain || vm.loading(); });

    vm.refresh();
    // The first call is already under way, so this one must not start a second reload.
    vm.refresh();
    EXPECT_TRUE(vm.busy());
    ASSERT_TRUE(waitUntil([&] { return !vm.busy(); }));
    // The source was stored without loading its streams, so this one request comes from the
    // refresh. Two would mean that the second press got through.
    EXPECT_EQ(m_panel.requestCount("get_live_streams"), 1); // one reload of the source
    // The account may be asked only after busy() has ended, so this is waited for and not checked
    // at once.
    EXPECT_TRUE(waitUntil([&] { return m_panel.requestCount(QString()) > accountRequests; })); // asked again
    EXPECT_TRUE(waitUntil([&] { return !vm.loading() && vm.cards()->count() == 1; }));
    EXPECT_FALSE(spinnerAgain);
    EXPECT_EQ(vm.notice()->text(), "All sources refreshed");
    // The time of the last load may reach the card later than the account does, hence a wait of
    // its own.
    EXPECT_TRUE(waitUntil([&] { return vm.cards()->rows()[0].updated.startsWith("Last loaded: "); }));
}
