#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace morvet {

// Keeps the screen saver and the screen's power saving away while video
// plays. setInhibited may be called as often as the playing state changes;
// only a change of the wanted state does something.
class ScreenSaverInhibitor {
public:
    virtual ~ScreenSaverInhibitor() = default;
    virtual void setInhibited(bool inhibited) = 0;
};

// Through the session bus's org.freedesktop.ScreenSaver (Inhibit and
// UnInhibit). The calls do not block; a desktop without that service (or
// without a session bus) is not an error: the inhibitor then does nothing.
// Destroying it releases a held inhibition, and one whose Inhibit call is
// still under way is released when its reply arrives.
class DBusScreenSaverInhibitor final : public QObject, public ScreenSaverInhibitor {
    Q_OBJECT
public:
    explicit DBusScreenSaverInhibitor(QString applicationName, QObject *parent = nullptr);
    // On another bus than the session bus: the name of a connection made
    // with QDBusConnection::connectToBus (tests).
    DBusScreenSaverInhibitor(QString applicationName, QString connectionName, QObject *parent = nullptr);
    ~DBusScreenSaverInhibitor() override;

    void setInhibited(bool inhibited) override;

    bool holdsInhibition() const { return m_cookie.has_value(); }
    bool unavailable() const { return m_unavailable; }

Q_SIGNALS:
    // A call was answered (tests wait for it).
    void answered();

private:
    void inhibit();
    void release();
    static void unInhibit(const QString &connectionName, uint cookie);

    QString m_applicationName;
    QString m_connectionName; // empty: the session bus
    bool m_wanted = false;
    bool m_pending = false; // an Inhibit call is under way
    bool m_unavailable = false;
    std::optional<uint> m_cookie;
};

} // namespace morvet
