#pragma once

// Runs a piece of a test in a time zone of its own, whatever the machine's
// zone is; the earlier zone (or none) comes back at the end of the scope.

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace morvet::test {

class InZone {
public:
    explicit InZone(const char *zone) : m_saved(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~InZone() {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    InZone(const InZone &) = delete;
    InZone &operator=(const InZone &) = delete;

private:
    QByteArray m_saved;
    bool m_had;
};

} // namespace morvet::test
