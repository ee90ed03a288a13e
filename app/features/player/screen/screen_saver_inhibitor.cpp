/*
 * Keeps the desktop's screen saver away over D-Bus while inhibition is wanted. setInhibited
 * records the wish and asks the service for a cookie or gives the held one back. The request is
 * asynchronous, so the wish can change before the reply arrives; the reply handler then compares
 * the cookie with the current wish. Destruction gives back a held cookie too.
 */
#include "features/player/screen/screen_saver_inhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace morvet {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

// An empty name selects the session bus; another name refers to a connection already registered
// with QtDBus under it, and does not open one.
QDBusConnection busNamed(const QString &connectionName) {
    return connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connectionName);
}

} // namespace

DBusScreenSaverInhibitor::DBusScreenSaverInhibitor(QString applicationName, QObject *parent)
    : DBusScreenSaverInhibitor(std::move(applicationName), QString(), parent) {}

DBusScreenSaverInhibitor::DBusScreenSaverInhibitor(QString applicationName, QString connectionName, QObject *parent)
    : QObject(parent), m_applicationName(std::move(applicationName)), m_connectionName(std::move(connectionName)) {}

DBusScreenSaverInhibitor::~DBusScreenSaverInhibitor() { release(); }

void DBusScreenSaverInhibitor::setInhibited(bool inhibited) {
    if (inhibited == m_wanted)
        return;
    m_wanted = inhibited;
    if (inhibited)
        inhibit();
    else
        release();
}

void DBusScreenSaverInhibitor::inhibit() {
    // One request at a time: on, off, on during a pending call sends a single Inhibit, and its
    // cookie is kept because the wish is on again when the reply comes. After a failure
    // m_unavailable turns later requests into no-ops.
    if (m_unavailable || m_pending || m_cookie)
        return;
    QDBusConnection bus = busNamed(m_connectionName);
    if (!bus.isConnected()) {
        m_unavailable = true;
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << m_applicationName << QStringLiteral("Playing video");
    m_pending = true;
    // The watcher is not this object's child: a player closed while the call
    // is under way still gets the reply, and gives the cookie back at once.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    const QPointer<DBusScreenSaverInhibitor> self(this);
    // The watcher is also the context object, so the connection outlives the inhibitor; the
    // connection name is copied for the same reason.
    connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
            [self, connectionName = m_connectionName](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                if (!self) {
                    if (!reply.isError())
                        unInhibit(connectionName, reply.value());
                    return;
                }
                self->m_pending = false;
                if (reply.isError()) {
                    // No screen saver service on this desktop: nothing to keep away.
                    self->m_unavailable = true;
                } else {
                    self->m_cookie = reply.value();
                    // Playback stopped while the call was under way.
                    if (!self->m_wanted)
                        self->release();
                }
                Q_EMIT self->answered();
            });
}

// With a call still pending there is no cookie yet, so this does nothing and the reply handler
// releases it later.
void DBusScreenSaverInhibitor::release() {
    if (!m_cookie)
        return;
    unInhibit(m_connectionName, *m_cookie);
    m_cookie.reset();
}

// Needs no instance, since the reply may outlive it. The answer is not awaited.
void DBusScreenSaverInhibitor::unInhibit(const QString &connectionName, uint cookie) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << cookie;
    busNamed(connectionName).asyncCall(call);
}

} // namespace morvet
