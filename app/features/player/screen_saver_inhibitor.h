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
// Destroying it releases a held inhibition.
class DBusScreenSaverInhibitor final : public QObject, public ScreenSaverInhibitor {
    Q_OBJECT
public:
    explicit DBusScreenSaverInhibitor(QString applicationName, QObject *parent = nullptr);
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

    QString m_applicationName;
    bool m_wanted = false;
    bool m_pending = false; // an Inhibit call is under way
    bool m_unavailable = false;
    std::optional<uint> m_cookie;
};

} // namespace morvet
