// The screen saver inhibition over D-Bus, against a stand-in
// org.freedesktop.ScreenSaver on a private bus of the test's own (a
// dbus-daemon it starts), whose Inhibit answers only when the test says so.
#include "features/player/screen/screen_saver_inhibitor.h"

#include "support/async.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

using namespace morvet;
using morvet::test::waitUntil;

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
// The fixture opens a connection under this name and the tests hand the same name to the
// inhibitor, so both ends must use this one constant.
const QString kClient = QStringLiteral("screen-saver-client");

// Holds each Inhibit call until answer(); notes each UnInhibit.
class StandInScreenSaver final : public QDBusVirtualObject {
public:
    // Returning true tells QtDBus the call was handled; false makes it send the caller an error.
    // The lock is taken first because calls may arrive on another thread than the one where the
    // test polls held() and released().
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        QMutexLocker lock(&m_mutex);
        if (message.member() == QLatin1String("Inhibit")) {
            // A delayed reply stops QtDBus from answering on its own when this method returns. The
            // stored copy of the message is what answer() later builds the real reply from.
            message.setDelayedReply(true);
            m_held.append(message);
            return true;
        }
        // A call without a cookie falls through to the error reply, so first() is not reached on
        // an empty list.
        if (message.member() == QLatin1String("UnInhibit") && !message.arguments().isEmpty()) {
            m_released.append(message.arguments().first().toUInt());
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
    QString introspect(const QString &) const override { return {}; }

    qsizetype held() const {
        QMutexLocker lock(&m_mutex);
        return m_held.size();
    }
    QList<uint> released() const {
        QMutexLocker lock(&m_mutex);
        return m_released;
    }
    // Answers the held calls with the cookies from 41 on.
    void answer(QDBusConnection bus) {
        QMutexLocker lock(&m_mutex);
        // Each held call takes the next number: two held calls get 41 and 42, and a later answer()
        // goes on from 43.
        for (const QDBusMessage &call : std::as_const(m_held))
            bus.send(call.createReply(QVariant::fromValue(m_next++)));
        // Emptied so that a second answer() cannot reply twice to the same call, and held() counts
        // only unanswered ones.
        m_held.clear();
    }

private:
    mutable QMutex m_mutex;
    QList<QDBusMessage> m_held;
    QList<uint> m_released;
    // Unsigned, so that the cookie travels as a D-Bus UINT32, the type handleMessage() reads back
    // with toUInt().
    uint m_next = 41;
};

class ScreenSaverInhibitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (package dbus)";
        // Without forking, the daemon stays this QProcess's own child, so TearDown() can end it.
        // It prints its address on standard output, which is read below.
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_daemon.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return m_daemon.canReadLine(); }, 10'000));
        const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        // Service and client get a connection each, so the calls really cross the bus between two
        // peers.
        m_serviceBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("stand-in-screen-saver")));
        m_clientBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, kClient));
        ASSERT_TRUE(m_serviceBus->isConnected() && m_clientBus->isConnected());
        // The object goes up before the name is claimed, so whoever finds the service also finds
        // its path.
        ASSERT_TRUE(m_serviceBus->registerVirtualObject(kPath, &m_screenSaver));
        ASSERT_TRUE(m_serviceBus->registerService(kService));
    }

    // Runs after a skipped or failed SetUp() too, so it has to cope with null connections and a
    // daemon that never started.
    void TearDown() override {
        test::drainEvents();
        m_serviceBus.reset();
        m_clientBus.reset();
        // Connection names are shared by the whole process. If they stayed registered, the next
        // test's connectToBus() would get the old connection to a bus that has ended.
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-screen-saver"));
        QDBusConnection::disconnectFromBus(kClient);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
    }

    QProcess m_daemon;
    std::unique_ptr<QDBusConnection> m_serviceBus;
    std::unique_ptr<QDBusConnection> m_clientBus;
    StandInScreenSaver m_screenSaver;
};

TEST_F(ScreenSaverInhibitorTest, HoldsTheInhibitionWhileWantedAndGivesItBack) {
    DBusScreenSaverInhibitor inhibitor(QStringLiteral("Morvet"), kClient);
    inhibitor.setInhibited(true);
    // The call is asynchronous, so the test waits until it has arrived; answering earlier would
    // find nothing held.
    ASSERT_TRUE(waitUntil([&] { return m_screenSaver.held() == 1; }));
    m_screenSaver.answer(*m_serviceBus);
    ASSERT_TRUE(waitUntil([&] { return inhibitor.holdsInhibition(); }));
    inhibitor.setInhibited(false);
    // The inhibitor lets go at once, while the UnInhibit call still has to cross the bus and is
    // therefore waited for.
    EXPECT_FALSE(inhibitor.holdsInhibition());
    EXPECT_TRUE(waitUntil([&] { return m_screenSaver.released() == QList<uint>{41}; }));
}

TEST_F(ScreenSaverInhibitorTest, APlayerClosedWhileTheCallIsUnderWayGivesTheCookieBackWhenItComes) {
    auto inhibitor = std::make_unique<DBusScreenSaverInhibitor>(QStringLiteral("Morvet"), kClient);
    inhibitor->setInhibited(true);
    ASSERT_TRUE(waitUntil([&] { return m_screenSaver.held() == 1; }));
    inhibitor.reset(); // the player closes before the screen saver answered
    test::drainEvents();

    // The reply with cookie 41 arrives when the inhibitor is already destroyed, so the release
    // must not depend on that object.
    m_screenSaver.answer(*m_serviceBus);
    EXPECT_TRUE(waitUntil([&] { return m_screenSaver.released() == QList<uint>{41}; }))
        << "the screen saver stays blocked";
}

} // namespace
