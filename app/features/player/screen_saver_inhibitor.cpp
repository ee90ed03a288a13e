#include "features/player/screen_saver_inhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace morvet {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

} // namespace

DBusScreenSaverInhibitor::DBusScreenSaverInhibitor(QString applicationName, QObject *parent)
    : QObject(parent), m_applicationName(std::move(applicationName)) {}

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
    if (m_unavailable || m_pending || m_cookie)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        m_unavailable = true;
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << m_applicationName << QStringLiteral("Playing video");
    m_pending = true;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_pending = false;
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            // No screen saver service on this desktop: nothing to keep away.
            m_unavailable = true;
        } else {
            m_cookie = reply.value();
            // Playback stopped while the call was under way.
            if (!m_wanted)
                release();
        }
        Q_EMIT answered();
    });
}

void DBusScreenSaverInhibitor::release() {
    if (!m_cookie)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << *m_cookie;
    m_cookie.reset();
    QDBusConnection::sessionBus().asyncCall(call);
}

} // namespace morvet
